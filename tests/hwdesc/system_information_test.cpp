// SYSTEMINFORMATION on fixture machines.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "describe.h"
#include "fixture_machine.h"

namespace hvx::hwdesc::testing {
namespace {

TEST(SystemInformation, DesktopFacts) {
  FixtureMachine fixture("intel-desktop");
  // The component number 14 gives this fixture a document whose root element is SYSTEMINFORMATION,
  // and the checks below read its children by name.
  const auto doc = describe(fixture.machine(), 14);
  xmlNode* info = xml::documentElement(doc.get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(xml::nameOf(info), "SYSTEMINFORMATION");
  const std::pair<const char*, const char*> expected[] = {
      {"OSVERSION", "Debian GNU/Linux 12 (bookworm)"},
      {"WINVER", "12"},
      {"PRODUCTNAME", "Debian GNU/Linux"},
      {"CURRENTBUILDNO", "6.1.0-18-amd64"},
      {"SYSTYPE", "ASUS System Product Name"},
      {"SYSBIOSDATE", "03/15/2021"},
      {"SYSBIOSVERSION", "2004"},
      {"SERIALPORTS", "COM1, COM2"},
      {"PARALLELPORTS", "LPT1"},
      // Two fixed drives: two blanks stand before the dash.
      {"LOGICALDRIVES", "C:=468750 MB , D:=243695 MB  - 2"},
      {"COMPUTERNAME", "workshop-pc"},
      {"TOTALPHYSMEM", "32010 MB"},
      {"FREEPHYSMEM", "28123456 KB"},
      {"CPUTYPE", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz - 3200 MHz"},
      {"CPUID", "Identifier=GenuineIntel Family=6 Model=158 Step=10"},
      {"CPUMMX", "Yes"},
      {"CPU3DNOW", "No"},
      {"DEFAULTPRINTER", "Office_Laser"},
      {"ACLINESTATUS", "Unknown status"},
      {"BATTERYCHARGESTATUS", "No system battery"},
  };
  // Each pair is checked on its own, and the element name goes into the failure message, so one
  // wrong value does not hide the others.
  for (const auto& [name, text] : expected) EXPECT_EQ(textAt(info, name), text) << name;
  // USERNAME depends on who runs the test rather than on the fixture, so it is compared with the
  // password entry of the effective user instead of a fixed string.
  struct passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(textAt(info, "USERNAME"), user->pw_name);
  EXPECT_EQ(fixture.time().slept, 0) << "no 300 ms measurement for this page";
}

TEST(SystemInformation, BatteryTextNamesEveryStatusThatHolds) {
  struct Case {
    const char* capacity;
    const char* status;
    const char* text;
  };
  // Each expected text joins the status words that apply before " - " and the capacity. With 50
  // and Discharging no word applies, so the text begins with the blank before the dash.
  const Case cases[] = {
      {"80", "Charging", "High, Charging - 80%"},
      {"50", "Discharging", " - 50%"},
      {"20", "Charging", "Low, Charging - 20%"},
      {"3", "Discharging", "Low, Critical - 3%"},
      {"100", "Full", "High - 100%"},
  };
  // The laptop fixture is checked first as it stands; the loop then keeps its probe, time and
  // cpuid and swaps only the tree.
  FixtureMachine laptop("laptop");
  const auto doc = describe(laptop.machine(), 14);
  EXPECT_EQ(textAt(xml::documentElement(doc.get()), "ACLINESTATUS"), "Online");
  EXPECT_EQ(textAt(xml::documentElement(doc.get()), "BATTERYCHARGESTATUS"), "High, Charging - 80%");

  for (const Case& c : cases) {
    const std::string dir = ::testing::TempDir() + "/hwdesc-battery";
    // The same folder is used for every case, so it is wiped first; otherwise the files of the
    // case before would still be there.
    std::filesystem::remove_all(dir);
    const std::string battery = dir + "/sys/class/power_supply/BAT1";
    std::filesystem::create_directories(battery);
    // The tree gets an empty proc folder next to sys, as a machine's tree has both.
    std::filesystem::create_directories(dir + "/proc");
    std::ofstream(battery + "/type") << "Battery\n";
    std::ofstream(battery + "/capacity") << c.capacity << "\n";
    std::ofstream(battery + "/status") << c.status << "\n";
    platform::SysRoot root(dir);
    // Only the root differs from the laptop fixture, so any change in the text comes from the
    // three battery files written above.
    Machine machine{root, laptop.cpuid(), laptop.time(), laptop.probe()};
    const auto result = describe(machine, 14);
    EXPECT_EQ(textAt(xml::documentElement(result.get()), "BATTERYCHARGESTATUS"), c.text) << c.capacity << " " << c.status;
  }
}

TEST(SystemInformation, OnlyIndexZeroIsDescribed) {
  FixtureMachine fixture("vm");
  // The third argument asks for index 1, and the test expects a document with no root element for
  // it.
  EXPECT_EQ(xml::documentElement(describe(fixture.machine(), 14, 1).get()), nullptr);
}

}  // namespace
}  // namespace hvx::hwdesc::testing
