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
    {2, 0, "fdd.xsl", "FDD"},                {3, 0, "hdd.xsl", "LOGICALDRIVES"},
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

// Fields the sheets can show but the library leaves out on Linux, for want of an honest
// source (or, where a remote peer on another system may still send them, kept for it).
const std::set<std::string> kLeftOutByTheLibrary = {
    "TOTALVIRTUAL", "FREEVIRTUAL",                      // no per-process address-space total
    "SMARTVERSION",                                     // no SMART driver version
    "CYLINDERS", "TRACKSPERCYLINDER", "SECTORSPERTRACK",   // disks state no geometry (floppies do)
    "CODEPAGE", "OEMCODEPAGE", "KEYBOARDTYPE", "KEYBOARDSUBTYPE", "FUNCTIONKEYS",   // desktop session settings
    "HAND", "POINTERSPEED", "DOUBLECLICKTIME", "SPEED",  // mouse settings of the desktop session
    "VERTICALFREQUENCY",                                // the current mode belongs to the session
    "IDENTIFIER", "INTERRUPT", "SERIALNUMBER", "DATE", "INFFILE", "PROVIDER",
    "TITLE", "SERIALNO", "LABEL", "DHCP", "GATEWAYLIST", "GATEWAY", "INTERFACE", "HARDWAREADDRESS",
    "PARALLELPORTS", "DEFAULTPRINTER", "CURRENTBUILDNO", "WINVER", "PRODUCTNAME",
};

// Elements the library writes that no page shows: item numbers and the raw feature word.
const std::set<std::string> kNotShown = {"ID", "FEATURESFLAG", "PHYSDRIVENO", "PARTNO"};

// The upper-case element names a sheet's select, test and match expressions name.
std::set<std::string> namesReadBy(const std::string& sheet) {
  std::set<std::string> names;
  xmlDocPtr doc = xmlReadFile(sheet.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return names;
  const std::regex quoted("'[^']*'|\"[^\"]*\"");
  const std::regex name("(^|[^A-Za-z0-9_$-])([A-Z][A-Z0-9_]+)(?![A-Za-z0-9_(-])");
  std::vector<xmlNode*> stack = {xmlDocGetRootElement(doc)};
  while (!stack.empty()) {
    xmlNode* node = stack.back();
    stack.pop_back();
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type == XML_ELEMENT_NODE) stack.push_back(child);
    }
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
  int shown = 0;
  for (const char* name : kMachines) {
    SCOPED_TRACE(name);
    FixtureMachine fixture(name);
    const auto owned = hwdesc::testing::describe(fixture.machine(), c.component, c.index);
    xmlDoc* doc = owned.get();
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr) continue;
    written.insert(reinterpret_cast<const char*>(root->name));
    collectNames(root, written);
    std::set<std::string> here;
    collectNames(root, here);
    if (here.count(c.item) == 0 && std::string(reinterpret_cast<const char*>(root->name)) != c.item) continue;
    std::string html;
    XSLTTransform(doc, kPages + "/Properties/" + c.sheet, html);
    EXPECT_EQ(html.rfind("<div class=\"report\">", 0), 0u) << html.substr(0, 200);
    EXPECT_EQ(html.find("No information about this component"), std::string::npos) << html;
    ++shown;
  }
  EXPECT_GT(shown, 0) << "no fixture machine has this class";

  const std::set<std::string> read = namesReadBy(kPages + "/Properties/" + c.sheet);
  for (const std::string& element : read) {
    EXPECT_TRUE(written.count(element) != 0 || kLeftOutByTheLibrary.count(element) != 0)
        << c.sheet << " reads " << element << ", which the library writes for no fixture machine";
  }
  for (const std::string& element : written) {
    EXPECT_TRUE(read.count(element) != 0 || kNotShown.count(element) != 0)
        << "the library writes " << element << ", which " << c.sheet << " never reads";
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, SheetOnMachines, ::testing::ValuesIn(kSheets), [](const auto& info) {
  std::string name = info.param.sheet;
  return name.substr(0, name.find('.')) + "_" + std::to_string(info.param.component);
});

}  // namespace
}  // namespace hvx::desk
