# hvx_add_test(<name> SOURCES <files...> [LIBS <targets...>] [WEBVIEW])
# One GoogleTest executable whose cases are registered with CTest one by one.
# Test executables live in build/tests, not in the program folder.
find_package(GTest REQUIRED)
include(GoogleTest)

function(hvx_add_test name)
  cmake_parse_arguments(T "WEBVIEW" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest GTest::gtest_main ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                                           BUILD_RPATH "${HVX_BIN_DIR}")
  set(env "QT_QPA_PLATFORM=offscreen" "HVX_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures"
          "HVX_BIN_DIR=${HVX_BIN_DIR}" "HVX_DATA_DIR=${CMAKE_BINARY_DIR}/test-data/${name}")
  if(T_WEBVIEW)
    # The web engine itself trips the new/delete size check and leaks at exit.
    list(APPEND env "ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=0" "QTWEBENGINE_DISABLE_SANDBOX=1")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES ENVIRONMENT "${env}")
endfunction()
