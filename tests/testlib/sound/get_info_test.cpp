// CSoundCard.GetInfo against a scripted HalvexDisc, and with none to be found.
#include <gtest/gtest.h>

#include "runtime/native_binding.h"
#include "testlib/testers/sound/csound_card.h"

namespace hvxtest::sound_tests {
namespace {

class GetInfo : public ::testing::Test {
 protected:
  // Each test loads the fake library under the name HalvexDisc. The destructor drops the override,
  // so later tests see the default path.
  GetInfo() { hvx::NativeLibrary::overridePath("HalvexDisc", FAKE_SOUND_DISC_PATH); }
  ~GetInfo() override { hvx::NativeLibrary::clearOverrides(); }

  // Calls the fake's setter through the same binding, so the next GetInfo gets this result and
  // reports this code and text.
  static void Script(int32_t result, int32_t code, const char* text) {
    hvx::NativeFunction<void(int32_t, int32_t, const char*)>("HalvexDisc", "FakeSoundDisc_Set")(result, code, text);
  }

  CSoundCard card{"/nonexistent"};
};

TEST_F(GetInfo, TrueWhenTheSoundCardsAreDescribed) {
  Script(1, 0, "");
  EXPECT_TRUE(card.GetInfo());
  // After a success the description carries no method name and code 0.
  EXPECT_EQ(card.GetEntireErrorDescription(), "[CSound.] Error Code 0: ");
}

TEST_F(GetInfo, AFailedDescriptionKeepsTheLibrarysErrorAndAnEarlierErrorIsCleared) {
  Script(0, 5, "Cannot create the document");
  EXPECT_FALSE(card.GetInfo());
  EXPECT_EQ(card.GetEntireErrorDescription(), "[CSound.HXHW_GetXMLDescription] Error Code 5: Cannot create the document");
  Script(1, 0, "");
  EXPECT_TRUE(card.GetInfo());
  EXPECT_EQ(card.GetEntireErrorDescription(), "[CSound.] Error Code 0: ");
}

TEST(GetInfoWithoutLibrary, RecordsTheBindingErrorUnderItsOwnLabel) {
  hvx::NativeLibrary::overridePath("HalvexDisc", "/nonexistent/libHalvexDisc.so");
  CSoundCard card{"/nonexistent"};
  EXPECT_FALSE(card.GetInfo());
  // A library that cannot be loaded gives code 53 under the label CSound.GetInfo, not under the
  // library function's name.
  EXPECT_EQ(card.GetEntireErrorDescription(), "[CSound.CSound.GetInfo] Error Code 53: File not found: HalvexDisc");
  hvx::NativeLibrary::clearOverrides();
}

}  // namespace
}  // namespace hvxtest::sound_tests
