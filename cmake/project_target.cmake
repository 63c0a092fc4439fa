# Settings every project target shares. Sanitizer flags are applied per target so that
# third-party code pulled in by find_package is never rebuilt or re-flagged.

function(pp_project_settings target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(PP_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# What every test gets in its environment: the source tree (assets, shared data beside it)
# and the build tree (screenshots). gtest_discover_tests flattens its PROPERTIES into one
# list, so a two-entry ENVIRONMENT would be split at its ";" and lose the second entry: each
# variable goes in a property of its own.
set(PP_TEST_ENVIRONMENT
    ENVIRONMENT "PP_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    ENVIRONMENT_MODIFICATION "PP_BINARY_DIR=set:${PROJECT_BINARY_DIR}")

# pp_add_test(NAME <name> SOURCES <files...> DEPS <targets...>)
# One test executable per target; every GoogleTest case becomes a CTest test.
function(pp_add_test)
  if(NOT PP_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  pp_project_settings(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${PP_TEST_ENVIRONMENT})
endfunction()

# pp_add_bench(NAME <name> SOURCES <files...> DEPS <targets...>)
function(pp_add_bench)
  if(NOT PP_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  pp_project_settings(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} benchmark::benchmark)
endfunction()
