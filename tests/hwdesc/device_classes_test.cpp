// Device classes: input capabilities, settings and the class rules on fixture machines.
#include <gtest/gtest.h>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/device_records.h"
#include "hwdesc/pci_functions.h"
#include "hwdesc/edid.h"
#include "hwdesc/input_devices.h"

namespace hvx::hwdesc::testing {
namespace {

// The fixture has three input devices, in this order. The power button has keys but no letter
// keys, so it counts neither as keyboard nor as mouse.
TEST(InputDevices, KeyboardsAndMiceAreKnownByTheirCapabilities) {
  FixtureMachine fixture("intel-desktop");
  const auto devices = readInputDevices(fixture.root());
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].name, "Power Button");
  EXPECT_FALSE(devices[0].isKeyboard()) << "a key without letters is no keyboard";
  EXPECT_FALSE(devices[0].isMouse());
  EXPECT_TRUE(devices[1].isKeyboard());
  EXPECT_FALSE(devices[1].isMouse());
  EXPECT_EQ(devices[1].eventDevice(), "/dev/input/event2");
  EXPECT_TRUE(devices[2].isMouse());
  EXPECT_FALSE(devices[2].isKeyboard());
  EXPECT_EQ(devices[2].mouseButtons(), 3);
  EXPECT_TRUE(devices[2].hasWheel());
}

// Kernel repeat delay and period (ms) map to settings. The delays 250, 500, 660 and 1000 give "0",
// "1", "2" and "3". The periods 33 and 25 both give the top rate "31", 100 gives "8", and 400
// gives "0".
TEST(InputDevices, KeyRepeatBecomesTheDelayAndSpeedSettings) {
  struct Case {
    int delay, period;
    const char* delaySetting;
    const char* rateSetting;
  };
  const Case cases[] = {{250, 33, "0", "31"}, {500, 100, "1", "8"}, {1000, 400, "3", "0"}, {660, 25, "2", "31"}};
  for (const Case& c : cases) {
    // Each case mutates the probe, so it builds a fresh fixture.
    FixtureMachine fixture("intel-desktop");
    fixture.probe().repeats["/dev/input/event2"] = {c.delay, c.period};
    const auto doc = describe(fixture.machine(), 7);
    xmlNode* root = xml::documentElement(doc.get());
    EXPECT_EQ(textAt(root, "REPEATDELAY"), c.delaySetting) << c.delay;
    EXPECT_EQ(textAt(root, "REPEATRATE"), c.rateSetting) << c.period;
  }
  FixtureMachine unreadable("intel-desktop");
  unreadable.probe().repeats.clear();
  const auto doc = describe(unreadable.machine(), 7);
  // Without a readable repeat, REPEATDELAY and REPEATRATE are left out instead of written with
  // made-up values.
  EXPECT_EQ(childNames(xml::documentElement(doc.get())),
            (std::vector<std::string>{"KEYBOARD", "KEYBOARDSNO", "LAYOUT"}));
}

TEST(DeviceClasses, OneItemCarriesTheSettingsAndAMissingItemWritesNothing) {
  FixtureMachine fixture("intel-desktop");
  const auto one = describe(fixture.machine(), 8, 1);
  xmlNode* mouse = xml::documentElement(one.get());
  EXPECT_EQ(xml::nameOf(mouse), "MOUSE");
  EXPECT_EQ(childNames(mouse), (std::vector<std::string>{"ID", "NAME", "MANUFACTURER", "LOCATION", "DRIVERINFO",
                                                         "BUTTONSNO", "WHEEL"}));
  for (int32_t code : {5, 7, 8, 10, 12, 13, 15, 16, 17}) {
    // Number 40 is past every list of items, so none of these components writes a root element.
    EXPECT_EQ(xml::documentElement(describe(fixture.machine(), code, 40).get()), nullptr) << code;
  }
}

TEST(DeviceRecords, PciTextsAndLocations) {
  // A location is read as domain:bus:device.function in hex, so 0x1f is device 31 and 0x3b is bus
  // 59. A missing domain or a non-hex field gives an empty string.
  EXPECT_EQ(pciLocation("0000:00:1f.3"), "PCI bus 0, device 31, function 3");
  EXPECT_EQ(pciLocation("0000:3b:00.1"), "PCI bus 59, device 0, function 1");
  EXPECT_EQ(pciLocation("00:1f.3"), "");
  EXPECT_EQ(pciLocation("0000:zz:00.0"), "");
  // The argument is the 24-bit PCI class code (class, subclass, interface). An unknown subclass
  // falls back to the name of its base class, and an unknown base class gives no name at all.
  EXPECT_EQ(pciClassName(0x030000), "VGA compatible controller");
  EXPECT_EQ(pciClassName(0x0c0330), "USB controller");
  EXPECT_EQ(pciClassName(0x03ff00), "Display controller") << "an unknown subclass falls back to its base class";
  EXPECT_EQ(pciClassName(0x7f0000), "") << "no name is made up";
}

}  // namespace
}  // namespace hvx::hwdesc::testing

namespace hvx::hwdesc::testing {
namespace {

TEST(Edid, MakerNameDepthAndModesOfTheFixtureMonitor) {
  FixtureMachine fixture("intel-desktop");
  const auto bytes = fixture.root().readFile("/sys/class/drm/card0-HDMI-A-1/edid");
  ASSERT_TRUE(bytes);
  const auto edid = parseEdid(*bytes);
  ASSERT_TRUE(edid);
  EXPECT_EQ(edid->makerCode, "HVX");
  EXPECT_EQ(edid->productCode, 0x2419);
  EXPECT_EQ(edid->name, "HVX Vista 24");
  EXPECT_EQ(edid->bitsPerPixel, 24u);
  const std::vector<DisplayMode> modes = {{1920, 1080, 60}, {1280, 1024, 60}, {1680, 1050, 60},
                                          {640, 480, 60},   {800, 600, 60},   {1024, 768, 60}};
  EXPECT_EQ(edid->modes, modes);
  // An EDID base block is 128 bytes, so 100 bytes are refused. Byte 1 belongs to the fixed 8-byte
  // header, so zeroing it makes the header invalid.
  EXPECT_FALSE(parseEdid(bytes->substr(0, 100))) << "a short block";
  std::string broken = *bytes;
  broken[1] = 0;
  EXPECT_FALSE(parseEdid(broken)) << "no header";
}

}  // namespace
}  // namespace hvx::hwdesc::testing
