// The page files and style sheets beside the program: every element the program looks up is in
// its page, and every style sheet turns the descriptions it is meant for into HTML.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <arpa/inet.h>
#include <poll.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "desk/pages/fill_in_table.h"
#include "desk/pages/page_host.h"
#include "desk/pages/xslt_transform.h"
#include "fakes.h"

namespace hvx::desk {
namespace {

// Root folder of the page files and style sheets, set at build time; every path below is this plus
// a path relative to it.
const std::string kPages = HVX_PAGES_DIR;

// Keeps, in ascending order, each id in -5..399 that the page table maps to a file, so a page
// added to or removed from the table is picked up here without editing the tests.
std::vector<int32_t> everyPageId() {
  std::vector<int32_t> ids;
  for (int32_t id = -5; id < 400; ++id)
    if (pageFileOf(id)) ids.push_back(id);
  return ids;
}

// For ids in the 200s the answer is always true; otherwise the last two digits decide. For
// example, 109 gives n = 9 and so false, 110 gives true, and 209 gives true because id / 100 == 2.
bool offersTestTab(int32_t id) {
  const int32_t n = id % 100;
  const bool noTest = n == 9 || n == 14 || n == 16 || n == 17 || n == 18 || n == 19;
  return id / 100 == 2 || !noTest;
}

// The ids the program reaches in the page of a page id.
std::vector<std::string> requiredIds(int32_t id) {
  // Every page carries the Print control and the title text and image, whatever its kind.
  std::vector<std::string> ids = {"hdPrint", "tdTitleText", "tdTitleImage"};
  const FillIn fill = fillInOf(id);
  // Page 116 is listed by id because its fill-in kind is none of the three that put content into
  // divContent.
  if (fill.kind == FillInKind::kComponent || fill.kind == FillInKind::kConfigFile ||
      fill.kind == FillInKind::kSnapshot || id == 116)
    ids.push_back("divContent");
  if (id == 1 || id == 2) ids.push_back("imgView");
  // Component pages carry the Properties and General Information tabs; the Test tab is only
  // required where offersTestTab allows it.
  if (isComponentPage(id)) {
    ids.push_back("tdProperties");
    ids.push_back("tdGeneralInfo");
    if (offersTestTab(id)) ids.push_back("tdTest");
  }
  if (id == 108 || id == 208) {
    ids.push_back("LaunchRow");
    ids.push_back("anchLaunchNetTool");
  }
  // A page with a test preparation needs the Run and Select All images, the log and one check box
  // per test the program reads for that kind.
  const TestPageKind kind = testPageKindOf(id);
  if (kind != TestPageKind::kNone) {
    ids.push_back("imgRunTest");
    ids.push_back("imgSelectAllTests");
    ids.push_back("divTestLog");
    for (const std::string& box : TestBoxIDs(kind)) ids.push_back(box);
  }
  if (id == 201) ids.push_back("tdCores");
  if (id >= 203 && id <= 205) ids.push_back("cmbDrive");
  if (id == 208) ids.push_back("cmbNetcard");
  if (id == 213) ids.push_back("cmbCOMPort");
  return ids;
}

TEST(PageFiles, EveryPageHasTheElementsTheProgramUses) {
  const auto ids = everyPageId();
  // 4 + 8 + 19 * 3 = 69 pages in all. Adding or dropping a table entry changes this count, so it
  // must be updated together with the table.
  ASSERT_EQ(ids.size(), 4u + 8u + 19u * 3u);
  for (int32_t id : ids) {
    // Names the page id and file in every failure inside this loop, because a single element check
    // does not say which page it was on.
    SCOPED_TRACE("page " + std::to_string(id) + " " + pageFileOf(id)->file);
    auto page = PageDocument::loadFile(kPages + "/" + pageFileOf(id)->file);
    ASSERT_TRUE(page);
    // A missing element fails on its own line with its id, and the other ids of the same page are
    // still checked.
    for (const std::string& element : requiredIds(id)) EXPECT_TRUE(page->getElementById(element)) << element;
  }
}

// The monitor tester holds each colour for the time the page's run asks (1500 ms) and reads
// no key: the page says so rather than promising a key press that does nothing.
TEST(PageFiles, MonitorPageDescribesTheTimedColours) {
  // Reads the whole file into one string so that plain substring searches can be run on it.
  std::ifstream in(kPages + "/Test/TestMONITOR.htm");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Without this check a missing file would give an empty string, and the "Press a key" check
  // would pass on it for nothing.
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.find("Press a key"), std::string::npos);
  EXPECT_NE(page.find("one colour for 1.5 seconds"), std::string::npos);
}

TEST(PageFiles, TestBoxesAreCheckBoxesNamedAsTheirIds) {
  // Walks 201..219, the test pages, including those whose kind is kNone; for those, TestBoxIDs
  // must give no boxes and the page must not show the Run image.
  for (int32_t id = 201; id <= 219; ++id) {
    const TestPageKind kind = testPageKindOf(id);
    auto page = PageDocument::loadFile(kPages + "/" + pageFileOf(id)->file);
    ASSERT_TRUE(page) << id;
    for (const std::string& box : TestBoxIDs(kind)) {
      SCOPED_TRACE(std::to_string(id) + " " + box);
      Element element = page->getElementById(box);
      EXPECT_EQ(element.tagName(), "input");
      EXPECT_EQ(element.attribute("type"), "checkbox");
      EXPECT_EQ(element.attribute("name"), box);
    }
    // Pages without a preparation offer no Run image the program would not bind.
    if (kind == TestPageKind::kNone) EXPECT_FALSE(page->getElementById("imgRunTest")) << id;
  }
}

TEST(PageFiles, DriveAndNetworkListsAreSelects) {
  // Each of the three drive test pages has to carry its drive list as a select element.
  for (int32_t id : {203, 204, 205})
    EXPECT_EQ(PageDocument::loadFile(kPages + "/" + pageFileOf(id)->file)->getElementById("cmbDrive").tagName(),
              "select");
  EXPECT_EQ(PageDocument::loadFile(kPages + "/Test/TestNETCARD.htm")->getElementById("cmbNetcard").tagName(),
            "select");
}

TEST(PageFiles, SerialPortListComesWithThePageAndNamesPortNumbers) {
  // The fill-in does not fill this list: the page carries it, each value a port number.
  auto page = PageDocument::loadFile(kPages + "/Test/TestSERIAL.htm");
  // The options are read straight from the markup, so the page file alone decides which ports are
  // offered.
  ASSERT_TRUE(page);
  Element ports = page->getElementById("cmbCOMPort");
  ASSERT_EQ(ports.tagName(), "select");
  const auto options = ports.options();
  ASSERT_FALSE(options.empty());
  // The value is a 1-based index and the text matches it: option 0 must be value "1" and text
  // "COM1", option 2 value "3" and "COM3".
  for (size_t i = 0; i < options.size(); ++i) {
    EXPECT_EQ(options[i].value, std::to_string(i + 1));
    EXPECT_EQ(options[i].text, "COM" + std::to_string(i + 1));
  }
}

TEST(PageFiles, ChoosersHoldTheirRadioButtonsInOrder) {
  struct Case {
    const char* file;
    const char* group;
    size_t count;
  };
  // The radios of a group must carry the ids group + index in document order, for example
  // rgHardware0 to rgHardware17. Each group's count is fixed by its case.
  for (const Case& c : {Case{"Properties/Hardware.htm", "rgHardware", 18}, Case{"Properties/ConfigFiles.htm", "rgFiles", 8}}) {
    auto page = PageDocument::loadFile(kPages + "/" + c.file);
    ASSERT_TRUE(page);
    auto radios = page->getElementsByName(c.group);
    ASSERT_EQ(radios.size(), c.count) << c.file;
    for (size_t i = 0; i < radios.size(); ++i) {
      EXPECT_EQ(radios[i].attribute("type"), "radio");
      EXPECT_EQ(radios[i].id(), std::string(c.group) + std::to_string(i));
    }
  }
  // The hardware page lists the components in the order of the View image's table.
  auto hardware = PageDocument::loadFile(kPages + "/Properties/Hardware.htm");
  auto labels = hardware->getElementsByTagName("label");
  // Label positions stand for component indices: index 0 is Processor, 15 is PCI and 17 is IDE,
  // the last of the 18.
  ASSERT_EQ(labels.size(), 18u);
  EXPECT_EQ(labels[0].innerText(), "Processor");
  EXPECT_EQ(labels[15].innerText(), "PCI");
  EXPECT_EQ(labels[17].innerText(), "IDE");
}

TEST(PageFiles, PicturesAndStyleSheetsTheTablesNameExist) {
  // Files that the page and sheet tables never name in an image or styleSheet field, but that
  // pages or the summary rely on, are listed by hand.
  std::set<std::string> files = {"images/PC.png", "images/folder.ico", "images/scsi.png", "images/file.ico",
                                 "images/snapshot.png", "halvex.css", "Properties/snapshot.xsl",
                                 "Properties/FileContent.xsl"};
  for (int32_t id = 0; id < 400; ++id) {
    const FillIn fill = fillInOf(id);
    if (fill.kind == FillInKind::kComponent || fill.kind == FillInKind::kTestPage ||
        fill.kind == FillInKind::kGeneralInfo) {
      files.insert(fill.image.substr(3));   // "../images/x.png" → "images/x.png"
    }
    // Component style sheet names are relative to the Properties folder.
    if (fill.kind == FillInKind::kComponent) files.insert("Properties/" + fill.styleSheet);
  }
  for (const std::string& file : files) EXPECT_TRUE(std::filesystem::is_regular_file(kPages + "/" + file)) << file;
  // Every picture a page refers to is there.
  for (int32_t id : everyPageId()) {
    const std::string path = kPages + "/" + pageFileOf(id)->file;
    auto page = PageDocument::loadFile(path);
    // A src is resolved against the folder of the page that holds it. An img without src gives "",
    // which resolves to the folder itself, a directory, so it fails as well.
    for (Element img : page->getElementsByTagName("img")) {
      const std::string src = img.attribute("src").value_or("");
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(path).parent_path() / src)) << path << " " << src;
    }
  }
}

// Parses a description for a transformation and frees it when leaving scope. An empty string gives
// a null document without calling the parser, and XML_PARSE_NONET keeps the parser itself off the
// network.
struct OwnedDoc {
  xmlDocPtr doc = nullptr;
  explicit OwnedDoc(const std::string& xml)
      : doc(xml.empty() ? nullptr : xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET)) {}
  ~OwnedDoc() { xmlFreeDoc(doc); }
};

// The sheet is named relative to Properties. Whatever XSLTTransform leaves in html is returned,
// and an error it throws passes through to the caller.
std::string transform(const std::string& sheet, const std::string& xml) {
  OwnedDoc doc(xml);
  std::string html;
  XSLTTransform(doc.doc, kPages + "/Properties/" + sheet, html);
  return html;
}

// sheet is a file in Properties, fixture a file under the test fixtures' machine folder, and shows
// the texts that must appear in the result.
struct SheetCase {
  const char* sheet;
  const char* fixture;
  std::vector<std::string> shows;
};

class StyleSheetTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(StyleSheetTest, ShowsTheDescription) {
  const SheetCase& c = GetParam();
  const std::string html = transform(c.sheet, testing::fixture(std::string("machine/") + c.fixture));
  ASSERT_FALSE(html.empty());
  // The sheet's fallback text for an empty description must not appear, so the fixture really
  // reached the templates.
  EXPECT_EQ(html.find("No information about this component"), std::string::npos) << html;
  // Expected texts are compared against the raw HTML. Where the fixture holds markup characters,
  // the expected text is the escaped form, such as "&lt;b&gt;", so description text is output as
  // text and not as markup.
  for (const std::string& text : c.shows) EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
  // The result is a fragment the page host can put into divContent.
  EXPECT_EQ(html.rfind("<div class=\"report\">", 0), 0u) << html.substr(0, 80);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, StyleSheetTest,
    ::testing::Values(
        SheetCase{"cpu.xsl", "0.xml", {"Halvex Test CPU 9000 @ 3.60GHz", "3600 MHz", "Logical processors", "SSSE3",
                                       "Yes (Enabled)"}},
        SheetCase{"memory.xsl", "1.xml", {"16.00 GB", "4.00 GB", "75% used"}},
        SheetCase{"fdd.xsl", "2.xml", {"Stickmaker", "1.4 MB", "A:\\"}},
        SheetCase{"hdd.xsl", "3.xml", {"DW 2000 SSD", "1.82 TB", "Linux native partition", "No Geometry Disk", "C:\\",
                                       "25% used"}},
        SheetCase{"cd_dvd.xsl", "4.xml", {"DVD-RW OX-1", "No disc in the drive."}},
        SheetCase{"videocards.xsl", "5.xml", {"Pixelforge &lt;b&gt;GX&lt;/b&gt; &amp; Co 750", "PCI", "6.1.0"}},
        SheetCase{"netcards.xsl", "6.xml", {"00-15-84-01-02-AB", "192.168.1.20 / 255.255.255.0",
                                            "10.0.0.5 / 255.0.0.0", "192.168.1.254", "Loopback"}},
        SheetCase{"kbd.xsl", "7.xml", {"Typewell USB Keyboard", "00000409", "65001 (UTF-8)"}},
        SheetCase{"mouse.xsl", "8.xml", {"Glide Optical Mouse", "400 ms", "Right"}},
        SheetCase{"monitors.xsl", "9.xml", {"Viewmax 27Q", "2560x1440", "1920x1080", "60 Hz"}},
        SheetCase{"soundcards.xsl", "10.xml", {"Soundwell HD Audio"}},
        SheetCase{"modem.xsl", "11.xml", {"Dialtone 56K", "COM3", "0,1,2", "56000"}},
        SheetCase{"serial.xsl", "12.xml", {"COM1", "serial8250"}},
        SheetCase{"parallel.xsl", "13.xml", {"LPT1"}},
        SheetCase{"computer.xsl", "14.xml", {"Debian GNU/Linux 12 (bookworm)", "benchhost", "3600 MHz", "F12"}},
        SheetCase{"pci.xsl", "15.xml", {"8086", "3E30", "Host bridge"}},
        SheetCase{"usb.xsl", "16.xml", {"USB 3.0 root hub", "Hub"}},
        SheetCase{"systemboard.xsl", "17.xml", {"Real-time clock", "System timer"}},
        SheetCase{"ide.xsl", "18.xml", {"1.1", "SMART commands"}},
        SheetCase{"FileContent.xsl", "19-7.xml", {"/etc/hosts", "localhost &lt;ip6&gt;"}},
        SheetCase{"FileContent.xsl", "19-1.xml", {" This file does not exists! "}}),
    [](const auto& info) {
      // Test names are the sheet name up to its first dot plus the parameter index: "cpu.xsl" at
      // index 0 gives "cpu_0". The index keeps the two FileContent cases apart (FileContent_19 and
      // FileContent_20).
      std::string name = info.param.sheet;
      name = name.substr(0, name.find('.')) + "_" + std::to_string(info.index);
      return name;
    });

TEST(StyleSheets, EveryClassSheetToleratesAnEmptyOrForeignDescription) {
  // Takes every .xsl in Properties, including sheets no table names, so a new sheet is covered
  // without editing this test.
  for (const auto& entry : std::filesystem::directory_iterator(kPages + "/Properties")) {
    if (entry.path().extension() != ".xsl") continue;
    const std::string sheet = entry.path().filename();
    SCOPED_TRACE(sheet);
    // Three inputs: an empty string, which makes a null document; an unknown root element; and a
    // processor description, which is foreign to every sheet except the processor one. Each must
    // give non-empty output without throwing.
    for (const std::string& xml : {std::string(), std::string("<NOTHING/>"), std::string("<PROCESSORS><PROCESSORSNO>1</PROCESSORSNO></PROCESSORS>")}) {
      std::string html;
      EXPECT_NO_THROW(html = transform(sheet, xml));
      EXPECT_FALSE(html.empty());
    }
  }
  // An empty USB list counts as no information, so the sheet shows its fallback message.
  EXPECT_NE(transform("usb.xsl", "<USBDEVICES/>").find("No information about this component"), std::string::npos);
}

TEST(StyleSheets, SummaryReportShowsTheSectionsAskedFor) {
  // complist switches the summary's sections: header and processor are on (1), memory is off (0).
  // The disk total has a leading space, which the sheet must trim to produce "1863 GB".
  std::string xml = "<myroot><ownerinfo><value1>Ann Example</value1></ownerinfo><headercomp><cputype><value1>500</value1>"
                    "</cputype><diskspace><totalspace> 1863</totalspace></diskspace></headercomp><complist><header>1</header>"
                    "<processor>1</processor><memory>0</memory></complist>";
  xml += testing::fixture("machine/0.xml") + testing::fixture("machine/1.xml") + "</myroot>";
  const std::string html = transform("snapshot.xsl", xml);
  EXPECT_NE(html.find("Ann Example"), std::string::npos);
  EXPECT_NE(html.find("Halvex Test CPU 9000"), std::string::npos);
  EXPECT_NE(html.find("1863 GB"), std::string::npos);
  EXPECT_EQ(html.find("Physical memory"), std::string::npos);   // section switched off
}

TEST(StyleSheets, AStyleSheetMayNotWriteFiles) {
  const std::string dir = std::filesystem::temp_directory_path() / "hvx_xslt_write_test";
  std::filesystem::create_directories(dir);
  const std::string target = dir + "/written.html";
  std::filesystem::remove(target);
  const std::string sheet = dir + "/writer.xsl";
  {
    std::ofstream out(sheet);
    // xsl:document in a version 1.1 sheet asks the processor to write a second output file at
    // href. The transformation must throw RuntimeError instead, and the file must not exist
    // afterwards.
    out << "<xsl:stylesheet version='1.1' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:template match='/'><xsl:document href='" << target << "'><p>x</p></xsl:document><div/></xsl:template>"
           "</xsl:stylesheet>";
  }
  OwnedDoc doc("<A/>");
  std::string html;
  EXPECT_THROW(XSLTTransform(doc.doc, sheet, html), RuntimeError);
  EXPECT_FALSE(std::filesystem::exists(target));
  std::filesystem::remove_all(dir);
}

TEST(StyleSheets, AStyleSheetMayNotReachTheNetwork) {
  // A listener on loopback that answers every connection by closing it: a style sheet that
  // fetched a document would show up in the count.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // A zeroed port makes bind pick a free one; getsockname then reads back the port that was
  // actually bound, and that port is used to build the URL.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/d.xml";
  std::atomic<bool> stop{false};
  std::atomic<int> connections{0};
  // Polls with a 20 ms timeout so the loop checks stop at least that often; each accepted
  // connection is counted and closed at once, without sending anything.
  std::thread server([&] {
    while (!stop) {
      pollfd wait{listener, POLLIN, 0};
      if (poll(&wait, 1, 20) > 0) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection >= 0) {
          ++connections;
          close(connection);
        }
      }
    }
  });

  const std::string dir = std::filesystem::temp_directory_path() / "hvx_xslt_net_test";
  std::filesystem::create_directories(dir);
  const std::string sheet = dir + "/fetch.xsl";
  {
    std::ofstream out(sheet);
    out << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:template match='/'><div><xsl:value-of select=\"document('" << url << "')\"/></div></xsl:template>"
           "</xsl:stylesheet>";
  }
  OwnedDoc doc("<A/>");
  std::string html;
  // The test passes whether the transformation throws or completes; only the number of connections
  // counted decides.
  try {
    XSLTTransform(doc.doc, sheet, html);
  } catch (const RuntimeError&) {
    // refusing the whole transformation is as good
  }
  // stop is set only after the transformation has returned, and the join waits for the thread, so
  // the count is final when it is read.
  stop = true;
  server.join();
  close(listener);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(connections.load(), 0) << "the style sheet reached the network";
}

// Sheets include and import only from their own folder: a reach for /etc/passwd (by path,
// by "..", or through a link) or for the network is refused, and nothing is fetched.
TEST(StyleSheets, IncludesAndImportsStayInsideTheSheetsFolder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hvx_xslt_include_test";
  // Clears links and files left by an earlier run, since create_symlink fails when the link
  // already exists.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Pages");
  const auto write = [](const std::filesystem::path& file, const std::string& text) { std::ofstream(file) << text; };
  const std::string head = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>";
  write(dir / "Pages/part.xsl", head + "<xsl:template name='part'><b>part</b></xsl:template></xsl:stylesheet>");
  write(dir / "outside.xsl", head + "<xsl:template name='part'><b>OUTSIDE</b></xsl:template></xsl:stylesheet>");
  // One link leads to a system file and one leads to a sheet outside Pages, so that resolving
  // links, not just checking the href text, is what gets tested.
  std::filesystem::create_symlink("/etc/passwd", dir / "Pages/linked.xsl");
  std::filesystem::create_symlink(dir / "outside.xsl", dir / "Pages/linked-out.xsl");
  // The included sheet defines "part". Content from Pages shows up as <b>part</b>, while a sheet
  // taken from outside would show up as OUTSIDE.
  const auto sheetIncluding = [&](const std::string& how, const std::string& href) {
    return head + "<xsl:" + how + " href='" + href + "'/><xsl:template match='/'><div><xsl:call-template name='part'/>"
                  "</div></xsl:template></xsl:stylesheet>";
  };
  OwnedDoc doc("<A/>");
  std::string html;
  // Baseline first: an include inside the folder works, so the refusals below come from the href
  // and not from the shape of the sheet.
  write(dir / "Pages/main.xsl", sheetIncluding("include", "part.xsl"));
  XSLTTransform(doc.doc, (dir / "Pages/main.xsl").string(), html);
  EXPECT_NE(html.find("<b>part</b>"), std::string::npos) << html;

  // Both include and import are run with all six hrefs, 12 cases in all. The href forms are an
  // absolute path, "..", a file URL, two links, and an HTTP address on loopback.
  for (const std::string how : {"include", "import"}) {
    for (const std::string href : {"/etc/passwd", "../outside.xsl", "file:///etc/passwd", "linked.xsl", "linked-out.xsl",
                                   "http://127.0.0.1:9/part.xsl"}) {
      write(dir / "Pages/main.xsl", sheetIncluding(how, href));
      // Setting html to "kept" before each call shows that a refused sheet leaves the output
      // untouched.
      html = "kept";
      EXPECT_THROW(XSLTTransform(doc.doc, (dir / "Pages/main.xsl").string(), html), RuntimeError) << how << " " << href;
      EXPECT_EQ(html, "kept");
    }
  }
  // A sheet with an entity declaration is refused before anything is expanded.
  write(dir / "Pages/entity.xsl", "<!DOCTYPE x [<!ENTITY e SYSTEM '/etc/passwd'>]>" + head +
                                      "<xsl:template match='/'><div>&e;</div></xsl:template></xsl:stylesheet>");
  // The sheet must be refused by a RuntimeError whose message names the DTD or entities. Applying
  // it at all counts as a failure.
  try {
    XSLTTransform(doc.doc, (dir / "Pages/entity.xsl").string(), html);
    ADD_FAILURE() << "a sheet with an entity was applied";
  } catch (const RuntimeError& error) {
    EXPECT_NE(std::string(error.what()).find("declares a DTD or entities"), std::string::npos) << error.what();
  }
  // document() reads only inside the folder too.
  write(dir / "Pages/reader.xsl", head + "<xsl:template match='/'><div><xsl:value-of select=\"document('/etc/passwd')\"/>"
                                         "<xsl:value-of select=\"document('part.xsl')//b\"/></div></xsl:template></xsl:stylesheet>");
  // Cleared so that leftover "kept" text from the loop cannot mix with this sheet's output.
  html.clear();
  try {
    XSLTTransform(doc.doc, (dir / "Pages/reader.xsl").string(), html);
  } catch (const RuntimeError&) {
  }
  // "root:" marks content of the system file. Both a thrown error and a result without that text
  // pass.
  EXPECT_EQ(html.find("root:"), std::string::npos) << html;
  std::filesystem::remove_all(dir);
}

TEST(StyleSheets, MissingOrBrokenStyleSheetIsAnError) {
  OwnedDoc doc("<A/>");
  std::string html = "kept";
  // An empty sheet path is no error and leaves html untouched, so the "kept" value set before the
  // call survives.
  XSLTTransform(doc.doc, "", html);
  EXPECT_EQ(html, "kept");
  EXPECT_THROW(XSLTTransform(doc.doc, kPages + "/Properties/none.xsl", html), RuntimeError);
  // An HTML page, which is not a style sheet, fails the same way a missing file does.
  EXPECT_THROW(XSLTTransform(doc.doc, kPages + "/Properties/Computer.htm", html), RuntimeError);
}

}  // namespace
}  // namespace hvx::desk
