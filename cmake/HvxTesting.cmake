# hvx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [WEBVIEW])
# One GoogleTest executable whose cases are registered with CTest one by one.
# Test executables live in build/tests, not in the program folder. Their environment
# (offscreen Qt, fixture, program and data folders) is set by the shared test main.
find_package(GTest REQUIRED)
include(GoogleTest)

set(HVX_TEST_MAIN ${CMAKE_CURRENT_LIST_DIR}/hvx_test_main.cpp)

function(hvx_add_test name)
  cmake_parse_arguments(T "WEBVIEW" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${HVX_TEST_MAIN})
  target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest ${T_LIBS})
  target_compile_definitions(${name} PRIVATE
    HVX_TEST_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    HVX_BIN_DIR_PATH="${HVX_BIN_DIR}"
    HVX_TEST_DATA_DIR="${CMAKE_BINARY_DIR}/test-data/${name}")
  if(T_WEBVIEW)
    target_compile_definitions(${name} PRIVATE HVX_WEBVIEW_TEST=1)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           BUILD_RPATH "${HVX_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120)
endfunction()
