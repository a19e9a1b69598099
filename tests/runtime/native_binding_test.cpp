#include "runtime/native_binding.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "tests/runtime/error_of.h"

namespace hvx {
namespace {

namespace fs = std::filesystem;

RuntimeError bindingError(const std::string& library, const std::string& function) {
  try {
    NativeLibrary::symbol(library, function);
  } catch (const RuntimeError& e) {
    return e;
  }
  return RuntimeError(0, "no error");
}

class NativeBindingTest : public ::testing::Test {
 protected:
  void TearDown() override { NativeLibrary::clearOverrides(); }
};

TEST_F(NativeBindingTest, FindsTheLibraryBesideTheCallingModule) {
  // libHvxFakeNative.so lies in the test program's own folder, which is not the current one.
  ASSERT_NE(fs::current_path(), fs::path(HVX_FAKE_NATIVE_PATH).parent_path());
  NativeFunction<int32_t(int32_t, int32_t)> add("HvxFakeNative", "HvxFake_Add");
  EXPECT_EQ(add(2, 3), 5);
  NativeFunction<int32_t()> which("HvxFakeNative", "HvxFake_Which");
  EXPECT_EQ(which(), 1);
}

TEST_F(NativeBindingTest, MissingLibraryIsError53NamingIt) {
  RuntimeError error = bindingError("HvxNoSuchLibrary", "HvxFake_Add");
  EXPECT_EQ(error.number(), 53);
  EXPECT_EQ(error.description(), "File not found: HvxNoSuchLibrary");
  // Still missing at the next call: a failure is not remembered as a success.
  EXPECT_EQ(bindingError("HvxNoSuchLibrary", "HvxFake_Add").number(), 53);
}

TEST_F(NativeBindingTest, MissingFunctionIsError453NamingBoth) {
  RuntimeError error = bindingError("HvxFakeNative", "HvxFake_Missing");
  EXPECT_EQ(error.number(), 453);
  EXPECT_EQ(error.description(), "Can't find DLL entry point HvxFake_Missing in HvxFakeNative");
  NativeFunction<int32_t()> missing("HvxFakeNative", "HvxFake_Missing");
  EXPECT_EQ(testing::errorOf([&] { missing(); }), 453);
}

TEST_F(NativeBindingTest, FallsBackToTheDefaultSearchPath) {
  // libxml2 is a build dependency, so the loader finds libxml2.so on its default path.
  EXPECT_NE(NativeLibrary::symbol("xml2", "xmlNewDoc"), nullptr);
}

TEST_F(NativeBindingTest, NeverLooksInTheCurrentDirectory) {
  fs::path folder = fs::temp_directory_path() / ("hvx-binding-" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::copy_file(HVX_FAKE_NATIVE_PATH, folder / "libHvxCwdOnly.so", fs::copy_options::overwrite_existing);
  fs::copy_file(HVX_FAKE_NATIVE_PATH, folder / "HvxCwdOnly.so", fs::copy_options::overwrite_existing);
  fs::create_directories(folder / "libsub");
  fs::path previous = fs::current_path();
  fs::current_path(folder);
  int error = testing::errorOf([] { NativeLibrary::symbol("HvxCwdOnly", "HvxFake_Add"); });
  // Nor through a name that makes a path out of the file name.
  int pathError = testing::errorOf([] { NativeLibrary::symbol("sub/../HvxCwdOnly", "HvxFake_Add"); });
  fs::current_path(previous);
  fs::remove_all(folder);
  EXPECT_EQ(error, 53);
  EXPECT_EQ(pathError, 53);
}

TEST_F(NativeBindingTest, OverridePutsAFakeInTheLibrarysPlace) {
  NativeFunction<int32_t()> which("HvxFakeNative", "HvxFake_Which");
  EXPECT_EQ(which(), 1);
  NativeLibrary::overridePath("HvxFakeNative", HVX_FAKE_ALTERNATE_PATH);
  EXPECT_EQ(which(), 2);
  NativeLibrary::clearOverrides();
  EXPECT_EQ(which(), 1);

  NativeLibrary::overridePath("HvxFakeNative", HVX_FAKE_ALTERNATE_PATH);
  NativeLibrary::overridePath("HvxFakeNative", "");  // an empty path clears every override
  EXPECT_EQ(which(), 1);

  NativeLibrary::overridePath("HvxFakeNative", "/nonexistent/libHvxFakeNative.so");
  EXPECT_EQ(bindingError("HvxFakeNative", "HvxFake_Which").number(), 53);
}

}  // namespace
}  // namespace hvx
