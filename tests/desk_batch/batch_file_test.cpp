// Batch test files: the exact text written, save → load round trips (escapes, non-ASCII
// names, the shipped full.bt and quick.bt), the reader's rules, and the load error of files
// that are not batch files (truncated, empty, foreign, hostile).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desk/testrun/batch/batch_test_file.h"
#include "desk/testrun/batch/batch_tree.h"
#include "tests/desk_testrun/test_support.h"
#include "tests/support/file_size_limit.h"

namespace hvx::desk {
namespace {

using testing::readFile;
using testing::scratchFolder;
using testsupport::FileSizeLimit;

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string programFile(const char* name) { return std::string(std::getenv("HVX_BIN_DIR")) + "/" + name; }

std::string header() { return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<BATCHTESTFILE>\r\n"; }

TEST(BatchFileFormat, SaveWritesTheLinesInOrderWithCrLfAndEscapes) {
  CBatchTestFile file;
  file.Version("3.5.3");
  file.AddTestId("16 bits registers test", "T1_1");
  file.AddTestId("A & <B>", "T2");
  file.TestPasses(3);
  file.CreateLog(true);
  file.OverwriteLog(false);
  file.LogFile("/tmp/a&b.log");
  const std::filesystem::path path = scratchFolder("bt_format") / "one.bt";
  std::string error;
  ASSERT_TRUE(file.Save2File(path, error)) << error;
  EXPECT_EQ(readFile(path), header() +
                                "<VERSION NO=\"3.5.3\"></VERSION>\r\n<TESTS>\r\n"
                                "<TEST>\r\n<NAME>16 bits registers test</NAME>\r\n<ID>T1_1</ID>\r\n</TEST>\r\n"
                                "<TEST>\r\n<NAME>A &amp; &lt;B&gt;</NAME>\r\n<ID>T2</ID>\r\n</TEST>\r\n"
                                "</TESTS>\r\n<TESTPASSES NO=\"3\"></TESTPASSES>\r\n<CREATELOG>True</CREATELOG>\r\n"
                                "<OVERWRITELOG>False</OVERWRITELOG>\r\n<LOGFILE>/tmp/a&amp;b.log</LOGFILE>\r\n"
                                "</BATCHTESTFILE>\r\n");
  // An empty list: "<TESTS>" directly followed by "</TESTS>".
  file.ClearBatchTestIDs();
  EXPECT_NE(file.toText().find("<TESTS>\r\n</TESTS>\r\n"), std::string::npos);
}

TEST(BatchFileFormat, SavedValuesComeBackUnchanged) {
  struct Case {
    const char* what;
    std::string version, name, id, logFile;
    int32_t passes;
    bool createLog, overwrite;
  };
  const std::vector<Case> cases = {
      {"plain", "3.5.3", "Flood 0", "T2_16", "log.txt", 1, true, true},
      {"escapes", "1\"2<3>&", "Tom & \"Jerry\" <x>", "T4_2", "/home/u/a & b/<log>.txt", 1000, false, true},
      {"non-ASCII", "3.5.3", "Prüfung – Größe ✓", "T1_1", "/tmp/Jörg/протокол.log", 2, true, false},
      {"blanks kept", "3.5.3", "Random Read Write ", "T3_2", " log.txt ", 7, true, false},
  };
  const std::filesystem::path folder = scratchFolder("bt_roundtrip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CBatchTestFile saved;
    saved.Version(c.version);
    saved.AddTestId(c.name, c.id);
    saved.AddTestId("All tests", "T0");
    saved.TestPasses(c.passes);
    saved.CreateLog(c.createLog);
    saved.OverwriteLog(c.overwrite);
    saved.LogFile(c.logFile);
    std::string error;
    ASSERT_TRUE(saved.Save2File(folder / "case.bt", error)) << error;
    CBatchTestFile loaded;
    loaded.AddTestId("stale", "T9");
    ASSERT_TRUE(loaded.LoadFromFile(folder / "case.bt", error)) << error;
    EXPECT_EQ(loaded.Version(), c.version);
    ASSERT_EQ(loaded.BatchTestsNo(), 2);
    EXPECT_EQ(loaded.BatchTestNameByIdx(0), c.name);
    EXPECT_EQ(loaded.BatchTestIDByIdx(0), c.id);
    EXPECT_EQ(loaded.BatchTestIDByIdx(1), "T0");
    EXPECT_EQ(loaded.TestPasses(), c.passes);
    EXPECT_EQ(loaded.CreateLog(), c.createLog);
    EXPECT_EQ(loaded.OverwriteLog(), c.overwrite);
    EXPECT_EQ(loaded.LogFile(), c.logFile);
    EXPECT_EQ(loaded.toText(), saved.toText());
  }
}

TEST(BatchFileFormat, ShippedBatchesLoadWithKnownTestsAndRoundTrip) {
  // Every test node the tree can have on a machine that has them all.
  std::set<std::string> keys;
  for (const BatchTreeNode& node : BatchTreeNodes({true, 4, 2})) keys.insert(node.key);
  for (const char* name : {"full.bt", "quick.bt"}) {
    SCOPED_TRACE(name);
    CBatchTestFile file;
    std::string error;
    ASSERT_TRUE(file.LoadFromFile(programFile(name), error)) << error;
    EXPECT_EQ(file.Version(), "3.5.3");
    EXPECT_EQ(file.TestPasses(), 1);
    EXPECT_TRUE(file.CreateLog());
    EXPECT_EQ(file.LogFile(), "log.txt");
    std::set<std::string> ids;
    for (int32_t i = 0; i < file.BatchTestsNo(); ++i) {
      EXPECT_TRUE(keys.count(file.BatchTestIDByIdx(i))) << file.BatchTestIDByIdx(i);
      ids.insert(file.BatchTestIDByIdx(i));
    }
    if (std::string(name) == "full.bt") EXPECT_EQ(ids, keys);   // the full batch holds every test
    // What we write is byte for byte what we ship.
    EXPECT_EQ(file.toText(), readFile(programFile(name)));
  }
}

TEST(BatchFileReader, FollowsTheFormatsRules) {
  const std::filesystem::path path = scratchFolder("bt_rules") / "rules.bt";
  std::string error;
  // ID before NAME, CREATELOG in any case, whitespace between elements, unknown elements and
  // children of TESTS ignored, a TEST lacking its ID passed over (not completed from the one
  // before it).
  writeText(path, "<?xml version=\"1.0\"?>\n<ANYROOT>\n  <VERSION V=\"9.9\"/>\n  <TESTS>\n"
                  "    <TEST><ID>T2_1</ID><NAME>Main data patterns</NAME></TEST>\n"
                  "    <OTHER/>\n"
                  "    <TEST><NAME>orphan</NAME><EXTRA>x</EXTRA></TEST>\n"
                  "    <TEST><NAME>Flood 0</NAME><ID>T2_16</ID></TEST>\n"
                  "  </TESTS>\n  <CREATELOG>tRuE</CREATELOG>\n  <OVERWRITELOG>yes</OVERWRITELOG>\n  <MORE/>\n</ANYROOT>\n");
  CBatchTestFile file;
  file.LogFile("kept.txt");
  file.TestPasses(4);
  file.OverwriteLog(true);
  ASSERT_TRUE(file.LoadFromFile(path, error)) << error;
  EXPECT_EQ(file.Version(), "9.9");
  ASSERT_EQ(file.BatchTestsNo(), 2);
  EXPECT_EQ(file.BatchTestNameByIdx(0), "Main data patterns");
  EXPECT_EQ(file.BatchTestIDByIdx(0), "T2_1");
  EXPECT_EQ(file.BatchTestIDByIdx(1), "T2_16");
  EXPECT_EQ(file.BatchTestIDByIdx(2), "");   // outside the list
  EXPECT_TRUE(file.CreateLog());
  EXPECT_FALSE(file.OverwriteLog());          // "yes" is not "TRUE"
  EXPECT_EQ(file.LogFile(), "kept.txt");      // not in the file: kept
  EXPECT_EQ(file.TestPasses(), 4);

  // A passes value that is no number stops the load with the type-mismatch text; what came
  // before it has been taken over.
  writeText(path, header() + "<VERSION NO=\"2.0\"></VERSION>\r\n<TESTS><TEST><NAME>n</NAME><ID>T1_1</ID></TEST></TESTS>\r\n"
                             "<TESTPASSES NO=\"abc\"></TESTPASSES>\r\n<LOGFILE>after.txt</LOGFILE>\r\n</BATCHTESTFILE>\r\n");
  EXPECT_FALSE(file.LoadFromFile(path, error));
  EXPECT_EQ(error, "[CBatchTestFile.LoadFromFile] Error 13: Type mismatch");
  EXPECT_EQ(file.Version(), "2.0");
  EXPECT_EQ(file.BatchTestsNo(), 1);
  EXPECT_EQ(file.LogFile(), "kept.txt");
}

// A refused file names the reason: the guarded parser's refusals in words, otherwise the
// parser's own message (after the file's name).
TEST(BatchFileReader, FilesThatAreNoBatchFilesGiveTheLoadErrorWithTheReason) {
  const std::filesystem::path folder = scratchFolder("bt_bad");
  const std::string good = CBatchTestFile().toText();
  const std::string bad = (folder / "bad.bt").string();
  const std::string prefix = "[CBatchTestFile.LoadFromFile] Error 0: ";
  const std::string parserMessage = prefix + bad + ": ";
  const std::string declaresDtd = prefix + bad + " declares a DTD";
  struct Case {
    const char* what;
    std::string content;
    std::string error;
    bool exact;   // otherwise the error starts with it and says more
  };
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2), parserMessage, false},
      {"empty", "", prefix + bad + " is empty", true},
      {"foreign (an HTML page)", "<html><body><p>hello<br></body></html>", parserMessage, false},
      {"foreign (plain text)", "T1_1\nT1_2\n", parserMessage, false},
      {"entity expansion",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE BATCHTESTFILE [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>\n"
       "<BATCHTESTFILE><LOGFILE>&b;</LOGFILE></BATCHTESTFILE>\n",
       declaresDtd, true},
      {"external DTD", "<?xml version=\"1.0\"?>\n<!DOCTYPE BATCHTESTFILE SYSTEM \"http://127.0.0.1:9/x.dtd\">\n<BATCHTESTFILE/>\n",
       declaresDtd, true},
      {"external entity",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE B [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<B><LOGFILE>&x;</LOGFILE></B>\n",
       declaresDtd, true},
      {"TEST with one child", header() + "<TESTS><TEST><ID>T1_1</ID></TEST></TESTS></BATCHTESTFILE>",
       "[CBatchTestFile.LoadFromFile] Error 91: Object variable or With block variable not set", true},
      {"VERSION without attribute", header() + "<VERSION></VERSION></BATCHTESTFILE>",
       "[CBatchTestFile.LoadFromFile] Error 91: Object variable or With block variable not set", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(bad, c.content);
    CBatchTestFile file;
    file.AddTestId("before", "T1");
    file.LogFile("before.txt");
    std::string error;
    EXPECT_FALSE(file.LoadFromFile(bad, error));
    if (c.exact) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
      EXPECT_GT(error.size(), c.error.size()) << "the parser's message follows";
    }
    EXPECT_EQ(file.BatchTestsNo(), 0);        // the list is emptied first
    EXPECT_EQ(file.LogFile(), "before.txt");  // nothing read from a refused file
  }
  // A missing file and a file over the size cap.
  CBatchTestFile file;
  std::string error;
  const std::string missing = (folder / "missing.bt").string();
  EXPECT_FALSE(file.LoadFromFile(missing, error));
  EXPECT_EQ(error, prefix + missing + " cannot be opened (No such file or directory)");
  const std::string huge = (folder / "huge.bt").string();
  writeText(huge, header() + std::string(CBatchTestFile::kMaxFileBytes, ' ') + "</BATCHTESTFILE>");
  EXPECT_FALSE(file.LoadFromFile(huge, error));
  EXPECT_EQ(error, prefix + huge + " is larger than 1 MiB");
}

// A FIFO, a link to /dev/zero or a folder where the batch file should be is refused at once,
// unread, and says so.
TEST(BatchFileReader, AFileThatIsNoRegularFileIsRefusedUnread) {
  namespace fs = std::filesystem;
  const fs::path folder = scratchFolder("bt_kinds");
  const std::string fifo = (folder / "fifo.bt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string endless = (folder / "zero.bt").string();
  fs::create_symlink("/dev/zero", endless);
  const std::string directory = (folder / "folder.bt").string();
  fs::create_directory(directory);
  for (const std::string& path : {fifo, endless, directory}) {
    SCOPED_TRACE(path);
    CBatchTestFile file;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.LoadFromFile(path, error));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(error, "[CBatchTestFile.LoadFromFile] Error 0: " + path + " is not a regular file");
  }
}

size_t filesIn(const std::filesystem::path& folder) {
  return static_cast<size_t>(
      std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(BatchFileWriter, AFailedSaveOverAnExistingFileLeavesItWholeAndSaysWhy) {
  const std::filesystem::path folder = scratchFolder("bt_save");
  const std::filesystem::path kept = folder / "keep.bt";
  CBatchTestFile file;
  file.AddTestId("Keys", "T9_1");
  std::string error;
  ASSERT_TRUE(file.Save2File(kept, error)) << error;
  const std::string before = readFile(kept);

  // The new content is larger than the file may grow: the write fails part-way.
  for (int i = 0; i < 40; ++i) file.AddTestId("Mouse clicks " + std::to_string(i), "T10_2");
  ASSERT_GT(file.toText().size(), before.size() + 512);
  {
    FileSizeLimit limit(before.size() + 256);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(file.Save2File(kept, error));
  }
  EXPECT_EQ(error.rfind("[CBatchTestFile.Save2File] Error 75: ", 0), 0u) << error;
  EXPECT_NE(error.find("keep.bt"), std::string::npos) << error;
  EXPECT_EQ(readFile(kept), before) << "the old file is kept whole";
  EXPECT_EQ(filesIn(folder), 1u) << "no temporary file is left behind";

  // A folder that does not exist: refused with the same error, nothing created.
  EXPECT_FALSE(file.Save2File(folder / "no such folder" / "x.bt", error));
  EXPECT_EQ(error.rfind("[CBatchTestFile.Save2File] Error 75: ", 0), 0u) << error;

  // The same save without the limit replaces the file whole.
  ASSERT_TRUE(file.Save2File(kept, error)) << error;
  EXPECT_EQ(readFile(kept), file.toText());
  EXPECT_EQ(filesIn(folder), 1u);
}

// A batch file saved under a link the user keeps to it elsewhere (a relative one here, and a
// chain of two): the file it leads to gets the new content and keeps its mode, the link stays.
// A link to a FIFO or to nothing is refused with the reason, and nothing is made or opened.
TEST(BatchFileWriter, SavingThroughALinkWritesTheFileItLeadsToAndKeepsTheLink) {
  namespace fs = std::filesystem;
  const fs::path folder = scratchFolder("bt_link");
  fs::create_directories(folder / "kept" / "batches");
  const fs::path real = folder / "kept" / "batches" / "mine.bt";
  writeText(real, "the user's old batch");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("kept/batches/mine.bt", folder / "mine.bt");
  fs::create_symlink(folder / "mine.bt", folder / "again.bt");
  CBatchTestFile file;
  file.AddTestId("Keys", "T9_1");
  for (const char* name : {"mine.bt", "again.bt"}) {
    SCOPED_TRACE(name);
    std::string error;
    ASSERT_TRUE(file.Save2File(folder / name, error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / name)) << "the user's link was replaced";
    EXPECT_EQ(readFile(real), file.toText());
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    CBatchTestFile loaded;
    ASSERT_TRUE(loaded.LoadFromFile(folder / name, error)) << error;
    EXPECT_EQ(loaded.BatchTestIDByIdx(0), "T9_1");
  }
  EXPECT_EQ(filesIn(folder), 3u);
  EXPECT_EQ(filesIn(folder / "kept" / "batches"), 1u) << "no temporary file is left beside the target";

  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_symlink("pipe", folder / "to-pipe.bt");
  fs::create_symlink("kept/gone.bt", folder / "nowhere.bt");
  const auto quoted = [&](const char* name) { return "\"" + (folder / name).string() + "\""; };
  const struct {
    const char* name;
    std::string reason;   // what follows "Cannot write "
  } refused[] = {
      {"to-pipe.bt", quoted("pipe") + " (where " + quoted("to-pipe.bt") + " leads): it is not a regular file"},
      {"nowhere.bt", quoted("nowhere.bt") + ": it is a link that leads nowhere (" + quoted("kept/gone.bt") + " does not exist)"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(file.Save2File(folder / c.name, error));
    EXPECT_EQ(error, "[CBatchTestFile.Save2File] Error 75: Path/File access error (Cannot write " + c.reason + ")");
    EXPECT_TRUE(fs::is_symlink(folder / c.name));
  }
  EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
  EXPECT_FALSE(fs::exists(folder / "kept" / "gone.bt"));
  EXPECT_EQ(filesIn(folder), 6u);
}

}  // namespace
}  // namespace hvx::desk
