// The main() of every test program. It gives each test the environment it expects
// (offscreen Qt, the fixture, program and data folders) without relying on ctest to pass it,
// and leaves any value the caller already set alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#ifdef HVX_WEBVIEW_TEST
// The web engine trips AddressSanitizer's new/delete size check and leaks at exit;
// only tests that load the web view relax these two checks.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }
#endif

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HVX_TEST_FIXTURES", HVX_TEST_FIXTURES_DIR, 0);
  setenv("HVX_BIN_DIR", HVX_BIN_DIR_PATH, 0);
#ifdef HVX_WEBVIEW_TEST
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
#endif
  testing::InitGoogleTest(&argc, argv);
  // ctest runs each case as a process of its own, many at once: each filter gets a data folder
  // of its own, so no two cases share a session log or a batch log.
  std::string data = HVX_TEST_DATA_DIR;
  if (const std::string filter = GTEST_FLAG_GET(filter); filter != "*") {
    data += "/cases/";
    for (const char c : filter) data += (c == '/' || c == '*' || c == ':' || c == '?') ? '_' : c;
  }
  setenv("HVX_DATA_DIR", data.c_str(), 0);
  return RUN_ALL_TESTS();
}
