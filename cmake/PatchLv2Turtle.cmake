# Run with -DBUNDLE=<path to Orvane.lv2> after the framework has written the bundle's
# Turtle files. It mends what LV2 validators flag in the generated descriptions,
# without changing what a host loads:
#  - the plug-in is also declared a doap:Project, the domain of doap:maintainer/release;
#  - ui:noUserResize is a feature, not extension data, and only for an editor the user
#    cannot resize; opts:interface is extension data;
#  - the plug-in's class is spatial, like its VST3 category;
#  - the property a factory preset's state holds (the program number) is declared.
# The factory presets the framework writes into manifest.ttl stay as written.
foreach(name dsp.ttl ui.ttl manifest.ttl)
    if(NOT EXISTS "${BUNDLE}/${name}")
        message(FATAL_ERROR "missing ${BUNDLE}/${name}")
    endif()
endforeach()

file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REPLACE "\ta lv2:Plugin ;" "\ta lv2:Plugin , lv2:SpatialPlugin , doap:Project ;" dsp "${dsp}")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/ui.ttl" ui)
string(FIND "${ui}" "lv2:optionalFeature\n" at)
if(at GREATER -1)
    string(SUBSTRING "${ui}" 0 ${at} head)
    string(SUBSTRING "${ui}" ${at} -1 tail)
    # opts:interface is extension data (declared there already), not a feature.
    string(REPLACE "\t\topts:interface ,\n" "" tail "${tail}")
    # ui:noUserResize is a feature, not extension data; it is declared only for an
    # editor the user cannot resize (the framework then lists ui:noUserResize rather
    # than ui:resize among the optional features).
    if(head MATCHES "\t\tui:noUserResize ,\n")
        string(REPLACE "\t\tui:noUserResize ,\n" "" head "${head}")
        if(NOT tail MATCHES "\t\tui:resize ,\n")
            string(REPLACE "lv2:optionalFeature\n" "lv2:optionalFeature\n\t\tui:noUserResize ,\n" tail "${tail}")
        endif()
    endif()
    set(ui "${head}${tail}")
endif()
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")

file(READ "${BUNDLE}/manifest.ttl" manifest)
string(REGEX MATCH "<([^<>\n]+:Program)>" program "${manifest}")
if(program AND NOT manifest MATCHES "rdfs:label \"Program number\"")
    string(APPEND manifest "${program}\n"
        "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
        "\trdfs:label \"Program number\" ;\n"
        "\trdfs:range xsd:int .\n")
    file(WRITE "${BUNDLE}/manifest.ttl" "${manifest}")
endif()
