# Sanitizer and fuzzing builds. Included before the framework is added, so the flags
# reach every target: the framework's module sources, the shared code, the tests.
#
#   -DORVANE_SANITIZE="address;undefined"   AddressSanitizer + UndefinedBehaviorSanitizer
#   -DORVANE_SANITIZE=thread                ThreadSanitizer
#   -DORVANE_FUZZ=ON                        libFuzzer targets in tests/fuzz (clang only)

set(ORVANE_SANITIZE "" CACHE STRING "Sanitizers for every target: empty, \"address;undefined\" or \"thread\"")
set_property(CACHE ORVANE_SANITIZE PROPERTY STRINGS "" "address;undefined" "thread")
option(ORVANE_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(ORVANE_SANITIZE)
    set(_orvane_known address undefined thread)
    foreach(_s IN LISTS ORVANE_SANITIZE)
        if(NOT _s IN_LIST _orvane_known)
            message(FATAL_ERROR "ORVANE_SANITIZE: unknown sanitizer '${_s}' (use \"address;undefined\" or \"thread\")")
        endif()
    endforeach()
    if("thread" IN_LIST ORVANE_SANITIZE AND "address" IN_LIST ORVANE_SANITIZE)
        message(FATAL_ERROR "ORVANE_SANITIZE: thread and address cannot be combined")
    endif()

    string(REPLACE ";" "," _orvane_sanitizers "${ORVANE_SANITIZE}")
    set(_orvane_flags -fsanitize=${_orvane_sanitizers} -fno-omit-frame-pointer)
    if("undefined" IN_LIST ORVANE_SANITIZE)
        # Undefined behaviour fails the program instead of printing and carrying on.
        list(APPEND _orvane_flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_orvane_flags})
    add_link_options(-fsanitize=${_orvane_sanitizers})

    # Timing figures from an instrumented build mean nothing.
    set(ORVANE_BUILD_BENCH OFF CACHE BOOL "Build the benchmark program" FORCE)
    message(STATUS "Sanitizers: ${ORVANE_SANITIZE}")
endif()

if(ORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ORVANE_FUZZ needs clang (libFuzzer); configure with CC=clang CXX=clang++")
    endif()
    # Coverage feedback everywhere; only the fuzz programs link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
    if(NOT ORVANE_SANITIZE)
        # Without a sanitizer runtime the coverage hooks come from libFuzzer itself.
        add_link_options(-fsanitize=fuzzer-no-link)
    endif()
    set(ORVANE_BUILD_BENCH OFF CACHE BOOL "Build the benchmark program" FORCE)
    message(STATUS "Fuzz targets: on")
endif()
