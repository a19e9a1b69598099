/*
 * Maps a page id to what the fill-in does once that page has loaded, from fixed tables: hardware
 * component pages, the eight configuration-file pages 21 to 28, a few pages with their own title
 * cells or the snapshot report, the test pages and the general-information pages. fillInOf tries
 * these in a fixed order and the first match wins; an id that matches nothing gets a default
 * FillIn of kind kNone.
 */
#include "desk/pages/fill_in_table.h"

#include <array>

namespace hvx::desk {
namespace {

// page is the page id; code goes into FillIn::componentCode, the hardware-description code of the
// component.
struct ComponentRow {
  int32_t page;
  int32_t code;
  const char* name;
  const char* image;
  const char* sheet;
};

// Each hardware-description code from 0 to 18 appears exactly once. Page 116 has no row, so it
// falls through to the switch in fillInOf.
constexpr std::array<ComponentRow, 19> kComponentPages = {{
    {0, 14, "Computer", "../images/PC.png", "computer.xsl"},
    {101, 0, "Processor", "../images/cpu.png", "cpu.xsl"},
    {102, 1, "Memory", "../images/memory.png", "memory.xsl"},
    {103, 3, "Hard Disk Drives", "../images/hdd.png", "hdd.xsl"},
    {104, 4, "CD/DVD Disk Drives", "../images/cd.png", "cd_dvd.xsl"},
    {105, 2, "Floppy Disk Drives", "../images/fdd.png", "fdd.xsl"},
    {106, 5, "Video Card", "../images/video.png", "videocards.xsl"},
    {107, 9, "Monitor", "../images/display.png", "monitors.xsl"},
    {108, 6, "Network Adapters", "../images/network.png", "netcards.xsl"},
    {109, 11, "Modem", "../images/modem.png", "modem.xsl"},
    {110, 10, "Sound Cards", "../images/sound.png", "soundcards.xsl"},
    {111, 7, "Keyboard", "../images/keyboard.png", "kbd.xsl"},
    {112, 8, "Mouse", "../images/mouse.png", "mouse.xsl"},
    {113, 12, "Serial Port", "../images/serial.png", "serial.xsl"},
    {114, 13, "Parallel Port", "../images/parallel.png", "parallel.xsl"},
    {115, 16, "USB", "../images/usb.png", "usb.xsl"},
    {117, 15, "PCI", "../images/pci.png", "pci.xsl"},
    {118, 17, "System Board Devices", "../images/board.png", "systemboard.xsl"},
    {119, 18, "IDE", "../images/ide.jpg", "ide.xsl"},
}};

// Indexed by page id minus 21. Page 21 is AUTOEXEC.BAT and page 28 is LMHOSTS.SAM; the file id
// passed on is the page id minus 20, from 1 to 8.
constexpr std::array<const char*, 8> kConfigFiles = {"AUTOEXEC.BAT", "AUTOEXEC.NT", "CONFIG.SYS", "CONFIG.NT",
                                                     "SYSTEM.INI",   "WIN.INI",     "HOSTS",      "LMHOSTS.SAM"};

struct TitleRow {
  int32_t page;
  const char* title;
  const char* image;
};

// Test pages 201-219 and the general-information pages' titles 301-319; null: no entry.
constexpr std::array<TitleRow, 18> kTestPages = {{
    {201, "Processor Test", "../images/cpu.png"},
    {202, "Memory Test", "../images/memory.png"},
    {203, "Hard Disk Drives Test", "../images/hdd.png"},
    {204, "CD/DVD Disk Drives Test", "../images/cd.png"},
    {205, "Floppy Drive Test", "../images/fdd.png"},
    {206, "Video Card Test", "../images/video.png"},
    {207, "Monitor Test", "../images/display.png"},
    {208, "Network Adapters Test", "../images/network.png"},
    {209, "Modems Test", "../images/modem.png"},
    {210, "Sound Test", "../images/sound.png"},
    {211, "Keyboard Test", "../images/keyboard.png"},
    {212, "Mouse Test", "../images/mouse.png"},
    {213, "Serial Port Test", "../images/serial.png"},
    {214, "Parallel Port Test", "../images/parallel.png"},
    {215, "USB Test", "../images/usb.png"},
    {217, "PCI Test", "../images/pci.png"},
    {218, "System Board Devices Test", "../images/board.png"},
    {219, "IDE Test", "../images/ide.jpg"},
}};

// Images are null here because fillInOf takes the image from the test page 100 below.
constexpr std::array<TitleRow, 18> kGeneralInfoPages = {{
    {301, "Processor General Information", nullptr},
    {302, "Memory General Information", nullptr},
    {303, "Hard Drive General Information", nullptr},
    {304, "CD/DVD Disk Drives General Information", nullptr},
    {305, "Floppy Drive General Information", nullptr},
    {306, "Video Card General Information", nullptr},
    {307, "Monitor General Information", nullptr},
    {308, "Network Adapters General Information", nullptr},
    {309, "Modems General Information", nullptr},
    {310, "Sound Cards General Information", nullptr},
    {311, "Keyboard General Information", nullptr},
    {312, "Mouse General Information", nullptr},
    {313, "Serial Port General Information", nullptr},
    {314, "Parallel Port General Information", nullptr},
    {315, "USB General Information", nullptr},
    {317, "PCI General Information", nullptr},
    {318, "System Board Devices General Information", nullptr},
    {319, "IDE General Information", nullptr},
}};

// Linear search; null when the id is not a test page.
const TitleRow* testRow(int32_t page) {
  for (const auto& row : kTestPages)
    if (row.page == page) return &row;
  return nullptr;
}

}  // namespace

// The order matters only as a fixed precedence: component rows, then 21 to 28, then the special
// pages, then test pages, then general-information pages.
FillIn fillInOf(int32_t pageId) {
  for (const auto& row : kComponentPages)
    if (row.page == pageId) return {FillInKind::kComponent, row.code, row.name, row.image, row.sheet, false};
  // The range check keeps the index into kConfigFiles within 0 to 7. For example, page 23 gives
  // file id 3 and kConfigFiles[2], "CONFIG.SYS", shown through FileContent.xsl.
  if (pageId >= 21 && pageId <= 28)
    return {FillInKind::kConfigFile, pageId - 20, kConfigFiles[static_cast<size_t>(pageId - 21)], "",
            "FileContent.xsl", false};
  switch (pageId) {
    // For kTitleCells the image field holds ready HTML, not a path. Only pages 1 and 2 set
    // bindViewImage.
    case 1: return {FillInKind::kTitleCells, -1, "HARDWARE", "<img src='../images/PC.png'>", "", true};
    case 2:
      return {FillInKind::kTitleCells, -1, "WINDOWS CONFIGURATION FILES", "<img src='../images/folder.ico'>", "",
              true};
    // Nothing is asked about SCSI devices, so nothing is known: the page says so instead of
    // keeping the template's "Reading the hardware description..." for ever.
    case 116:
      // The seventh field fills FillIn::content, so divContent gets kNoInformationHtml.
      return {FillInKind::kTitleCells, -1, "SCSI Devices Properties", "<img src='../images/scsi.png'>", "", false,
              kNoInformationHtml};
    case 4: return {FillInKind::kSnapshot, -1, "Snapshot", "../images/snapshot.png", "snapshot.xsl", false};
    default: break;
  }
  // Test pages get a title and an image but no style sheet or code.
  if (const TitleRow* row = testRow(pageId)) return {FillInKind::kTestPage, -1, row->title, row->image, "", false};
  for (const auto& row : kGeneralInfoPages) {
    if (row.page != pageId) continue;
    // A general-information page borrows its test page's image. For example, 305 looks up 205 and
    // gets "../images/fdd.png"; with no such test row the image would be "".
    const TitleRow* test = testRow(pageId - 100);
    return {FillInKind::kGeneralInfo, -1, row.title, test ? test->image : "", "", false};
  }
  // Value-initialised FillIn: kind kNone, componentCode -1, empty strings, bindViewImage false.
  return {};
}

}  // namespace hvx::desk
