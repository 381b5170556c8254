# Locates JUCE 8: -DJUCE_DIR=<tree> wins; otherwise the tree scripts/setup unpacked.
if(NOT JUCE_DIR)
    if(DEFINED ENV{ORVANE_CACHE})
        set(_orvane_cache "$ENV{ORVANE_CACHE}")
    elseif(DEFINED ENV{XDG_CACHE_HOME})
        set(_orvane_cache "$ENV{XDG_CACHE_HOME}/orvane")
    else()
        set(_orvane_cache "$ENV{HOME}/.cache/orvane")
    endif()
    set(JUCE_DIR "${_orvane_cache}/juce" CACHE PATH "JUCE 8 source tree")
endif()

if(NOT EXISTS "${JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No JUCE tree at ${JUCE_DIR}. Run scripts/setup, or pass -DJUCE_DIR=<a JUCE 8 checkout>.")
endif()

file(STRINGS "${JUCE_DIR}/CMakeLists.txt" _juce_project_line REGEX "project\\(JUCE VERSION")
if(NOT _juce_project_line MATCHES "VERSION 8\\.")
    message(FATAL_ERROR "JUCE at ${JUCE_DIR} is not JUCE 8 (${_juce_project_line})")
endif()

# scripts/setup patches the tree it unpacks so that the web view opens WebKitGTK by
# the names the runtime packages install (scripts/juce-patches); without that the
# editor needs the -dev packages on every machine it runs on.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    file(STRINGS "${JUCE_DIR}/modules/juce_gui_extra/native/juce_WebBrowserComponent_linux.cpp"
        _orvane_runtime_names REGEX "libwebkit2gtk-4\\.1\\.so\\.0")
    if(NOT _orvane_runtime_names)
        message(WARNING "The web view of the JUCE at ${JUCE_DIR} opens WebKitGTK only by the -dev packages' "
            "library names. Apply scripts/juce-patches to it (scripts/setup does for its own tree).")
    endif()
endif()

add_subdirectory("${JUCE_DIR}" juce EXCLUDE_FROM_ALL)

# Debian's JUCE links zlib, libpng and libjpeg from the system; the FLAC and Ogg
# readers need the system codec libraries too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
add_library(orvane_system_codecs INTERFACE)
target_link_libraries(orvane_system_codecs INTERFACE PkgConfig::ORVANE_CODECS)
