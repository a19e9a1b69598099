/*
 * Maps a numeric test page id to a TestPageKind, then maps that kind to the ordered check-box ids
 * of the page and to the prefix of their last-run settings keys. Callers go id to kind through
 * testPageKindOf, then hand the kind to TestBoxIDs and testBoxKeyPrefix. An unknown id ends at
 * kNone, which yields an empty list and an empty prefix. The lists are function-local statics,
 * built once on first use and returned by reference, so a caller may keep the reference for the
 * life of the program.
 */
#include "desk/pages/test_page_controls.h"

namespace hvx::desk {

// Only the listed ids have a kind; any other id, such as 209 or 214, falls to kNone.
TestPageKind testPageKindOf(int32_t pageId) {
  switch (pageId) {
    case 201: return TestPageKind::kProcessor;
    case 202: return TestPageKind::kMemory;
    case 203: return TestPageKind::kHardDisk;
    case 204: return TestPageKind::kCdDvd;
    case 205: return TestPageKind::kFloppy;
    case 206: return TestPageKind::kVideo;
    case 207: return TestPageKind::kMonitor;
    case 208: return TestPageKind::kNetwork;
    case 210: return TestPageKind::kSound;
    case 211: return TestPageKind::kKeyboard;
    case 212: return TestPageKind::kMouse;
    case 213: return TestPageKind::kSerial;
    case 215: return TestPageKind::kUsb;
    default: return TestPageKind::kNone;
  }
}

// Each returned reference points at a static list that is never changed, so repeated calls for one
// kind return the same object.
const std::vector<std::string>& TestBoxIDs(TestPageKind kind) {
  static const std::vector<std::string> none;
  static const std::vector<std::string> processor = {
      "chk16BitsRegisters", "chk32BitsRegisters", "chk16BitsMathOp", "chk32BitsMathOp",
      "chkStringsOp",       "chk16BitsLogicalOp", "chk32BitsLogicalOp", "chkFPOperations",
      "chkMMXRegisters",    "chkMMXOperations",   "chk64BitsRegisters", "chkSSSE3Operations"};
  static const std::vector<std::string> memory = {
      "chkMainDataPatterns", "chkWalkingOnes", "chkWalkingZeros", "chkMovingInversion",
      "chkFlood0",           "chkFlood1",      "chkCheckboard",   "chkInverseCheckboard"};
  // Hard disk and floppy both return this one list, so their pages must carry identical box ids.
  static const std::vector<std::string> writableDrive = {
      "chkSequentialReadWrite", "chkRandomReadWrite", "chkLinearSeek", "chkRandomSeek", "chkFunnelSeek",
      "chkQuickTest"};
  // The same four seek and quick-test ids as the writable drives, without the two read/write
  // entries.
  static const std::vector<std::string> cdDvd = {"chkLinearSeek", "chkRandomSeek", "chkFunnelSeek",
                                                 "chkQuickTest"};
  static const std::vector<std::string> video = {"chkAVI", "chkMPEG1", "chkMPEG2", "chkVideoMemory"};
  static const std::vector<std::string> monitor = {"chkRed", "chkGreen", "chkBlue"};
  static const std::vector<std::string> network = {"chkPing", "chkRead", "chkWrite"};
  static const std::vector<std::string> sound = {"chkMIDILeft", "chkMIDIRight", "chkMIDIBoth", "chkWAVLeft",
                                                 "chkWAVRight", "chkWAVBoth",   "chkSpeakers"};
  static const std::vector<std::string> mouse = {"chkMouseMovement", "chkMouseClicks", "chkMouseDragDrop"};
  static const std::vector<std::string> sendReceive = {"chkSendReceiveData"};
  switch (kind) {
    case TestPageKind::kProcessor: return processor;
    case TestPageKind::kMemory: return memory;
    case TestPageKind::kHardDisk: return writableDrive;
    case TestPageKind::kCdDvd: return cdDvd;
    case TestPageKind::kFloppy: return writableDrive;
    case TestPageKind::kVideo: return video;
    case TestPageKind::kMonitor: return monitor;
    case TestPageKind::kNetwork: return network;
    case TestPageKind::kSound: return sound;
    case TestPageKind::kMouse: return mouse;
    case TestPageKind::kSerial: return sendReceive;
    case TestPageKind::kUsb: return sendReceive;
    // Keyboard falls through to kNone's empty list, so its page has no boxes to prepare.
    case TestPageKind::kKeyboard:
    case TestPageKind::kNone: return none;
  }
  // Reached only if kind holds a value outside the enumerators, for example one cast from an
  // integer.
  return none;
}

std::string testBoxKeyPrefix(TestPageKind kind) {
  switch (kind) {
    case TestPageKind::kHardDisk: return "HDD";
    case TestPageKind::kCdDvd: return "CD";
    case TestPageKind::kFloppy: return "FDD";
    // The USB page's box has the serial page's name; its own prefix keeps the two ticks
    // apart (the serial page keeps the bare key it always had).
    case TestPageKind::kUsb: return "USB";
    // kSerial lands here too, so its keys stay unprefixed while the USB page, sharing the same box
    // id, gets its own.
    default: return {};
  }
}

}  // namespace hvx::desk
