# Helpers that keep every folder's CMakeLists short: a library is every .cpp below
# its folder; a test program is every .cpp below its test folder.

set(VIRELO_WARNINGS -Wall -Wextra)

# virelo_add_library(<name> DEPS <targets...>)
function(virelo_add_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT srcs)
        # A folder with headers only (or nothing yet) still offers its include path.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    target_compile_options(${name} PRIVATE ${VIRELO_WARNINGS})
endfunction()

# virelo_add_test_program(<name> DIR <folder under tests/> DEPS <targets...>)
# Files whose name contains "Crosscheck" go into <name>_crosscheck, labelled crosscheck:
# those tests compare with real tools (ffmpeg, sox, flac, lame).
function(virelo_add_test_program name)
    cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
    set(unit "")
    set(cross "")
    foreach(f ${all})
        get_filename_component(base ${f} NAME)
        if(base MATCHES "Crosscheck")
            list(APPEND cross ${f})
        else()
            list(APPEND unit ${f})
        endif()
    endforeach()
    if(unit)
        add_executable(${name} ${unit} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        target_link_libraries(${name} PRIVATE ${ARG_DEPS} virelo_test_support GTest::gtest GTest::gmock)
        target_compile_options(${name} PRIVATE ${VIRELO_WARNINGS})
        gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit
            ENVIRONMENT "VIRELO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
    endif()
    if(cross)
        add_executable(${name}_crosscheck ${cross} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
        target_link_libraries(${name}_crosscheck PRIVATE ${ARG_DEPS} virelo_test_support GTest::gtest GTest::gmock)
        target_compile_options(${name}_crosscheck PRIVATE ${VIRELO_WARNINGS})
        gtest_discover_tests(${name}_crosscheck DISCOVERY_TIMEOUT 60 PROPERTIES LABELS crosscheck
            ENVIRONMENT "VIRELO_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
    endif()
endfunction()
