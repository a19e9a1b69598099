/*
 * Loads the built shared library with dlopen from HVX_BIN_DIR and looks up functions with dlsym.
 * It checks that every export resolves by its plain name, that two internal symbols do not, and
 * that calls through the looked-up pointers give the library's results.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The library as a caller binds it: by file name from the program folder, then by name.
class CpuLoadedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("HVX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // RTLD_NOW resolves every symbol at load, so an unresolved reference fails SetUp rather than a
    // later call.
    handle_ = dlopen((std::string(bin) + "/libHalvexCPU.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }
  void* symbol(const char* name) { return dlsym(handle_, name); }
  void* handle_ = nullptr;
};

TEST_F(CpuLoadedLibrary, ExportsEveryFunctionByItsNameAndNothingElse) {
  for (const char* name :
       {"HVX_CPUTest16BitsRegisters", "HVX_CPUTest32BitsRegisters", "HVX_CPUTest16BitsMathOps",
        "HVX_CPUTestMMXRegisters", "HVX_CPUTestStringOps", "HVX_CPUTest16BitsLogicalOps", "HVX_CPUTestMMXOps",
        "HVX_CPUTestFPUOps", "HVX_CPUTest32BitsLogicalOps", "HVX_CPUTest32BitsMathOps", "HVX_CPUGetLastErrorCode",
        "HVX_CPUGetLastErrorDescription", "HVXBM_CPU", "HVXBM_FPU", "HVX_CPUTest64BitsRegisters",
        "HVX_CPUSuports64BitsRegisters", "HVX_CPUIsWin64", "HVX_CPUTestSSSE3Ops", "HVX_CPUSetCore",
        "HVX_CPURestoreSystemAffinity", "HVX_CPUGetCurrentState"})
    EXPECT_NE(symbol(name), nullptr) << name;
  // Internals stay hidden.
  EXPECT_EQ(symbol("_ZN3hvx3cpu11cpuFeaturesEv"), nullptr);
  EXPECT_EQ(symbol("_ZN3hvx3cpu12cpuLastErrorEv"), nullptr);
}

TEST_F(CpuLoadedLibrary, CallsThroughTheBoundNames) {
  using Math = int32_t (*)(int32_t, int32_t, int32_t, int32_t);
  using Code = int32_t (*)();
  using Text = char* (*)();
  // The casts assume these signatures; a missing name gives null, which the ASSERT below catches
  // before any call.
  auto math = reinterpret_cast<Math>(symbol("HVX_CPUTest16BitsMathOps"));
  auto code = reinterpret_cast<Code>(symbol("HVX_CPUGetLastErrorCode"));
  auto text = reinterpret_cast<Text>(symbol("HVX_CPUGetLastErrorDescription"));
  ASSERT_TRUE(math && code && text);
  EXPECT_EQ(math(30000, 30000, 3, 0x1), 1);
  // This call returns 0, and the bound getters then read its error: code 0x20000002 with the text
  // "Wrong parameter". The text is a heap copy the caller releases with std::free.
  EXPECT_EQ(math(1, 2, 7, 0x1), 0);
  EXPECT_EQ(code(), 0x20000002);
  char* description = text();
  EXPECT_STREQ(description, "Wrong parameter");
  std::free(description);
}

}  // namespace
