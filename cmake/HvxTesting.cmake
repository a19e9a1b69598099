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
  # Each case carries its program's name as a label, so one program's cases can be run alone.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES LABELS ${name})
endfunction()

# hvx_add_leak_check(<name> SUPPRESSIONS <file> [MEDIA])
# A program built with a test program's leak suppressions (<file>) that leaks 200 bytes in a
# callback of ours run by Qt, and a test that expects the leak checker to report that leak: the
# suppressions let Qt's own blocks through, never ours. MEDIA adds a callback run by Qt
# Multimedia.
function(hvx_add_leak_check name)
  cmake_parse_arguments(T "MEDIA" "" "SUPPRESSIONS" ${ARGN})
  add_executable(${name}_program ${PROJECT_SOURCE_DIR}/tests/support/planted_leak.cpp ${T_SUPPRESSIONS})
  target_link_libraries(${name}_program PRIVATE Qt6::Core)
  set_target_properties(${name}_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  hvx_add_test(${name} SOURCES ${PROJECT_SOURCE_DIR}/tests/support/planted_leak_test.cpp LIBS Qt6::Core)
  target_compile_definitions(${name} PRIVATE HVX_PLANTED_LEAK_PROGRAM="$<TARGET_FILE:${name}_program>")
  if(T_MEDIA)
    target_link_libraries(${name}_program PRIVATE Qt6::Multimedia)
    target_compile_definitions(${name}_program PRIVATE HVX_PLANTED_LEAK_MEDIA=1)
    target_compile_definitions(${name} PRIVATE HVX_PLANTED_LEAK_MEDIA=1)
  endif()
  add_dependencies(${name} ${name}_program)
endfunction()

# hvx_add_missing_package_test(<name> <file> <package>)
# Stands in for a test that cannot be built because <file> is missing: a test of that name that
# fails naming the Debian package which brings it, as a test does at run time for a missing tool
# (tests/support/command.h requireTool). ./test.sh's set-up installs the package, so its absence
# is a fault of the set-up, never a reason to skip.
function(hvx_add_missing_package_test name file package)
  add_test(NAME ${name}
           COMMAND sh -c "echo \"${file} is missing: ./test.sh's set-up installs it with the package ${package} (scripts/packages.txt)\" >&2; exit 1")
endfunction()
