# Builds the control page (one self-contained HTML document) with npm and hands
# its path to the binary-data step as ORVANE_PAGE_FILE.
set(_ui "${CMAKE_CURRENT_SOURCE_DIR}/ui")
set(ORVANE_PREBUILT_PAGE "" CACHE FILEPATH "Use this page document instead of building ui/ with npm")

if(ORVANE_PREBUILT_PAGE)
    set(ORVANE_PAGE_FILE "${ORVANE_PREBUILT_PAGE}")
elseif(EXISTS "${_ui}/package-lock.json")
    set(ORVANE_PAGE_FILE "${_ui}/dist/Orvane embed.html")
    find_program(NPM_PROGRAM npm REQUIRED)
    file(GLOB_RECURSE _ui_sources CONFIGURE_DEPENDS "${_ui}/src/*" "${_ui}/scripts/*")
    add_custom_command(
        OUTPUT "${_ui}/node_modules/.package-lock.json"
        COMMAND "${NPM_PROGRAM}" ci --no-audit --no-fund --loglevel=error
        DEPENDS "${_ui}/package.json" "${_ui}/package-lock.json"
        WORKING_DIRECTORY "${_ui}"
        COMMENT "Installing the page's npm packages")
    add_custom_command(
        OUTPUT "${ORVANE_PAGE_FILE}"
        COMMAND "${NPM_PROGRAM}" run --silent build
        DEPENDS "${_ui}/node_modules/.package-lock.json" ${_ui_sources} "${CMAKE_CURRENT_SOURCE_DIR}/VERSION"
        WORKING_DIRECTORY "${_ui}"
        COMMENT "Building the control page")
    add_custom_target(orvane_page DEPENDS "${ORVANE_PAGE_FILE}")
else()
    message(FATAL_ERROR "ui/package-lock.json is missing: the control page cannot be built")
endif()
