// Every class style sheet against what the description library really writes for each fixture
// machine: the sheet shows the class, every element it reads is one the library writes (or a
// field the library leaves out on purpose), and every element the library writes is read by
// the sheet (or is one no page shows). A renamed or missing element fails here.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>

#include "desk/pages/xslt_transform.h"
#include "tests/hwdesc/describe.h"
#include "tests/hwdesc/fixture_machine.h"

namespace hvx::desk {
namespace {

using hwdesc::testing::FixtureMachine;

const std::string kPages = HVX_PAGES_DIR;

struct ClassSheet {
  int32_t component;
  int32_t index;
  const char* sheet;
  const char* item;   // an element every description with content holds
};

const ClassSheet kSheets[] = {
    {0, 0, "cpu.xsl", "PROCESSOR"},          {1, 0, "memory.xsl", "TOTALPHYSICAL"},
    {2, 0, "fdd.xsl", "FDD"},                {3, 0, "hdd.xsl", "PHYSICALDRIVE"},
    {4, 0, "cd_dvd.xsl", "CDROM_DVD"},       {5, 0, "videocards.xsl", "VIDEOCARD"},
    {6, 0, "netcards.xsl", "NETCARD"},       {7, 0, "kbd.xsl", "KEYBOARD"},
    {8, 0, "mouse.xsl", "MOUSE"},            {9, 0, "monitors.xsl", "MONITOR"},
    {10, 0, "soundcards.xsl", "SOUNDCARD"},  {11, 0, "modem.xsl", "MODEM"},
    {12, 0, "serial.xsl", "SERIALPORT"},     {13, 0, "parallel.xsl", "PARALLELPORT"},
    {14, 0, "computer.xsl", "OSVERSION"},    {15, 0, "pci.xsl", "PCIDEVICE"},
    {16, 0, "usb.xsl", "USBDEVICE"},         {17, 0, "systemboard.xsl", "SYSTEMDEVICE"},
    {18, 0, "ide.xsl", "ATAID"},             {19, 7, "FileContent.xsl", "LINE"},
};

const char* const kMachines[] = {"intel-desktop", "amd-desktop", "laptop", "vm", "hybrid-laptop", "server",
                                 "gpu-desktop", "proc-only-pci"};

// Fields the sheets can show but the library leaves out on Linux, each for want of an honest
// source; a peer on another system may still send them, so the sheets keep their rows.
const std::set<std::string> kLeftOutByTheLibrary = {
    // the Windows registry's owner, product id, service pack, folders and boot drivers
    "REGOWNER", "REGORGANIZATION", "PRODUCTID", "SERVICEPACK", "SYSTEMDIRECTORY", "WINDOWSDIRECTORY",
    "SYSTEMTYPE", "MOUSETYPE", "KEYBOARDTYPE",
    "TOTALVIRTUAL", "FREEVIRTUAL",         // no per-process address-space total
    "CYLINDERS", "TRACKSPERCYLINDER", "SECTORSPERTRACK",   // disks state no geometry (floppies do)
    "SERIALNUMBER",                        // a CD/DVD volume has no 32-bit serial number
    "SMARTVERSION",                        // no SMART driver whose version could be given
    "VERTICALFREQUENCY",                   // the current display mode belongs to the session
    "HAND", "POINTERSPEED", "DOUBLECLICKTIME",   // mouse settings of the desktop session
    "VIDEOBIOSDATE", "VIDEOBIOSVERSION",   // the video BIOS is not readable without root and raw memory
    "TOTALVIRTMEM",                        // no per-process address-space total
    "ANSICP", "OEMCP",                     // code pages belong to the desktop session
    "DRIVERINFO",                          // monitors have no driver of their own (monitors.xsl)
    // a modem's answers exist only where a modem answers the probe; no fixture machine has one
    "FAX", "ATI0", "ATI1", "ATI2", "ATI3", "ATI4", "ATI5", "ATI6", "ATI7", "ATI8", "ATI9", "ATI10", "ATI11",
};

// Elements the library writes that no page shows: item numbers, the raw feature word, the
// logical drives' container, and the interrupt ("N/A": Linux shares and remaps them).
const std::set<std::string> kNotShown = {"ID", "FEATURESFLAG", "PHYSDRIVENO", "PARTNO", "LOGICALDRIVES", "INTERRUPT"};

// The upper-case element names a sheet's select, test and match expressions name: those of
// its class templates ("class-…", the report's own), and those of the helper templates every
// sheet shares (device titles, driver rows), which a class may or may not use.
struct SheetNames {
  std::set<std::string> ofClass;
  std::set<std::string> ofHelpers;
};

void addNames(xmlDoc* doc, xmlNode* node, std::set<std::string>& names) {
  static const std::regex quoted("'[^']*'|\"[^\"]*\"");
  static const std::regex name("(^|[^A-Za-z0-9_$-])([A-Z][A-Z0-9_]+)(?![A-Za-z0-9_(-])");
  for (xmlAttr* attr = node->properties; attr != nullptr; attr = attr->next) {
    const std::string key = reinterpret_cast<const char*>(attr->name);
    if (key != "select" && key != "test" && key != "match") continue;
    xmlChar* value = xmlNodeListGetString(doc, attr->children, 1);
    const std::string expression = std::regex_replace(reinterpret_cast<const char*>(value), quoted, " ");
    xmlFree(value);
    for (auto it = std::sregex_iterator(expression.begin(), expression.end(), name); it != std::sregex_iterator(); ++it) {
      names.insert((*it)[2]);
    }
  }
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) addNames(doc, child, names);
  }
}

SheetNames namesReadBy(const std::string& sheet) {
  SheetNames names;
  xmlDocPtr doc = xmlReadFile(sheet.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return names;
  for (xmlNode* t = xmlDocGetRootElement(doc)->children; t != nullptr; t = t->next) {
    if (t->type != XML_ELEMENT_NODE) continue;
    xmlChar* templateName = xmlGetProp(t, reinterpret_cast<const xmlChar*>("name"));
    xmlChar* match = xmlGetProp(t, reinterpret_cast<const xmlChar*>("match"));
    const std::string named = templateName != nullptr ? reinterpret_cast<const char*>(templateName) : "";
    const bool ofClass = named.rfind("class-", 0) == 0 || match != nullptr;
    xmlFree(templateName);
    xmlFree(match);
    addNames(doc, t, ofClass ? names.ofClass : names.ofHelpers);
  }
  xmlFreeDoc(doc);
  return names;
}

void collectNames(xmlNode* node, std::set<std::string>& names) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    names.insert(reinterpret_cast<const char*>(child->name));
    collectNames(child, names);
  }
}

class SheetOnMachines : public ::testing::TestWithParam<ClassSheet> {};

TEST_P(SheetOnMachines, ShowsWhatTheLibraryWritesAndReadsNothingItNeverWrites) {
  const ClassSheet& c = GetParam();
  std::set<std::string> written;
  std::string rootName;
  int shown = 0;
  for (const char* name : kMachines) {
    SCOPED_TRACE(name);
    FixtureMachine fixture(name);
    const auto owned = hwdesc::testing::describe(fixture.machine(), c.component, c.index);
    xmlDoc* doc = owned.get();
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr) continue;
    rootName = reinterpret_cast<const char*>(root->name);
    collectNames(root, written);
    std::set<std::string> here;
    collectNames(root, here);
    if (here.count(c.item) == 0 && std::string(reinterpret_cast<const char*>(root->name)) != c.item) continue;
    std::string html;
    XSLTTransform(doc, kPages + "/Properties/" + c.sheet, html);
    EXPECT_EQ(html.rfind("<div class=\"report\">", 0), 0u) << html.substr(0, 200);
    EXPECT_EQ(html.find("No information about this component"), std::string::npos) << c.sheet << " on " << name << "\n"
                                                                                  << html.substr(0, 300);
    ++shown;
  }
  EXPECT_GT(shown, 0) << "no fixture machine has this class";

  const SheetNames read = namesReadBy(kPages + "/Properties/" + c.sheet);
  for (const std::string& element : read.ofClass) {
    EXPECT_TRUE(element == rootName || written.count(element) != 0 || kLeftOutByTheLibrary.count(element) != 0)
        << c.sheet << " reads " << element << ", which the library writes for no fixture machine";
  }
  for (const std::string& element : written) {
    // The class root and the count elements only frame the items.
    const bool frame = element == rootName || element.size() > 2 && (element.substr(element.size() - 2) == "NO" ||
                                                                       element.find("NUMBER") != std::string::npos);
    EXPECT_TRUE(frame || read.ofClass.count(element) != 0 || read.ofHelpers.count(element) != 0 ||
                kNotShown.count(element) != 0)
        << "the library writes " << element << ", which " << c.sheet << " never reads";
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, SheetOnMachines, ::testing::ValuesIn(kSheets), [](const auto& info) {
  std::string name = info.param.sheet;
  return name.substr(0, name.find('.')) + "_" + std::to_string(info.param.component);
});

}  // namespace
}  // namespace hvx::desk
