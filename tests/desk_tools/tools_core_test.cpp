// The system tools without windows: stored summary-report fields, clean-up lists and their
// parser, the tips reader, the desktop's file types and the temporary-files search.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "cleanup/cleanup_list_parser.h"
#include "cleanup/cleanup_lists.h"
#include "cleanup/library_lists.h"
#include "desk/tools/cleanup_folders.h"
#include "desk/tools/file_types.h"
#include "desk/tools/temp_file_search.h"
#include "desk/tools/tip_file.h"
#include "platform/item_list.h"
#include "platform/own_file.h"
#include "runtime/random.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

using hvx::cleanup::ProgramsListXml;
using hvx::cleanup::ShortcutsListXml;
using hvx::cleanup::CCleanUPToolsXMLParse;
using hvx::cleanup::ICleanupLibrary;
using hvx::cleanup::kCleanupListCapacity;
using hvx::cleanup::kCleanupListCutLine;
using hvx::cleanup::ListInstalledPrograms;
using hvx::cleanup::ShortcutDisplayName;
using hvx::cleanup::ShortcutFolder;
using hvx::cleanup::storeAlignedLists;
using hvx::cleanup::removeEntry;

namespace fs = std::filesystem;
using hvx::testsupport::ScopedEnv;
using hvx::testsupport::TempFolder;
using hvx::testsupport::WriteFile;

namespace hvx::desk {
namespace {

// Tests the non-window parts of the system tools on fixture files, temporary folders and fake
// libraries. Cleanup lists travel as NUL-separated item lists closed by an empty item: the library
// fills caller buffers, ListInstalledPrograms and ListInvalidShortcuts grow those buffers from the
// lengths it reports, storeAlignedLists cuts parallel lists to the same whole item, and the XML
// writer and parser carry them across. The tip reader draws with the runtime random generator, so
// tests reseed with randomize before each sequence of draws. The temporary-files tests build a
// tree and hand TempFileSearch a fake system root whose mount table marks one subfolder as a
// pseudo file system.
std::string fixture(const std::string& name) {
  return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/desk_tools/" + name;
}
// Lets tests write NUL-separated lists with '|': a literal with embedded NULs would be cut at the
// first one when made into a std::string from a const char*.
std::string nul(const std::string& text) {   // "a|b||" -> "a\0b\0\0"
  std::string out = text;
  for (char& c : out)
    if (c == '|') c = '\0';
  return out;
}

TEST(CleanupLists, ItemsAndShortcutNames) {
  // splitItemList stops at the first empty item, so "C" after the double NUL is never reached, and
  // a list that starts with a NUL is empty.
  EXPECT_EQ(platform::splitItemList(nul("A||C||")), (std::vector<std::string>{"A"})) << "an empty item ends the list";
  EXPECT_TRUE(platform::splitItemList(nul("|A|")).empty());
  // itemAt counts from 1; index 0 and an index past the last item both give an empty string.
  EXPECT_EQ(platform::itemAt(nul("A|B||"), 2), "B");
  EXPECT_EQ(platform::itemAt(nul("A|B||"), 3), "");
  EXPECT_EQ(platform::itemAt(nul("A|B||"), 0), "");
  const std::string p = "/home/ann/.local/share/applications/kde/Old Tool.desktop";
  EXPECT_EQ(ShortcutDisplayName(p), "Old Tool");
  // ShortcutFolder keeps the path from the applications folder on when it holds one, else the
  // whole parent folder with its slash; ShortcutDisplayName drops the folder and the extension,
  // and a dot in a folder name is not taken for one.
  EXPECT_EQ(ShortcutFolder(p), "applications/kde/");
  EXPECT_EQ(ShortcutFolder("/opt/links/Old Tool.desktop"), "/opt/links/");
  EXPECT_EQ(ShortcutDisplayName("/opt/v1.2/tool"), "tool");
}

TEST(CleanupLists, LongListsAreCutAtTheSameWholeItem) {
  // Names of a kilobyte each, more of them than the capacity holds.
  std::vector<std::string> names, keys;
  // Each name is about a kilobyte, so capacity/1000 + 100 names overrun the capacity by roughly a
  // hundred of them.
  for (size_t i = 0; i < kCleanupListCapacity / 1000 + 100; ++i) {
    names.push_back("program number " + std::to_string(i) + " " + std::string(1000, 'n'));
    keys.push_back("k" + std::to_string(i));
  }
  // storeAlignedLists cuts every list after the same count of whole items, so names and keys still
  // pair up after the cut.
  const auto stored = storeAlignedLists({platform::joinItemList(names), platform::joinItemList(keys)});
  ASSERT_LE(stored[0].size(), kCleanupListCapacity);
  const auto cutNames = platform::splitItemList(stored[0]);
  const auto cutKeys = platform::splitItemList(stored[1]);
  ASSERT_EQ(cutNames.size(), cutKeys.size());
  ASSERT_LT(cutNames.size(), names.size());
  EXPECT_EQ(cutNames.back(), names[cutNames.size() - 1]) << "the last item is whole";
  // A cut list ends in two NULs: the one after its last item and the empty item that closes the
  // list.
  EXPECT_EQ(stored[0].substr(stored[0].size() - 2), std::string(2, '\0')) << "a cut list is closed";
  // removeEntry drops the entry at 1-based index 2 from every list, here "B" and "2".
  const auto removed = removeEntry({nul("A|B|C||"), nul("1|2|3||")}, 2);
  EXPECT_EQ(removed[0], nul("A|C||"));
  EXPECT_EQ(removed[1], nul("1|3||"));
}

// The library's side of the lengths: a call whose buffers cannot hold even one whole item of
// every list writes nothing and gives back the lengths the whole lists need; otherwise every list
// is written cut to the same count of whole items that fit.
class SizedProgramsLibrary final : public ICleanupLibrary {
 public:
  // The items the fake hands out: names, keys and commands for programs, paths and targets for
  // shortcuts.
  std::vector<std::string> names, keys, commands, paths, targets;
  // The buffer lengths each call was made with, one vector per call in call order, for checking
  // the two-step fetch.
  std::vector<std::vector<int32_t>> calls;

  // Records the three lengths asked with, then fills the buffers from the program lists.
  int32_t GetAddRemovePrograms(char* n, int32_t* nl, char* k, int32_t* kl, char* u, int32_t* ul) override {
    calls.push_back({*nl, *kl, *ul});
    return deliver({{n, nl}, {k, kl}, {u, ul}}, {&names, &keys, &commands});
  }
  int32_t GetInvalidStartMenuShortcuts(char* p, int32_t* pl, char* t, int32_t* tl) override {
    calls.push_back({*pl, *tl});
    return deliver({{p, pl}, {t, tl}}, {&paths, &targets});
  }
  int32_t DeleteInvalidARP(const std::string&, int32_t) override { return 0; }
  int32_t DeleteInvalidShortcut(const std::string&) override { return 0; }

 private:
  // count is the fewest whole items any buffer can hold. If that is 0 while the first list has
  // items, nothing is written, each length is set to what its whole list needs and 0 is returned;
  // so lengths of 1 report full sizes. Otherwise each buffer gets its first count items, its
  // length is set to the bytes written and 1 is returned.
  static int32_t deliver(const std::vector<std::pair<char*, int32_t*>>& out,
                         const std::vector<const std::vector<std::string>*>& items) {
    size_t count = SIZE_MAX;
    for (size_t i = 0; i < out.size(); ++i)
      count = std::min(count, platform::itemsThatFit(*items[i], static_cast<size_t>(*out[i].second)));
    // With an empty first list count is also 0, but the call goes on to write the zero-item lists
    // and returns 1.
    if (count == 0 && !items[0]->empty()) {
      for (size_t i = 0; i < out.size(); ++i)
        *out[i].second = static_cast<int32_t>(platform::joinItemList(*items[i]).size());
      return 0;
    }
    for (size_t i = 0; i < out.size(); ++i) {
      const std::string list = platform::joinFirstItems(*items[i], count);
      std::memcpy(out[i].first, list.data(), list.size());
      *out[i].second = static_cast<int32_t>(list.size());
    }
    return 1;
  }
};

// Fifteen hundred programs, every list past 32,000 bytes: asked with lengths of 1, then once
// more with buffers of the lengths reported plus 100, and all of them come.
TEST(InstalledProgramLists, ComeWholeInBuffersOfTheLengthsReported) {
  SizedProgramsLibrary library;
  for (int i = 0; i < 1500; ++i) {
    library.names.push_back("desktop-package-" + std::to_string(i) + " 2:1.24.0-3+deb12u1");
    library.keys.push_back("desktop-package-" + std::to_string(i) + ":amd64");
    library.commands.push_back("apt-get remove desktop-package-" + std::to_string(i) + ":amd64");
  }
  // ListInstalledPrograms asks first with lengths of 1, gets the full lengths back, then asks
  // again with each buffer 100 bytes longer, and that second call brings every item.
  const auto lists = ListInstalledPrograms(library);
  ASSERT_TRUE(lists.has_value());
  EXPECT_EQ(lists->names, platform::joinItemList(library.names));
  EXPECT_EQ(lists->keys, platform::joinItemList(library.keys));
  EXPECT_EQ(lists->uninstall, platform::joinItemList(library.commands));
  ASSERT_EQ(library.calls.size(), 2u);
  EXPECT_EQ(library.calls[0], (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(library.calls[1], (std::vector<int32_t>{static_cast<int32_t>(lists->names.size()) + 100,
                                                    static_cast<int32_t>(lists->keys.size()) + 100,
                                                    static_cast<int32_t>(lists->uninstall.size()) + 100}));

  // Nothing listed by either call: no lists.
  SizedProgramsLibrary refusing;
  // One key twice the capacity long keeps any buffer the caller offers from holding a whole item,
  // and then no lists come back.
  refusing.names = {"x"};
  refusing.keys = {std::string(2 * kCleanupListCapacity, 'k')};
  refusing.commands = {"c"};
  EXPECT_FALSE(ListInstalledPrograms(refusing).has_value());
}

// Fifteen hundred invalid shortcuts, both lists past 32,000 bytes: fetched the same way, and all
// of them come.
TEST(InvalidShortcutLists, ComeWholeInBuffersOfTheLengthsReported) {
  SizedProgramsLibrary library;
  for (int i = 0; i < 1500; ++i) {
    library.paths.push_back("/home/user/.local/share/applications/gone-program-" + std::to_string(i) + ".desktop");
    library.targets.push_back("/opt/gone-program-" + std::to_string(i) + "/bin/start");
  }
  // Shortcuts are fetched the same way: lengths of 1 first, then buffers from the reported
  // lengths.
  const auto lists = hvx::cleanup::ListInvalidShortcuts(library);
  ASSERT_TRUE(lists.has_value());
  EXPECT_EQ(platform::splitItemList(lists->paths).size(), library.paths.size());
  // EXPECT_TRUE on == keeps a failure from printing the two long lists.
  EXPECT_TRUE(lists->paths == platform::joinItemList(library.paths)) << "every path, in order";
  EXPECT_TRUE(lists->targets == platform::joinItemList(library.targets)) << "every target, in order";
  ASSERT_EQ(library.calls.size(), 2u);
  EXPECT_EQ(library.calls[0], (std::vector<int32_t>{1, 1}));
}

// A library that writes its lists whatever length it is told, within the 32,000 bytes its callers
// have always given it, writes into the buffers (the sanitizer sees any byte past them).
TEST(InstalledProgramLists, ALibraryThatOverlooksTheLengthsStillWritesInsideTheBuffers) {
  // Ignores every length and copies the same 13 bytes into each buffer: "alpha", NUL, "beta", two
  // NULs and the literal's terminator.
  struct Careless final : ICleanupLibrary {
    int32_t GetAddRemovePrograms(char* n, int32_t*, char* k, int32_t*, char* u, int32_t*) override {
      for (char* buffer : {n, k, u}) std::memcpy(buffer, "alpha\0beta\0\0", 13);
      return 1;
    }
    int32_t GetInvalidStartMenuShortcuts(char*, int32_t*, char*, int32_t*) override { return 0; }
    int32_t DeleteInvalidARP(const std::string&, int32_t) override { return 0; }
    int32_t DeleteInvalidShortcut(const std::string&) override { return 0; }
  } careless;
  // It returns 1 on the first call, so the lists come from that call alone, read as items up to
  // the empty one.
  const auto lists = ListInstalledPrograms(careless);
  ASSERT_TRUE(lists.has_value());
  EXPECT_EQ(lists->keys, platform::joinItemList({"alpha", "beta"}));
}

// Lists past the capacity (only a broken source makes them) are cut at the same whole item, and
// the names end with the line that says so, which names nothing to remove.
TEST(InstalledProgramLists, ListsPastTheCapacityEndWithTheLineThatSaysSo) {
  SizedProgramsLibrary library;
  // As in the cut test above, about a hundred kilobyte-long names more than the capacity holds.
  for (size_t i = 0; i < kCleanupListCapacity / 1000 + 100; ++i) {
    library.names.push_back("p" + std::to_string(i) + " " + std::string(1000, 'v'));
    library.keys.push_back("p" + std::to_string(i));
    library.commands.push_back("apt-get remove p" + std::to_string(i));
  }
  const auto lists = ListInstalledPrograms(library);
  ASSERT_TRUE(lists.has_value());
  // When more comes than fits, the names list gets kCleanupListCutLine as one extra item with no
  // key or command, so names has one item more than keys and uninstall.
  const auto names = platform::splitItemList(lists->names);
  const auto keys = platform::splitItemList(lists->keys);
  ASSERT_GT(names.size(), 1000u);
  ASSERT_LT(names.size(), library.names.size());
  EXPECT_EQ(names.back(), kCleanupListCutLine);
  EXPECT_EQ(keys.size(), names.size() - 1);
  EXPECT_EQ(platform::splitItemList(lists->uninstall).size(), keys.size());
  EXPECT_EQ(names[names.size() - 2], library.names[keys.size() - 1]) << "the last program kept is whole";
  // The lists already fit, so storing them again changes nothing and the cut line stays.
  const auto stored = storeAlignedLists({lists->names, lists->keys, lists->uninstall});
  EXPECT_EQ(stored[0], lists->names) << "the window keeps the line";
}

// The tested computer writes its lists with the writer; the parser here must read back the
// same items, markup characters in names and paths included.
TEST(CleanupListParser, ReadsBackWhatTheWriterWrote) {
  using platform::joinItemList;
  // The names hold '&', '<' and '>', which the writer must escape for the parser to give them back
  // unchanged.
  const std::vector<std::string> names = {"A & B <beta>", "Two"}, uninstall = {"apt remove a", "apt remove two"},
                                 keys = {"a", "two"};
  CCleanUPToolsXMLParse parser;
  // With only one key the parsed program lists hold just the first entry.
  parser.XMLstr(ProgramsListXml(joinItemList(names), joinItemList(uninstall), joinItemList({"a"})));
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), joinItemList({names[0]})) << "cut to the shortest list";
  parser.XMLstr(ProgramsListXml(joinItemList(names), joinItemList(uninstall), joinItemList(keys)));
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), joinItemList(names));
  EXPECT_EQ(parser.strPath(), joinItemList(uninstall));
  EXPECT_EQ(parser.strRegID(), joinItemList(keys));
  const std::vector<std::string> paths = {"/home/u/.local/share/applications/x&y.desktop"}, targets = {"/opt/<gone>"};
  parser.SmXMLstr(ShortcutsListXml(joinItemList(paths), joinItemList(targets)));
  parser.SMParseXML();
  EXPECT_EQ(parser.strSmName(), joinItemList(paths));
  EXPECT_EQ(parser.strSmTarget(), joinItemList(targets));
  // Two empty lists give a root element with no entries.
  EXPECT_EQ(ShortcutsListXml(joinItemList({}), joinItemList({})), "<SHORTCUTS></SHORTCUTS>");
}

TEST(CleanupListParser, EntriesGiveOneItemToEachList) {
  CCleanUPToolsXMLParse parser;
  // The second entry has its children out of order, an unknown OTHER child and a second TITLE: the
  // later TITLE wins, giving "B2", and OTHER is ignored.
  parser.XMLstr("<LIST><P><TITLE>A</TITLE><ADDRESS>U1</ADDRESS><REGKEY>K1</REGKEY></P>\n"
                "<P><REGKEY>K2</REGKEY><TITLE>B</TITLE><OTHER>x</OTHER><ADDRESS>U2</ADDRESS><TITLE>B2</TITLE></P></LIST>");
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), nul("A|B2||"));
  EXPECT_EQ(parser.strPath(), nul("U1|U2||"));
  EXPECT_EQ(parser.strRegID(), nul("K1|K2||"));
  // A missing child is empty, never the entry before's value.
  parser.XMLstr("<L><P><TITLE>C</TITLE><ADDRESS>U3</ADDRESS></P></L>");
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), nul("C||"));
  // C's key is empty, and an empty item closes a list, so the key list is only its two closing
  // NULs.
  EXPECT_EQ(parser.strRegID(), nul("||")) << "the empty key ends that list";
  // A shortcut parse leaves the program lists alone, and an empty root gives single NULs.
  parser.SmXMLstr("<S><E><NAME>/a/b.desktop</NAME><TARGET>gone</TARGET></E></S>");
  parser.SMParseXML();
  EXPECT_EQ(parser.strSmName(), nul("/a/b.desktop||"));
  EXPECT_EQ(parser.strSmTarget(), nul("gone||"));
  EXPECT_EQ(parser.strName(), nul("C||"));
  // A root with no entries gives a single NUL, not the two of a closed list.
  parser.XMLstr("<L/>");
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), std::string(1, '\0'));
  parser.XMLstr("<L><P><TITLE>unclosed");
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), std::string(1, '\0')) << "text that is not XML lists nothing";
  // A DOCTYPE declaring an entity makes the parse list nothing rather than expand "&e;".
  parser.XMLstr("<!DOCTYPE L [<!ENTITY e 'x'>]><L><P><TITLE>&e;</TITLE></P></L>");
  parser.ARParseXML();
  EXPECT_EQ(parser.strName(), std::string(1, '\0')) << "declared entities are refused";
}

TEST(TipFile, FixedSeedDrawsAndContentLines) {
  CTipFile reader(false);
  std::string error;
  ASSERT_TRUE(reader.SetFileName(fixture("tips.txt"), error)) << error;
  // The fixture declares three tips.
  EXPECT_EQ(reader.count(), 3);
  randomize(7);
  std::vector<std::string> titles;
  for (int i = 0; i < 6; ++i) {
    const auto tip = reader.GetTip(error);
    ASSERT_NE(tip, nullptr) << error;
    titles.push_back(tip->Title());
  }
  // The same seed draws the same tips; each draw is int(rnd() * 3).
  randomize(7);
  for (int i = 0; i < 6; ++i) {
    // Replays the generator: reseeded with 7, each rnd() times 3, cut to an integer, is the index
    // of the tip drawn; an rnd() of 0.7 gives 2, the third tip.
    const int index = static_cast<int>(static_cast<double>(rnd()) * 3);
    // Titles keep the file's CR LF line ends, one per line, and the two-line title keeps its inner
    // break.
    const char* expected[] = {"Save & print\r\n", "Two-line\r\ntitle\r\n", "Third\r\n"};
    EXPECT_EQ(titles[static_cast<size_t>(i)], expected[index]);
  }
  // Blanks trimmed, tabs kept.
  randomize(1);
  // Up to 50 draws under seed 1; the first draw of the first tip checks its text and ends the
  // test.
  for (int i = 0; i < 50; ++i) {
    const auto tip = reader.GetTip(error);
    if (tip->Title() == "Save & print\r\n") {
      EXPECT_EQ(tip->Text(), "Every page can be saved as HTML.\r\n\tTabs are kept.\r\n");
      return;
    }
  }
  ADD_FAILURE() << "the first tip was never drawn";
}

TEST(TipFile, CountsAndFailures) {
  std::string error;
  CTipFile negative(false);
  ASSERT_TRUE(negative.SetFileName(fixture("negative.txt"), error));
  EXPECT_EQ(negative.count(), 0) << "a negative count is 0";
  EXPECT_EQ(negative.GetTip(error)->Title(), "First\r\n") << "with a count of 0 every draw gives the first tip";

  CTipFile beyond(false);
  // The file declares two tips but holds one, so a draw of index 1 returns an empty tip rather
  // than null.
  ASSERT_TRUE(beyond.SetFileName(fixture("one_tip.txt"), error));   // count 2, one tip, CR LF lines
  randomize(3);
  bool sawEmpty = false, sawOnly = false;
  // Forty draws under seed 3 must show both the empty tip and the one real tip.
  for (int i = 0; i < 40; ++i) {
    const auto tip = beyond.GetTip(error);
    ASSERT_NE(tip, nullptr);
    if (tip->Title().empty()) {
      sawEmpty = true;
    } else {
      sawOnly = true;
      EXPECT_EQ(tip->Text(), "One tip\r\n");
    }
  }
  EXPECT_TRUE(sawEmpty && sawOnly) << "a draw beyond the last tip gives an empty tip";

  CTipFile cut(false);
  ASSERT_TRUE(cut.SetFileName(fixture("cut_tip.txt"), error));
  randomize(1);
  // The file opens, but drawing fails: GetTip returns null and fills error.
  EXPECT_EQ(cut.GetTip(error), nullptr);
  EXPECT_FALSE(error.empty());
  CTipFile bad(false);
  // A count that is not a number fails SetFileName, as does a missing file.
  EXPECT_FALSE(bad.SetFileName(fixture("not_a_number.txt"), error));
  EXPECT_FALSE(bad.SetFileName(fixture("missing.txt"), error));
}

// The shipped tips file: its count is its number of tips, and every tip reads whole.
TEST(TipFile, ShippedTipsAreAllReadable) {
  // The shipped tips file lies two folders above the fixture root; each line holding a TIPTITLE
  // start counts one tip.
  const std::string path = std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../data/tips.txt";
  std::ifstream in(path);
  std::string line;
  int starts = 0;
  while (std::getline(in, line)) starts += line.find("<TIPTITLE>") != std::string::npos ? 1 : 0;
  CTipFile reader(false);
  std::string error;
  ASSERT_TRUE(reader.SetFileName(path, error)) << error;
  EXPECT_EQ(reader.count(), starts);
  randomize(11);
  std::set<std::string> titles;
  // With seed 11, 400 draws must reach every title, and every tip must have a title and text, so a
  // count above the real tips shows up as empty tips.
  for (int i = 0; i < 400; ++i) {
    const auto tip = reader.GetTip(error);
    ASSERT_NE(tip, nullptr) << error;
    EXPECT_FALSE(tip->Title().empty());
    EXPECT_FALSE(tip->Text().empty());
    titles.insert(tip->Title());
  }
  EXPECT_EQ(static_cast<int>(titles.size()), starts);
}

TEST(FileTypes, ExtensionsFromGlobsWithDefaultApplications) {
  const std::string root = fixture("mime");
  // XDG variables point at the fixture's share and config folders and at a missing folder for the
  // system lists, so only the fixture's globs and default applications are read.
  const ScopedEnv dataHome("XDG_DATA_HOME", (root + "/share").c_str());
  const ScopedEnv dataDirs("XDG_DATA_DIRS", (root + "/none").c_str());
  const ScopedEnv configHome("XDG_CONFIG_HOME", (root + "/config").c_str());
  const ScopedEnv configDirs("XDG_CONFIG_DIRS", (root + "/none").c_str());
  const FileTypeRegistry types = desktopFileTypes();
  std::vector<std::string> rows;
  std::string name, value;
  int32_t index = 0;
  // EnumFileExtension returns 0 while index names an extension and kEnumNoMoreItems one past the
  // last; the loop stops at the first nonzero result.
  for (; types.EnumFileExtension(index, name, value) == 0; ++index) rows.push_back(name + " " + value);
  EXPECT_EQ(types.EnumFileExtension(index, name, value), kEnumNoMoreItems);
  // Extensions keep their leading dot here, one listed with a default application shows it in
  // parentheses, and ".C" and ".c" are separate rows.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      ".odt application/vnd.oasis.opendocument.text",
                      ".tar.gz application/x-compressed-tar",
                      ".txt text/plain (org.halvex.Editor.desktop)",
                      ".png image/png (org.halvex.Viewer.desktop)",
                      ".C text/x-c++src",
                      ".c text/x-csrc (org.halvex.Ide.desktop)",
                  }));
}

TEST(Environment, EntriesInStoredOrderSplitAtTheFirstEquals) {
  char a[] = "B=2", b[] = "A=x=y", c[] = "=C:=C:\\", d[] = "EMPTY=";
  char* env[] = {a, b, c, d, nullptr};
  using P = std::pair<std::string, std::string>;
  // The name ends at the first '=': an entry starting with '=' has an empty name and keeps the
  // rest as its value, and "EMPTY=" has an empty value.
  EXPECT_EQ(environmentEntries(env), (std::vector<P>{{"B", "2"}, {"A", "x=y"}, {"", "C:=C:\\"}, {"EMPTY", ""}}));
}

// A tree with temporary files, a directory link loop, an unreadable folder, a read-only file,
// a folder standing for a pseudo file system and (as root) another user's file.
class TempFiles : public ::testing::Test {
 protected:
  // Builds the tree: matching and non-matching names, an upper-case twin, a file named only
  // ".tmp", nested folders, an empty file for the size search, a read-only file, a folder link
  // back to the root, a file link to a.tmp and a folder with mode 0.
  void SetUp() override {
    const std::string t = tree();
    for (const char* f : {"a.tmp", "A.TMP", ".tmp", "b.bak", "keep.txt", "sub/c.tmp", "sub/deeper/d.tmp",
                          "locked/hidden.tmp", "proc/self.tmp"})
      WriteFile(t + "/" + f, "x");
    WriteFile(t + "/empty.dat", "");
    WriteFile(t + "/readonly.tmp", "x");
    ::chmod((t + "/readonly.tmp").c_str(), 0444);
    fs::create_directory_symlink(t, t + "/sub/loop");
    fs::create_symlink(t + "/a.tmp", t + "/link.tmp");
    ::chmod((t + "/locked").c_str(), 0);
    // The fake mount table marks the tree's proc folder as a proc file system, so the search must
    // skip it though it is an ordinary folder here.
    WriteFile(mounts_.path() + "/proc/self/mounts", "/dev/sda1 / ext4 rw 0 0\nproc " + t + "/proc proc rw 0 0\n");
  }
  // Gives the locked folder its permissions back so its contents can be removed with the temporary
  // folder.
  void TearDown() override { ::chmod((tree() + "/locked").c_str(), 0700); }
  std::string tree() const { return folder_.path() + "/walk"; }
  // Runs one search under the fake root, records each folder it reports in folders_, and returns
  // the found paths relative to the tree in the order found.
  std::vector<std::string> find(TempSearchSettings settings) {
    std::vector<FoundFile> found;
    folders_.clear();
    TempFileSearch(platform::SysRoot(mounts_.path())).run(settings, found, [this](const std::string& f) { folders_.push_back(f); });
    std::vector<std::string> out;
    for (const FoundFile& f : found) out.push_back(fs::relative(f.path, tree()).string());
    return out;
  }

  TempFolder folder_{"hvx-temp-walk"};
  TempFolder mounts_{"hvx-temp-mounts"};
  std::vector<std::string> folders_;
};

TEST_F(TempFiles, WalkFindsByNameOrSizeAndNeverFollowsLinks) {
  TempSearchSettings s{tree(), "*.tmp", true, false, false};
  const bool root = ::geteuid() == 0;
  // Files of a folder come before those of its subfolders, and subfolders follow in name order.
  std::vector<std::string> expected = {".tmp", "a.tmp", "readonly.tmp"};
  if (root) expected.push_back("locked/hidden.tmp");   // root reads the locked folder
  expected.insert(expected.end(), {"sub/c.tmp", "sub/deeper/d.tmp"});
  // Matching is case-sensitive, so "A.TMP" is left out.
  EXPECT_EQ(find(s), expected) << "A.TMP differs in case; link.tmp is a link; proc is a pseudo file system";
  // The folder link sub/loop is never entered, so no reported folder path contains "/loop".
  for (const std::string& f : folders_) EXPECT_EQ(f.find("/loop"), std::string::npos) << f;
  // "(size = 0)" selects empty files in place of a name pattern.
  s.lookFor = "(size = 0)";
  EXPECT_EQ(find(s), (std::vector<std::string>{"empty.dat"}));
  s.lookFor = "*.TMP";
  EXPECT_TRUE(find(s).empty());
  // Even with no match, the walk still reports every folder it passes.
  EXPECT_GE(folders_.size(), 4u) << "a typed pattern still walks every folder";
  s = {tree(), "*.bak", false, false, false};
  EXPECT_EQ(find(s), (std::vector<std::string>{"b.bak"}));
  // A search started inside the pseudo file system finds nothing.
  s = {tree() + "/proc", "*.tmp", true, false, false};
  EXPECT_TRUE(find(s).empty()) << "nothing is searched inside a pseudo file system";
}

TEST_F(TempFiles, StopEndsTheWalkAtItsNextCheck) {
  std::vector<FoundFile> found;
  int asked = 0;
  TempFileSearch(platform::SysRoot(mounts_.path()))
      .run({tree(), "*.tmp", true, false, false}, found, {}, [&asked] { return ++asked > 2; });
  EXPECT_LE(found.size(), 2u);
}

TEST_F(TempFiles, DeletionIsNotForcedAndOnlyOfTheUsersOwnFiles) {
  using R = platform::OwnFileRefusal;
  // deleteOwnFile never forces: a read-only file, a link, a folder or a missing path each give
  // their own refusal and leave the file system as it was; the link's target stays too.
  EXPECT_EQ(platform::deleteOwnFile(tree() + "/readonly.tmp"), R::kReadOnly);
  EXPECT_TRUE(fs::exists(tree() + "/readonly.tmp"));
  EXPECT_EQ(platform::deleteOwnFile(tree() + "/link.tmp"), R::kNotRegular);
  EXPECT_TRUE(fs::exists(tree() + "/a.tmp"));
  EXPECT_EQ(platform::deleteOwnFile(tree() + "/sub"), R::kNotRegular);
  EXPECT_EQ(platform::deleteOwnFile(tree() + "/nothing.tmp"), R::kMissing);
  // A file replaced since it was found is not the one the user chose. The old file is moved
  // aside, not removed, so its inode stays taken and the new file cannot get it back.
  struct stat before {};
  ASSERT_EQ(::lstat((tree() + "/b.bak").c_str(), &before), 0);
  fs::rename(tree() + "/b.bak", folder_.path() + "/b.bak.found");
  WriteFile(tree() + "/b.bak", "y");
  // The check carries the device and inode recorded when the file was found; a file at that path
  // with other numbers is refused as changed and left alone.
  platform::OwnFileCheck check;
  check.device = before.st_dev;
  check.inode = before.st_ino;
  EXPECT_EQ(platform::deleteOwnFile(tree() + "/b.bak", check), R::kChanged);
  EXPECT_EQ(hvx::testsupport::ReadFile(tree() + "/b.bak"), "y");
  // kNone means the file was deleted.
  EXPECT_EQ(platform::deleteOwnFile(tree() + "/a.tmp"), R::kNone);
  EXPECT_FALSE(fs::exists(tree() + "/a.tmp"));
}

TEST_F(TempFiles, AnotherUsersFileIsFoundButNeverDeleted) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const std::string other = tree() + "/other.tmp";
  WriteFile(other, "x");
  // Giving the file to another account needs root, which the skip above ensures.
  ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
  EXPECT_EQ(platform::deleteOwnFile(other), platform::OwnFileRefusal::kNotOwned);
  EXPECT_TRUE(fs::exists(other));
  TempSearchSettings s{tree(), "*.tmp", false, true, false};   // "Search System Files" leaves it out
  const auto found = find(s);
  EXPECT_EQ(std::count(found.begin(), found.end(), "other.tmp"), 0);
  // With systemFilter off the other account's file is listed.
  s.systemFilter = false;
  const auto all = find(s);
  EXPECT_EQ(std::count(all.begin(), all.end(), "other.tmp"), 1);
}

TEST(TempFileRoots, MountTableGivesRealFileSystemsAndSkipsPseudoOnes) {
  // With TMPDIR unset, /tmp heads the search roots.
  const ScopedEnv tmp("TMPDIR", nullptr);
  const TempFileSearch search(platform::SysRoot(fixture("mounts")));
  // pseudoMounts gives the mount points the fixture's table marks as pseudo file systems, and
  // searchRoots leaves them out.
  EXPECT_EQ(search.pseudoMounts(), (std::vector<std::string>{"/proc", "/sys"}));
  const auto roots = search.searchRoots();
  EXPECT_EQ(roots.front(), "/tmp");
  // A mount point containing a space comes through whole.
  EXPECT_NE(std::find(roots.begin(), roots.end(), "/media/usb stick"), roots.end());
  EXPECT_EQ(std::find(roots.begin(), roots.end(), "/proc"), roots.end());
}

// The folders the Files tab may delete in: the home folder and the temporary folders, never
// "/" or a system folder, whatever the account or $TMPDIR says, and links resolved first.
TEST(CleanupFolders, OnlyTheHomeAndTheTemporaryFoldersNeverASystemFolder) {
  TempFolder home("hvx-cleanup-home");
  fs::create_directory_symlink("/etc", home.path() + "/etc-link");
  // Paths are compared in canonical form, since /tmp or /var/tmp may themselves be links.
  auto real = [](const std::string& path) { return fs::canonical(path).string(); };
  struct Case {
    std::string home, tmpdir;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> fixed = {real("/tmp"), real("/var/tmp")};
  // Appends /tmp and /var/tmp after the given folders unless already there, so each folder appears
  // once.
  auto with = [&fixed](std::vector<std::string> first) {
    for (const std::string& f : fixed)
      if (std::find(first.begin(), first.end(), f) == first.end()) first.push_back(f);
    return first;
  };
  // A home or TMPDIR that is "/", a system folder, a link into one, missing or relative is
  // dropped, leaving only the fixed temporary folders; an empty home with TMPDIR /var/tmp puts
  // /var/tmp first.
  const std::vector<Case> cases = {
      {home.path(), "", with({real(home.path())})},
      {home.path(), home.path(), with({real(home.path())})},   // each once
      {"/", "/", fixed},
      {"/etc", "/usr/share", fixed},
      {"/var/lib", "/boot", fixed},
      {"/run", "/proc", fixed},
      {home.path() + "/etc-link", "", fixed},   // a link into a system folder counts as that folder
      {home.path() + "/missing", "relative/nowhere", fixed},
      {"", "/var/tmp", {real("/var/tmp"), real("/tmp")}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cleanupFoldersOf(c.home, c.tmpdir), c.expected) << "home " << c.home << ", TMPDIR " << c.tmpdir;

  // The running user's list holds no system folder either (as root: its home and the
  // temporary folders).
  for (const std::string& folder : userCleanupFolders()) {
    for (const char* system : {"/etc", "/usr", "/boot", "/var/lib", "/bin", "/sbin", "/lib"})
      EXPECT_FALSE(folder == system || folder.rfind(std::string(system) + "/", 0) == 0) << folder;
    EXPECT_NE(folder, "/");
  }
}

}  // namespace
}  // namespace hvx::desk
