// Clear Test Log, the four Copy commands, the stand-alone page of Save as and the window
// layout of the snapshot window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "desk/pages/commands/page_commands.h"
#include "desk/pages/snapshot/snapshot_layout.h"
#include "desk/pages/web_engine_setup.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

// Clipboard that keeps its text and the order of its calls. text starts with a sentinel, so a copy
// that never touched it can be told apart from one that set empty text.
class RecordingClipboard : public IClipboard {
 public:
  void clear() override {
    text.reset();
    calls.push_back("clear");
  }
  void setText(const std::string& t) override {
    text = t;
    calls.push_back("set");
  }
  std::optional<std::string> text = std::string("what was there before");
  std::vector<std::string> calls;
};

// A page with a log in divTestLog, a run of spaces and a table, to show how text copies collapse
// white space and separate cells.
const char* kTestPage =
    "<html><head><title>Memory Test</title></head><body><h1>Memory Test</h1><p>Pick   the tests.</p>"
    "<table><tr><td>Flood 0</td><td>Passed</td></tr></table>"
    "<div id='divTestLog'><p>Test started</p><p>Flood 0: <b>Passed</b></p></div></body></html>";
// An information page without a log; its &amp; shows that text copies decode entities and HTML
// copies keep them.
const char* kInfoPage = "<html><head><title>CPU</title></head><body><p>One &amp; two</p></body></html>";

TEST(PageCommands, EachCopyPutsItsTextOnTheClipboard) {
  struct Case {
    const char* page;
    int index;
    std::optional<std::string> clipboard;
    std::vector<std::string> calls;
  } cases[] = {
      {kTestPage, 0, "Memory Test\nPick the tests.\nFlood 0\tPassed\nTest started\nFlood 0: Passed", {"clear", "set"}},
      {kTestPage, 1,
       "<HTML><BODY><h1>Memory Test</h1>\n<p>Pick   the tests.</p>\n<table><tr>\n<td>Flood 0</td>\n<td>Passed</td>\n"
       "</tr></table>\n<div id=\"divTestLog\">\n<p>Test started</p>\n<p>Flood 0: <b>Passed</b></p>\n</div></BODY></HTML>",
       {"clear", "set"}},
      {kTestPage, 2, "Test started\nFlood 0: Passed", {"clear", "set"}},
      {kTestPage, 3, "<p>Test started</p>\n<p>Flood 0: <b>Passed</b></p>", {"clear", "set"}},
      {kInfoPage, 0, "One & two", {"clear", "set"}},
      {kInfoPage, 1, "<HTML><BODY><p>One &amp; two</p></BODY></HTML>", {"clear", "set"}},
      // No test log on the page: the clipboard keeps what it had.
      {kInfoPage, 2, "what was there before", {}},
      {kInfoPage, 3, "what was there before", {}},
      {"<html><body></body></html>", 1, "<HTML><BODY></BODY></HTML>", {"clear", "set"}},
  };
  // Indexes 0 to 3 are page text, page HTML, log text and log HTML. Text forms drop the title,
  // collapse spaces and put a tab between table cells. Page HTML drops the head, writes attributes
  // in double quotes and wraps the body in upper-case HTML and BODY tags.
  for (const Case& c : cases) {
    auto page = PageDocument::fromHtml(c.page);
    RecordingClipboard clipboard;
    CopyPage(page.get(), c.index, clipboard);
    EXPECT_EQ(clipboard.text, c.clipboard) << c.index << " " << c.page;
    EXPECT_EQ(clipboard.calls, c.calls) << c.index << " " << c.page;
  }
  // Copy All (HTML) of an empty body: exactly the 26 characters of the wrapping, nothing added.
  auto empty = PageDocument::fromHtml("<html><body></body></html>");
  RecordingClipboard clipboard;
  CopyPage(empty.get(), 1, clipboard);
  ASSERT_TRUE(clipboard.text);
  // <HTML><BODY> is 12 characters and </BODY></HTML> is 14, so 26 means nothing was added between
  // them.
  EXPECT_EQ(clipboard.text->size(), 26u) << *clipboard.text;
}

TEST(PageCommands, ClearTestLogEmptiesTheLogAndLeavesOtherPagesAlone) {
  auto page = PageDocument::fromHtml(kTestPage);
  ClearTestLog(page.get());
  EXPECT_EQ(page->getElementById("divTestLog").innerHTML(), "");
  RecordingClipboard clipboard;
  CopyPage(page.get(), 3, clipboard);
  // The log is still there, only empty, so copying it sets an empty string instead of keeping the
  // old text.
  EXPECT_EQ(clipboard.text, "");
  auto info = PageDocument::fromHtml(kInfoPage);
  const std::string before = info->html();
  ClearTestLog(info.get());
  // A page without a log is left byte for byte as it was.
  EXPECT_EQ(info->html(), before);
  // Both commands accept a null page.
  ClearTestLog(nullptr);
  CopyPage(nullptr, 0, clipboard);
}

// The 64 lines exactly as they must stand, leading blanks included; lines 1 and 64 carry the
// page's title and body.
const char* kStandAloneLines[] = {
    "<HTML><HEAD><TITLE>@TITLE@</TITLE><link href=\"../Custom/styles.css\" rel=\"stylesheet\" type=\"text/css\"></HEAD>",
    "<SCRIPT language=\"JavaScript\" type=\"text/JavaScript\">",
    "var tdDummy=\"tdDetails\";",
    "function Swap(td) {",
    "var strBG = td.background;",
    "    var i = strBG.lastIndexOf(\"_\");",
    "if (i == -1) {",
    "        i = strBG.lastIndexOf(\".\");",
    "        if (i != -1) {",
    "            td.background = strBG.substr(0,i)+'_f2.gif';",
    "        }",
    "        else {",
    "            td.background = strBG +'_f2.gif';",
    "        }",
    "    }",
    "    else {",
    "        td.background = strBG.substr(0,i)+'_f2.gif';",
    "    }",
    "}",
    "function SwapBack(td) {",
    "    var strBG=td.background;",
    "    var i = strBG.lastIndexOf(\"_\");",
    "    if (td.id!=tdDummy){",
    "        if (i != -1) {",
    "            td.background = strBG.substr(0,i)+'.gif';",
    "        }",
    "        else {",
    "            i = strBG.lastIndexOf(\".\");",
    "            if (i != -1) {",
    "                td.background = strBG.substr(0,i)+'.gif';",
    "            }",
    "            else {",
    "                td.background = strBG +'.gif';",
    "            }",
    "        }",
    "    }",
    "}",
    "function SwapBackC(td) {",
    "    var strBG=td.background;",
    "    var i = strBG.lastIndexOf(\"_\");",
    "        if (i != -1) {",
    "            td.background = strBG.substr(0,i)+'.gif';",
    "        }",
    "        else {",
    "            i = strBG.lastIndexOf(\".\");",
    "            if (i != -1) {",
    "                td.background = strBG.substr(0,i)+'.gif';",
    "            }",
    "            else {",
    "                td.background = strBG +'.gif';",
    "            }",
    "        }",
    "}",
    "function SwitchB(td){",
    "    for (j=0; j < document.all.tblTabs.rows(1).cells.length; j++) {",
    "            if (document.all.tblTabs.rows(1).cells(j).id == tdDummy){",
    "                //alert(document.all.tblTabs.rows(0).cells(j).id);",
    "                SwapBackC(document.all.tblTabs.rows(1).cells(j));",
    "            }",
    "     }",
    "    tdDummy=td.id;",
    "    //alert(tdDummy);",
    "}",
    "</SCRIPT><BODY class=\"cBody\" bgcolor=\"#EFF7FF\" leftmargin=\"4\" topmargin=\"4\" rightmargin=\"4\" "
    "bottommargin=\"4\" marginwidth=\"5\" marginheight=\"5\">@BODY@</BODY></HTML>",
};

// Builds the expected file from the 64 lines: each marker is replaced by the given text and every
// line, the last included, ends in CR LF. 7 and 6 are the lengths of @TITLE@ and @BODY@.
std::string expectedPage(const std::string& title, const std::string& body) {
  std::string out;
  for (std::string line : kStandAloneLines) {
    // Only the first marker on a line is replaced; each marker appears once in the table.
    if (auto at = line.find("@TITLE@"); at != std::string::npos) line.replace(at, 7, title);
    if (auto at = line.find("@BODY@"); at != std::string::npos) line.replace(at, 6, body);
    out += line + "\r\n";
  }
  return out;
}

TEST(StandAlonePage, SixtyFourLinesByteForByte) {
  // Checks the table itself, so a lost or merged line fails here rather than as a long diff.
  ASSERT_EQ(std::size(kStandAloneLines), 64u);
  struct Case {
    std::string title, body;
  } cases[] = {
      {"Computer Information", "<div class=\"page\"><p>x</p></div>"},
      {"A < B & C", "line one\r\nline two"},   // the title goes in unchanged; a body keeps its breaks
      {"", ""},
  };
  // Empty title and body still give all 64 lines, with the markers simply removed.
  for (const Case& c : cases) EXPECT_EQ(StandAlonePage(c.title, c.body), expectedPage(c.title, c.body)) << c.title;
}

TEST(StandAlonePage, TitleAndBodyComeFromTheDocumentAsAscii) {
  auto page = PageDocument::fromHtml(
      "<html><head><title>Report \xC2\xB7 Caf\xC3\xA9</title></head><body><p id='x'>Peer sent: &lt;script&gt;"
      "alert(1)&lt;/script&gt; \xE2\x82\xAC</p></body></html>");
  // Non-ASCII characters come out as decimal character references: the two bytes C3 A9 give
  // &#233;.
  EXPECT_EQ(pageTitle(*page), "Report &#183; Caf&#233;");
  const std::string body = pageBodyHtml(*page);
  // Markup escaped in the source stays escaped in the body.
  EXPECT_EQ(body, "<p id=\"x\">Peer sent: &lt;script&gt;alert(1)&lt;/script&gt; &#8364;</p>");
  // Text a peer or a file put into the page stays text: no markup of its own reaches the file.
  page->getElementById("x").setInnerText("</BODY><script>alert(2)</script>");
  // setInnerText stores the markup as text, so the closing BODY tag and the script come out
  // escaped in the saved file.
  EXPECT_EQ(pageBodyHtml(*page), "<p id=\"x\">&lt;/BODY&gt;&lt;script&gt;alert(2)&lt;/script&gt;</p>");
  // The literal is split so that b is not read as another hex digit of \xFF; the byte, not valid
  // UTF-8, becomes &#65533;, the replacement character.
  EXPECT_EQ(asciiHtml("a\xFF" "b"), "a&#65533;b");
}

TEST(SnapShotLayout, FramesFollowTheWindowAndButtonsStandAroundTheCentre) {
  // Half of 9540 is 4770: Save ends 200 twips before it (895 + 3675 = 4570) and Print starts 200
  // after it (4970), hence the 400 gap checked below.
  const SnapShotLayout normal = snapShotLayout(9540, 7770);
  ASSERT_TRUE(normal.browser);
  // The browser frame is 100 twips narrower and 1200 lower than the window.
  EXPECT_EQ(*normal.browser, (TwipRect{0, 0, 9440, 6570}));
  EXPECT_EQ(normal.imgPrint, (TwipRect{4970, 6795, 3675, 570}));
  EXPECT_EQ(normal.imgSave, (TwipRect{4770 - 3875, 6795, 3675, 570}));
  EXPECT_EQ(normal.imgPrint.left - (normal.imgSave.left + normal.imgSave.width), 400);
  // The save browser keeps a fixed 10 by 10 frame.
  EXPECT_EQ(normal.saveBrowser, (TwipRect{0, 0, 10, 10}));
  // Too low or too narrow: the frames keep their size, the buttons still move.
  const SnapShotLayout low = snapShotLayout(9540, 1100);
  EXPECT_FALSE(low.browser);
  // The buttons stay 975 twips above the bottom edge, as at full size: 7770 - 6795 = 975, and 1100
  // - 975 = 125.
  EXPECT_EQ(low.imgPrint.top, 125);
  EXPECT_FALSE(snapShotLayout(90, 7770).browser);
}

TEST(WebEngineSetup, OneRendererAndNoGpuProcessWithoutAGpu) {
  // With no user flags one renderer is always asked for; without a GPU --disable-gpu is added.
  EXPECT_EQ(webEngineFlags("", true), "--renderer-process-limit=1");
  EXPECT_EQ(webEngineFlags("", false), "--renderer-process-limit=1 --disable-gpu");
  // What the user asked for stays, and is not given twice; a longer switch is another switch.
  EXPECT_EQ(webEngineFlags("--renderer-process-limit=4 --disable-gpu", false), "--renderer-process-limit=4 --disable-gpu");
  // Matching is by the whole switch name: --disable-gpu-compositing does not count as
  // --disable-gpu, so that one is still added.
  EXPECT_EQ(webEngineFlags("--disable-gpu-compositing", false),
            "--disable-gpu-compositing --renderer-process-limit=1 --disable-gpu");
  // The pre-forked helpers go only where there is no sandbox to set up.
  EXPECT_EQ(webEngineFlags("", true, false), "--renderer-process-limit=1 --no-zygote");
  EXPECT_EQ(webEngineFlags("--no-sandbox", true, true), "--no-sandbox --renderer-process-limit=1 --no-zygote");
  testsupport::TempFolder dev;
  EXPECT_FALSE(hasGpuRenderNode(dev.path()));
  testsupport::WriteFile(dev.path() + "/dri/card0", "");
  EXPECT_FALSE(hasGpuRenderNode(dev.path()));
  testsupport::WriteFile(dev.path() + "/dri/renderD128", "");
  // Only a renderD node under dri counts as a render node; a card node alone does not.
  EXPECT_TRUE(hasGpuRenderNode(dev.path()));
}

// A screen reader gets the pages only when the engine's accessibility is switched on before the
// engine starts; the program's set-up does it, and a value the user gave stays as given.
TEST(WebEngineSetup, PagesReachAScreenReaderAndTheUsersOwnSwitchStays) {
  // All four variables are saved and restored, not only the one the cases set, so none keeps a
  // value from this test.
  static const char* const kTouched[] = {"QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "QTWEBENGINE_CHROMIUM_FLAGS",
                                         "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION"};
  struct KeptEnvironment {   // the process's own values again afterwards
    std::vector<std::optional<std::string>> values;
    KeptEnvironment() {
      for (const char* name : kTouched) {
        const char* value = std::getenv(name);
        values.push_back(value ? std::optional<std::string>(value) : std::nullopt);
      }
    }
    // Puts each value back as it was and unsets those that were unset.
    ~KeptEnvironment() {
      for (size_t i = 0; i < values.size(); ++i)
        values[i] ? ::setenv(kTouched[i], values[i]->c_str(), 1) : ::unsetenv(kTouched[i]);
    }
  } kept;
  struct Case {
    const char* user;   // null: the user set nothing
    const char* after;
  } cases[] = {{nullptr, "1"}, {"1", "1"}, {"0", "0"}, {"yes", "yes"}};
  for (const Case& c : cases) {
    // kTouched[0], the accessibility switch, is the only variable the cases vary.
    c.user ? ::setenv(kTouched[0], c.user, 1) : ::unsetenv(kTouched[0]);
    configureWebEngine();
    const char* after = std::getenv(kTouched[0]);
    EXPECT_STREQ(after, c.after) << "set by the user: " << (c.user ? c.user : "nothing");
  }
}

}  // namespace
}  // namespace hvx::desk
