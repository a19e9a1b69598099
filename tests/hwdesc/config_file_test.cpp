// FILE: configuration files line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "describe.h"
#include "fixture_machine.h"
#include "platform/config_files.h"
#include "tests/support/temp_folder.h"

namespace hvx::hwdesc::testing {
namespace {

// Collects the text of each LINE under CONTENT, in document order.
std::vector<std::string> lines(xmlNode* file) {
  std::vector<std::string> out;
  for (xmlNode* line : children(at(file, "CONTENT"), "LINE")) out.push_back(xml::textOf(line));
  return out;
}

// Component 19 with number 7 describes /etc/hosts; the fixture's hosts file mixes a CR LF line
// with LF lines.
TEST(ConfigFile, HostsIsCutAtEveryLineFeed) {
  FixtureMachine fixture("intel-desktop");
  const auto doc = describe(fixture.machine(), 19, 7);
  xmlNode* file = xml::documentElement(doc.get());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(xml::nameOf(file), "FILE");
  EXPECT_EQ(childNames(file), (std::vector<std::string>{"LOCATION", "CONTENT"}));
  EXPECT_EQ(textAt(file, "LOCATION"), "/etc/hosts");
  // The carriage return of a CR LF line stays; the final line feed leaves an empty last line.
  EXPECT_EQ(lines(file), (std::vector<std::string>{"127.0.0.1\tlocalhost\r", "192.168.1.20\tnas nas.home",
                                                   "::1\tlocalhost ip6-localhost", ""}));
}

// The vm fixture has neither file 7 nor file 8. LOCATION still gives the file's path, and CONTENT
// holds one line that says the file is missing.
TEST(ConfigFile, AMissingFileSaysSo) {
  FixtureMachine fixture("vm");
  for (int32_t number : {7, 8}) {
    const auto doc = describe(fixture.machine(), 19, number);
    xmlNode* file = xml::documentElement(doc.get());
    EXPECT_EQ(textAt(file, "LOCATION"), platform::configFilePath(number));
    EXPECT_EQ(lines(file), std::vector<std::string>{" This file does not exists! "});
  }
}

TEST(ConfigFile, WindowsFilesComeFromTheConfiguredFolder) {
  const std::string folder = ::testing::TempDir() + "/hwdesc-config-files";
  std::filesystem::create_directories(folder);
  // CR LF line ends with no final line feed give three lines, each keeping its carriage return,
  // and no empty last line.
  std::ofstream(folder + "/WIN.INI", std::ios::binary) << "[windows]\r\nload=\r\nrun=";
  const std::string previous = platform::configFilesFolder();
  // The folder setting belongs to the process, so it is put back right after describe, before any
  // check.
  platform::setConfigFilesFolder(folder);
  FixtureMachine fixture("vm");
  const auto doc = describe(fixture.machine(), 19, 6);
  platform::setConfigFilesFolder(previous);
  xmlNode* file = xml::documentElement(doc.get());
  EXPECT_EQ(textAt(file, "LOCATION"), folder + "/WIN.INI");
  EXPECT_EQ(lines(file), (std::vector<std::string>{"[windows]\r", "load=\r", "run="}));
}

TEST(ConfigFile, AFileOverFourMegabytesShowsItsBeginningAndSaysItWasCut) {
  testsupport::TempFolder tree;
  std::string hosts;
  while (hosts.size() < (4u << 20)) hosts += "10.0.0.1\thost\n";
  hosts += "10.9.9.9\tbeyond-the-limit\n";
  testsupport::WriteFile(tree.path() + "/etc/hosts", hosts);
  // A machine's tree has both proc/ and sys/.
  std::filesystem::create_directories(tree.path() + "/proc");
  std::filesystem::create_directories(tree.path() + "/sys");
  FixtureMachine fixture("vm");
  const platform::SysRoot root(tree.path());
  // The machine reads this temporary tree but reuses the fixture's cpuid, clock and probe.
  Machine machine{root, fixture.cpuid(), fixture.time(), fixture.probe()};
  const auto doc = describe(machine, 19, 7);
  const auto text = lines(xml::documentElement(doc.get()));
  ASSERT_GT(text.size(), 2u);
  EXPECT_EQ(text.front(), "10.0.0.1\thost");
  EXPECT_NE(text.back().find("only its first 4 MiB"), std::string::npos) << text.back();
  for (const std::string& line : text) EXPECT_EQ(line.find("beyond-the-limit"), std::string::npos);
}

TEST(ConfigFile, ADeviceOrPipeUnderAFilesNameIsNotReadAndSaysWhy) {
  testsupport::TempFolder folder;
  // Reading a link to /dev/zero or a named pipe might never end, so files 5 and 6 must each give
  // one line that explains why they are not read.
  std::filesystem::create_symlink("/dev/zero", folder.path() + "/SYSTEM.INI");
  ASSERT_EQ(::mkfifo((folder.path() + "/WIN.INI").c_str(), 0600), 0);
  const std::string previous = platform::configFilesFolder();
  platform::setConfigFilesFolder(folder.path());
  FixtureMachine fixture("vm");
  for (int32_t number : {5, 6}) {
    const auto doc = describe(fixture.machine(), 19, number);
    const auto text = lines(xml::documentElement(doc.get()));
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("not a file that can be shown"), std::string::npos) << text[0];
  }
  platform::setConfigFilesFolder(previous);
}

TEST(ConfigFile, NumbersOutsideTheTableWriteNothing) {
  FixtureMachine fixture("intel-desktop");
  // Numbers outside 1 to 8 still make describe return 1 with no error, but the document has no
  // root element.
  for (int32_t number : {0, 9, -1}) EXPECT_EQ(xml::documentElement(describe(fixture.machine(), 19, number).get()), nullptr);
}

}  // namespace
}  // namespace hvx::hwdesc::testing
