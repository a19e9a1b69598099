/*
 * Maps the page ids of the page pane to the page file each one shows and the tab family it sets.
 * Ids 0, 1, 2 and 4 are fixed pages, and ids 21-28 share one file-content page. Ids 101-119,
 * 201-219 and 301-319 are component pages: the hundreds digit picks a properties, test or
 * general-info file, and the last two digits pick the component word.
 */
#include "desk/pages/page_table.h"

#include <array>

namespace hvx::desk {

namespace {

// Component number n (1-19) → the word its page files carry.
constexpr std::array<const char*, 20> kComponentWords = {
    "",      "CPU",    "MEM",      "HDD",   "CDROM", "FDD", "VIDEOCARD", "MONITOR", "NETCARD", "MODEM",
    "SOUNDCARD", "KBD", "MOUSE", "SERIAL", "PARALLEL", "USB", "SCSI",   "PCI",     "SYSBOARD", "IDE"};

bool propertiesPageHasTests(int32_t n) {
  // Modem, parallel port, SCSI, PCI, system board and IDE have no test of their own.
  return !(n == 9 || n == 14 || n == 16 || n == 17 || n == 18 || n == 19);
}

}  // namespace

std::string componentWord(int32_t componentNumber) {
  if (componentNumber < 1 || componentNumber > 19) return {};
  return kComponentWords[static_cast<size_t>(componentNumber)];
}

bool isComponentPage(int32_t pageId) {
  // For 205, n is 5 and hundreds is 2, so it is the test page of component 5.
  const int32_t n = pageId % 100;
  const int32_t hundreds = pageId / 100;
  return pageId > 0 && hundreds >= 1 && hundreds <= 3 && n >= 1 && n <= 19;
}

std::optional<PageFile> pageFileOf(int32_t pageId) {
  switch (pageId) {
    case 0: return PageFile{"Properties/Computer.htm", kFamilyProperties};
    case 1: return PageFile{"Properties/Hardware.htm", kFamilyProperties};
    case 2: return PageFile{"Properties/ConfigFiles.htm", std::nullopt};
    case 4: return PageFile{"Properties/Snapshot.htm", kFamilyProperties};
    default: break;
  }
  // This page and ConfigFiles carry no family, so the tab family shown before them stays.
  if (pageId >= 21 && pageId <= 28) return PageFile{"Properties/FileContent.htm", std::nullopt};
  if (!isComponentPage(pageId)) return std::nullopt;
  const int32_t n = pageId % 100;
  switch (pageId / 100) {
    case 1:
      // Components 9, 14 and 16-19 get the NoTest variant.
      return PageFile{propertiesPageHasTests(n) ? "Properties/HardwareElemProperties.htm"
                                                : "Properties/HardwareElemPropertiesNoTest.htm",
                      kFamilyProperties};
    // For example, 201 gives "Test/TestCPU.htm".
    case 2: return PageFile{"Test/Test" + componentWord(n) + ".htm", kFamilyTests};
    // Only hundreds 3 reaches here, because isComponentPage admits 1-3 only.
    default: return PageFile{"General Info/GeneralInfo" + componentWord(n) + ".htm", kFamilyGeneralInfo};
  }
}

int32_t hardwareItemPage(int32_t item) {
  // Items 0-14 map to 101-115 (item 3 gives 104). Items 15-17 map to 117-119, so page 116 is never
  // opened from an item.
  if (item >= 0 && item <= 14) return 101 + item;
  if (item == 15) return 117;
  if (item == 16) return 118;
  if (item == 17) return 119;
  return -1;
}

}  // namespace hvx::desk
