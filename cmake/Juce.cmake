# Locates JUCE 8: -DJUCE_DIR=<tree> wins; otherwise the tree scripts/setup unpacked.
if(DEFINED ENV{ORVANE_CACHE})
    set(_orvane_cache "$ENV{ORVANE_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(_orvane_cache "$ENV{XDG_CACHE_HOME}/orvane")
else()
    set(_orvane_cache "$ENV{HOME}/.cache/orvane")
endif()
if(NOT JUCE_DIR)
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

# The shipped binaries take the codecs from Debian's static archives: their sonames
# differ between distributions (FLAC 1.4 is libFLAC.so.12, FLAC 1.5 libFLAC.so.14),
# and a binary that needs a soname the user's distribution lacks does not start.
# zlib stays shared: its soname has not changed in decades.
find_package(PkgConfig REQUIRED)
function(orvane_static_archive var name)
    find_library(${var} NAMES "lib${name}.a" REQUIRED NO_CACHE)
    set(${var} "${${var}}" PARENT_SCOPE)
endfunction()
orvane_static_archive(_orvane_system_png png16)
orvane_static_archive(_orvane_system_jpeg jpeg)

# Debian's libpng and libjpeg archives are position-independent enough for the
# plug-ins' shared objects but for one thing: they read glibc's stderr directly.
# The build links copies with that reference renamed to a pointer of its own
# (ArchiveStderr.c); the copies follow the system's archives on every configure.
set(_orvane_archives "${CMAKE_BINARY_DIR}/archives")
file(MAKE_DIRECTORY "${_orvane_archives}")
foreach(_archive png jpeg)
    get_filename_component(_name "${_orvane_system_${_archive}}" NAME)
    execute_process(
        COMMAND "${CMAKE_OBJCOPY}" --redefine-sym stderr=orvane_archive_stderr
                "${_orvane_system_${_archive}}" "${_orvane_archives}/${_name}"
        RESULT_VARIABLE _copied)
    if(NOT _copied EQUAL 0)
        message(FATAL_ERROR "objcopy could not copy ${_orvane_system_${_archive}}")
    endif()
    set(_orvane_${_archive} "${_orvane_archives}/${_name}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_orvane_system_${_archive}}")
endforeach()
add_library(orvane_archive_stderr STATIC "${CMAKE_CURRENT_LIST_DIR}/ArchiveStderr.c")
set_target_properties(orvane_archive_stderr PROPERTIES POSITION_INDEPENDENT_CODE ON)
orvane_static_archive(_orvane_flac FLAC)
orvane_static_archive(_orvane_vorbisenc vorbisenc)
orvane_static_archive(_orvane_vorbisfile vorbisfile)
orvane_static_archive(_orvane_vorbis vorbis)
orvane_static_archive(_orvane_ogg ogg)

# The linked-in codecs' symbols stay inside each binary: a host that has its own
# libpng or libFLAC loaded keeps using its own, and the plug-in uses its own.
set(_orvane_hide_archives "LINKER:--exclude-libs,libpng16.a:libjpeg.a:libFLAC.a:libvorbisenc.a:libvorbisfile.a:libvorbis.a:libogg.a:liborvane_ebur128.a")

# Debian's JUCE links every application and plug-in it builds against its
# libpng/libjpeg target (JUCE_IMG_LINUX_DEPS); that target now names the archives.
if(TARGET pkgconfig_JUCE_IMG_LINUX_DEPS)
    set_target_properties(pkgconfig_JUCE_IMG_LINUX_DEPS PROPERTIES
        INTERFACE_LINK_LIBRARIES "${_orvane_png};${_orvane_jpeg};orvane_archive_stderr;z;m"
        INTERFACE_LINK_OPTIONS "${_orvane_hide_archives}")
endif()

# The FLAC and Ogg readers and writers (the command line's file formats).
pkg_check_modules(ORVANE_CODECS REQUIRED flac vorbisenc vorbisfile vorbis ogg)
add_library(orvane_system_codecs INTERFACE)
target_include_directories(orvane_system_codecs SYSTEM INTERFACE ${ORVANE_CODECS_INCLUDE_DIRS})
target_link_libraries(orvane_system_codecs INTERFACE
    "${_orvane_flac}" "${_orvane_vorbisenc}" "${_orvane_vorbisfile}" "${_orvane_vorbis}" "${_orvane_ogg}" m)
target_link_options(orvane_system_codecs INTERFACE "${_orvane_hide_archives}")

# EBU R 128 loudness for the command line: Debian's libebur128 has no static
# archive, so the one C file of its source (scripts/setup unpacks it) is compiled in.
set(ORVANE_EBUR128_DIR "${_orvane_cache}/ebur128" CACHE PATH "libebur128 source tree")
if(NOT EXISTS "${ORVANE_EBUR128_DIR}/ebur128/ebur128.c")
    message(FATAL_ERROR "No libebur128 source at ${ORVANE_EBUR128_DIR}. Run scripts/setup, "
        "or pass -DORVANE_EBUR128_DIR=<a libebur128 1.2 source tree>.")
endif()
add_library(orvane_ebur128 STATIC "${ORVANE_EBUR128_DIR}/ebur128/ebur128.c")
target_include_directories(orvane_ebur128 SYSTEM PUBLIC "${ORVANE_EBUR128_DIR}/ebur128")
target_link_libraries(orvane_ebur128 PUBLIC m)
target_link_options(orvane_ebur128 INTERFACE "${_orvane_hide_archives}")
