# What scripts/package needs to know about this build: the product's facts and where
# the build puts each artefact, as shell variables in package-facts.sh.
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/package-facts.sh" CONTENT
"# Written by cmake/Package.cmake; read by scripts/package.
version='${ORVANE_VERSION}'
company='${ORVANE_COMPANY}'
company_email='${ORVANE_COMPANY_EMAIL}'
company_website='${ORVANE_COMPANY_WEBSITE}'
lv2_uri='${ORVANE_LV2_URI}'
vst3_bundle='$<GENEX_EVAL:$<TARGET_PROPERTY:Orvane_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>'
lv2_bundle='$<GENEX_EVAL:$<TARGET_PROPERTY:Orvane_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>'
standalone='$<TARGET_FILE:Orvane_Standalone>'
cli='$<TARGET_FILE:orvane>'
juce_dir='${JUCE_DIR}'
")
