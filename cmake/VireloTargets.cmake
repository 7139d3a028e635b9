# Helpers that keep every folder's CMakeLists short: a library is every .cpp below
# its folder; a test program is every .cpp below its test folder. Every project include is written from the
# repository root ("engine/player/...", "platform/ui/..."), so the root is the one include directory.

set(VIRELO_WARNINGS -Wall -Wextra)
if(VIRELO_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees the sanitizers' added branches as paths that read uninitialised values (in our
    # code and in libstdc++'s); the plain build keeps this warning, where it is reliable.
    list(APPEND VIRELO_WARNINGS -Wno-maybe-uninitialized)
endif()
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Tables of rectangles are written with brace elision ({x, y, w, h}), which C++ allows and GCC accepts.
    list(APPEND VIRELO_WARNINGS -Wno-missing-braces)
endif()

# virelo_add_library(<name> [UI | UI_FILES] DEPS <targets...> [PRIVATE_DEPS <targets...>] [PROGRAM <executable> <source>])
# Screen libraries (UI) precompile JUCE's GUI header: nearly every file of theirs includes it through the screen
# layer, and parsing it took about a third of such a file's compile time. With UI_FILES only the files that include
# the screen layer or JUCE's GUI header themselves take it (loading it costs the others time). ccache caches
# compilations with a precompiled header only when told to ignore its time stamps.
if(CCACHE_PROGRAM)
    set(VIRELO_PCH_LAUNCHER /usr/bin/env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()

# Unity builds: every library, test program, benchmark and tool compiles its files in batches of
# VIRELO_UNITY_BUILD_BATCH, one compiler run per batch. Their files spend most of their compile time on what they
# share (JUCE's headers, GoogleTest, the layers' own headers), which a batch parses and loads once; in a UI_FILES
# library every batch takes the precompiled GUI header. The files of a target keep the names in their anonymous
# namespaces and their static functions apart (a file that cannot would set SKIP_UNITY_BUILD_INCLUSION).
set(VIRELO_UNITY_BUILD_BATCH 8 CACHE STRING "Files per unity batch of every target (0: one compiler run per file)")

function(virelo_unity_build target)
    if(VIRELO_UNITY_BUILD_BATCH GREATER 0)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                                   UNITY_BUILD_BATCH_SIZE ${VIRELO_UNITY_BUILD_BATCH})
        # In a batch GCC takes every file but the batch's own as a header, and warns of a class there (a test
        # fixture's test, a member type) that uses a type of the file's anonymous namespace, which is meant for
        # headers included by several files; a batch is one file.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
endfunction()

# With PROGRAM <executable> <source>, the folder also holds a program: its entry point stays out of the library and
# the program links the library.
function(virelo_add_library name)
    cmake_parse_arguments(ARG "UI;UI_FILES" "" "DEPS;PRIVATE_DEPS;PROGRAM" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(ARG_PROGRAM)
        list(GET ARG_PROGRAM 0 program)
        list(GET ARG_PROGRAM 1 program_source)
        list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${program_source})
        add_executable(${program} ${program_source})
        target_link_libraries(${program} PRIVATE ${name})
        target_compile_options(${program} PRIVATE ${VIRELO_WARNINGS})
    endif()
    if(NOT srcs)
        # A folder with headers only (or nothing yet) still offers its include path.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_options(${name} PRIVATE ${VIRELO_WARNINGS})
    if(ARG_UI OR ARG_UI_FILES)
        target_precompile_headers(${name} PRIVATE <juce_gui_basics/juce_gui_basics.h>)
        if(ARG_UI_FILES)
            foreach(f ${srcs})
                file(STRINGS ${f} ui_includes REGEX "^#include [<\"](platform/ui/|juce_gui_basics/)")
                if(NOT ui_includes)
                    set_source_files_properties(${f} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
                endif()
            endforeach()
        endif()
        if(VIRELO_PCH_LAUNCHER)
            set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${VIRELO_PCH_LAUNCHER}")
        endif()
    endif()
    virelo_unity_build(${name})
endfunction()

# How ctest sees a test program. With VIRELO_TEST_SHARDS at 0, every GoogleTest test is one ctest test (found by
# gtest_discover_tests), which suits running a few by name. With VIRELO_TEST_SHARDS at N, the program is N ctest
# tests <program>/<i>, each running an N-th of its tests, consecutive in the program's order, in one process through
# scripts/run-gtest-shard: starting a program (JUCE, and the sanitizers' shadow memory) then happens a few times
# instead of once per test, and a suite's set-up once or twice instead of in every shard. That
# script also retries failed tests (any test in plain builds, only paced ones in sanitizer builds) and fails a
# shard whose output holds a sanitizer report.
set(VIRELO_TEST_SHARDS 0 CACHE STRING "Run each test program as this many ctest tests (0: one ctest test per test)")
set(VIRELO_TEST_FILTER "" CACHE STRING "With shards: a GoogleTest filter that picks the tests to run")
# VIRELO_PACED_TESTS (set by the caller): GoogleTest patterns, ':'-separated, of the tests that play audio against
# deadlines; in sanitizer builds only they get a second try.
if(VIRELO_TEST_SHARDS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()

# Every test runs in an environment of its own, whatever the shell that starts ctest holds (a desktop terminal,
# SSH, CI): a home and XDG folders under the build's test folder, so that no setting, library, ALSA configuration
# (~/.asoundrc, $XDG_CONFIG_HOME/alsa/asoundrc) or socket of the user's is read; no session bus (the tests that need
# one start a private one) and no display (the window tests start a virtual one). The programs the tests start
# inherit it.
set(VIRELO_TEST_ROOT ${CMAKE_BINARY_DIR}/test-tmp)
file(MAKE_DIRECTORY ${VIRELO_TEST_ROOT}/home ${VIRELO_TEST_ROOT}/runtime)
file(CHMOD ${VIRELO_TEST_ROOT}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(VIRELO_TEST_ENVIRONMENT
    "VIRELO_TEST_TMP=${VIRELO_TEST_ROOT}"
    "HOME=${VIRELO_TEST_ROOT}/home"
    "XDG_CONFIG_HOME=${VIRELO_TEST_ROOT}/home/.config"
    "XDG_DATA_HOME=${VIRELO_TEST_ROOT}/home/.local/share"
    "XDG_CACHE_HOME=${VIRELO_TEST_ROOT}/home/.cache"
    "XDG_RUNTIME_DIR=${VIRELO_TEST_ROOT}/runtime"
    "DISPLAY=virelo-tests-draw-headless")
set(VIRELO_TEST_ENVIRONMENT_MODIFICATION
    "DBUS_SESSION_BUS_ADDRESS=unset:" "WAYLAND_DISPLAY=unset:" "XDG_MUSIC_DIR=unset:" "ALSA_CONFIG_PATH=unset:")

# virelo_test_environment(<test>... [ENVIRONMENT <NAME=value>...]): gives the tests that environment, with the
# given variables on top.
function(virelo_test_environment)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
    set(env ${VIRELO_TEST_ENVIRONMENT} ${ARG_ENVIRONMENT})
    set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES
        ENVIRONMENT "${env}"
        ENVIRONMENT_MODIFICATION "${VIRELO_TEST_ENVIRONMENT_MODIFICATION}")
endfunction()

function(virelo_register_tests target label)
    if(NOT VIRELO_TEST_SHARDS)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS PROPERTIES LABELS ${label})
        # gtest_discover_tests cuts a property's list to its first item: the environment is given to the discovered
        # tests by a file that ctest reads after theirs.
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
        file(WRITE ${file} "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT "
                           "\"${VIRELO_TEST_ENVIRONMENT}\" ENVIRONMENT_MODIFICATION "
                           "\"${VIRELO_TEST_ENVIRONMENT_MODIFICATION}\")\nendif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
        return()
    endif()
    if(VIRELO_SANITIZE)
        set(retry paced)
    else()
        set(retry any)
    endif()
    math(EXPR last "${VIRELO_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
        add_test(NAME ${target}/${i}
            COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/run-gtest-shard --shard ${i}
                    --shards ${VIRELO_TEST_SHARDS} --retry ${retry} "--paced=${VIRELO_PACED_TESTS}"
                    "--filter=${VIRELO_TEST_FILTER}"
                    $<TARGET_FILE:${target}>)
        set_tests_properties(${target}/${i} PROPERTIES LABELS ${label} TIMEOUT 1500)
        virelo_test_environment(${target}/${i})
    endforeach()
endfunction()

# virelo_add_test_program(<name> [UI] DIR <folder under tests/> [EXCLUDE <subfolders of DIR...>] DEPS <targets...>)
# Files whose name contains "Crosscheck" go into <name>_crosscheck, labelled crosscheck:
# those tests compare with real tools (ffmpeg, sox, flac, lame).
# Files that hold a threaded suite (a suite named *Threads, which CI runs under ThreadSanitizer) go into
# <name>_threads, labelled unit like the rest, so that the ThreadSanitizer build compiles only those.
# The targets virelo_unit_tests and virelo_threads_tests build every unit and every threaded program.
function(virelo_add_test_program name)
    cmake_parse_arguments(ARG "UI" "DIR" "DEPS;EXCLUDE" ${ARGN})
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
    foreach(sub ${ARG_EXCLUDE})
        list(FILTER all EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/${sub}/")
    endforeach()
    set(unit "")
    set(threads "")
    set(cross "")
    set(shared "")
    foreach(f ${all})
        get_filename_component(base ${f} NAME)
        if(base MATCHES "Crosscheck")
            list(APPEND cross ${f})
            continue()
        endif()
        file(STRINGS ${f} suites REGEX "^(TEST|TYPED_TEST|INSTANTIATE)")
        file(STRINGS ${f} threaded_suites REGEX "TEST(_F|_P)?\\([A-Za-z0-9_]*Threads,")
        if(NOT suites)
            # Fixtures and helpers of the folder's tests: in both the unit and the threaded program.
            list(APPEND shared ${f})
        elseif(threaded_suites)
            list(APPEND threads ${f})
        else()
            list(APPEND unit ${f})
        endif()
    endforeach()
    foreach(kind unit threads cross)
        if(NOT ${kind})
            continue()
        endif()
        if(kind STREQUAL "unit")
            set(target ${name})
            set(label unit)
        elseif(kind STREQUAL "threads")
            set(target ${name}_threads)
            set(label unit)
        else()
            set(target ${name}_crosscheck)
            set(label crosscheck)
        endif()
        set(srcs ${${kind}})
        if(NOT kind STREQUAL "cross")
            list(APPEND srcs ${shared})
        endif()
        add_executable(${target} ${srcs} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        target_link_libraries(${target} PRIVATE ${ARG_DEPS} virelo_test_support GTest::gtest GTest::gmock)
        target_compile_options(${target} PRIVATE ${VIRELO_WARNINGS} ${VIRELO_TEST_OPTIMISATION})
        if(ARG_UI)
            target_precompile_headers(${target} REUSE_FROM virelo_test_ui_pch)
        else()
            target_precompile_headers(${target} REUSE_FROM virelo_test_pch)
        endif()
        if(VIRELO_PCH_LAUNCHER)
            set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${VIRELO_PCH_LAUNCHER}")
        endif()
        virelo_unity_build(${target})
        virelo_register_tests(${target} ${label})
        if(label STREQUAL "unit")
            add_dependencies(virelo_unit_tests ${target})
        endif()
        if(kind STREQUAL "threads")
            add_dependencies(virelo_threads_tests ${target})
        endif()
    endforeach()
endfunction()
