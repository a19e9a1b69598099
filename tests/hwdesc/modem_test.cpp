// MODEMS: the AT probe against a modem played by a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "describe.h"
#include "fixture_machine.h"
#include "hwdesc/modem_port.h"
#include "tests/support/pts_in_tree.h"

namespace hvx::hwdesc::testing {
namespace {

namespace fs = std::filesystem;

// The far end of a pseudo-terminal that answers each command line with answer(command);
// an empty answer leaves the command unanswered.
class PlayedModem {
 public:
  explicit PlayedModem(std::function<std::string(const std::string&)> answer) : answer_(std::move(answer)) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) throw std::runtime_error("no pseudo-terminal");
    slave_ = ptsname(master_);
    // Held open so the master keeps working between the probe's opens.
    keep_ = open(slave_.c_str(), O_RDWR | O_NOCTTY);
    thread_ = std::thread([this] { serve(); });
  }
  ~PlayedModem() {
    stop_ = true;
    thread_.join();
    close(keep_);
    close(master_);
  }
  const std::string& slave() const { return slave_; }
  // The modem's side of the port as the test holds it open (to look at its settings).
  int port() const { return keep_; }
  std::vector<std::string> commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
  }

 private:
  void serve() {
    std::string line;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) continue;
      char buffer[256];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) continue;
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] != '\r') {
          line.push_back(buffer[i]);
          continue;
        }
        {
          std::lock_guard lock(mutex_);
          commands_.push_back(line);
        }
        const std::string reply = answer_(line);
        if (!reply.empty() && write(master_, reply.data(), reply.size()) < 0) return;
        line.clear();
      }
    }
  }

  std::function<std::string(const std::string&)> answer_;
  int master_ = -1;
  int keep_ = -1;
  std::string slave_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> commands_;
};

// The desktop's system tree with its modem port leading to the pseudo-terminal.
class ModemMachine {
 public:
  explicit ModemMachine(const std::string& slave) : dir_(fs::path(::testing::TempDir()) / ("hwdesc-modem-" + std::to_string(getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dev");
    const fs::path fixture = fs::path(fixturesDir()) / "intel-desktop/root";
    // A copy, links kept as links: sysfs paths resolve inside the tree.
    for (const char* part : {"sys", "proc", "etc", "run", "usr"}) {
      fs::copy(fixture / part, dir_ / part, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    // Absolute, as a machine's own links are: resolved inside the tree, where PtsInTree shows
    // the test's terminals.
    fs::create_symlink(slave, dir_ / "dev/ttyACM0");
    pts_ = std::make_unique<testsupport::PtsInTree>(dir_.string());
    fs::create_directories(dir_ / "run/lock");
    root_ = std::make_unique<platform::SysRoot>(dir_.string());
    probe_ = std::make_unique<LiveDeviceProbe>(*root_);
  }
  ~ModemMachine() {
    pts_.reset();   // before the tree goes: the terminals are not the tree's to remove
    fs::remove_all(dir_);
  }
  Machine machine() { return Machine{*root_, cpuid_, time_, *probe_}; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::unique_ptr<testsupport::PtsInTree> pts_;
  std::unique_ptr<platform::SysRoot> root_;
  std::unique_ptr<LiveDeviceProbe> probe_;
  CpuidTable cpuid_;
  FakeTime time_{1000};
};

// The played modem is reached through the tree; where the process may not show its
// terminals there, the probe cannot be played.
class Modems : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before the played modem starts its thread.
    std::string why;
    if (!testsupport::ownMountNamespace(why)) GTEST_SKIP() << "the played modem cannot be shown in the tree: " << why;
  }
};

std::string identification(const std::string& command) {
  if (command == "ATQ0V1E0") return "\r\nOK\r\n";
  if (command == "AT+FCLASS=?") return "\r\n0,1,2.0\r\n\r\nOK\r\n";
  if (command == "ATI5") return "\r\nERROR\r\n";
  if (command.rfind("ATI", 0) == 0) return "\r\nHVX modem " + command.substr(3) + "\r\n\r\nOK\r\n";
  return "\r\nERROR\r\n";
}

TEST_F(Modems, AModemThatAnswersEveryCommandGivesFaxAndTwelveIdentifications) {
  PlayedModem modem(identification);
  ModemMachine machine(modem.slave());
  const auto doc = describe(machine.machine(), 11);
  xmlNode* item = at(xml::documentElement(doc.get()), "MODEM");
  ASSERT_NE(item, nullptr);
  std::vector<std::string> expectedNames = {"ID", "NAME", "MANUFACTURER", "LOCATION", "DRIVERINFO", "ATTACHEDTO", "FAX"};
  for (int n = 0; n < 12; ++n) expectedNames.push_back("ATI" + std::to_string(n));
  EXPECT_EQ(childNames(item), expectedNames);
  EXPECT_EQ(textAt(item, "NAME"), "USB Data Fax Modem");
  EXPECT_EQ(textAt(item, "ATTACHEDTO"), "COM2");
  EXPECT_EQ(textAt(item, "DRIVERINFO/DESCRIPTION"), "cdc_acm");
  EXPECT_EQ(textAt(item, "FAX"), "\r\n0,1,2.0\r\n\r\nOK\r\n");
  EXPECT_EQ(textAt(item, "ATI0"), "\r\nHVX modem 0\r\n\r\nOK\r\n");
  EXPECT_EQ(textAt(item, "ATI5"), "\r\nERROR\r\n") << "an error answer completes the command too";
  EXPECT_EQ(textAt(item, "ATI11"), "\r\nHVX modem 11\r\n\r\nOK\r\n");
  EXPECT_EQ(modem.commands().size(), 14u);
}

TEST_F(Modems, TheIdentificationSeriesStopsAtTheFirstUnansweredCommand) {
  PlayedModem modem([](const std::string& command) { return command == "ATI3" ? std::string() : identification(command); });
  ModemMachine machine(modem.slave());
  const auto doc = describe(machine.machine(), 11);
  const auto names = childNames(at(xml::documentElement(doc.get()), "MODEM"));
  EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()), (std::vector<std::string>{"FAX", "ATI0", "ATI1", "ATI2"}));
  EXPECT_EQ(modem.commands().back(), "ATI3") << "nothing is sent after the silence";
}

TEST_F(Modems, ASilentPortEndsTheProbeWithinItsTimeLimit) {
  PlayedModem modem([](const std::string&) { return std::string(); });
  ModemMachine machine(modem.slave());
  const auto start = std::chrono::steady_clock::now();
  const auto doc = describe(machine.machine(), 11);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(3)) << "DTR toggle and one 1.5 s reset at most";
  const auto names = childNames(at(xml::documentElement(doc.get()), "MODEM"));
  EXPECT_EQ(names.back(), "ATTACHEDTO");
  EXPECT_EQ(modem.commands(), std::vector<std::string>{"ATQ0V1E0"});
}

// The probe takes the port's lock file while it talks and removes it afterwards.
TEST_F(Modems, TheProbeHoldsThePortsLockWhileItTalks) {
  std::atomic<int> lockedCommands{0};
  fs::path lock;
  PlayedModem modem([&](const std::string& command) {
    if (fs::exists(lock)) ++lockedCommands;
    return identification(command);
  });
  ModemMachine machine(modem.slave());
  lock = machine.dir() / "run/lock/LCK..ttyACM0";
  describe(machine.machine(), 11);
  EXPECT_EQ(lockedCommands.load(), 14);
  EXPECT_FALSE(fs::exists(lock));
}

// A port that is the console or that another program has locked is never opened: not one
// command reaches it, and the other program's lock stays.
TEST_F(Modems, APortThatIsNotFreeIsNeverProbed) {
  const struct {
    const char* file;
    const char* content;
  } cases[] = {{"proc/consoles", "ttyACM0              -W- (EC p a)  166:0\n"},
               {"run/lock/LCK..ttyACM0", "      4321\n"},
               {"sys/class/tty/console/active", "tty0 ttyACM0\n"}};
  for (const auto& c : cases) {
    PlayedModem modem(identification);
    ModemMachine machine(modem.slave());
    fs::create_directories((machine.dir() / c.file).parent_path());
    std::ofstream(machine.dir() / c.file) << c.content;
    const auto doc = describe(machine.machine(), 11);
    EXPECT_EQ(childNames(at(xml::documentElement(doc.get()), "MODEM")).back(), "ATTACHEDTO") << c.file;
    EXPECT_TRUE(modem.commands().empty()) << c.file;
    std::ifstream in(machine.dir() / c.file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content);
  }
}

// The probe sets the port raw while it talks; the port's own settings are back afterwards.
TEST_F(Modems, ThePortsLineSettingsArePutBackAfterTheProbe) {
  PlayedModem modem(identification);
  termios before{};
  ASSERT_EQ(tcgetattr(modem.port(), &before), 0);
  // Settings a user may have chosen: 1200 baud, even parity, line editing.
  cfsetspeed(&before, B1200);
  before.c_cflag |= PARENB;
  before.c_lflag |= ICANON;
  ASSERT_EQ(tcsetattr(modem.port(), TCSANOW, &before), 0);
  ASSERT_EQ(tcgetattr(modem.port(), &before), 0);
  ModemMachine machine(modem.slave());
  describe(machine.machine(), 11);
  ASSERT_EQ(modem.commands().size(), 14u) << "the probe talked to the port";
  termios after{};
  ASSERT_EQ(tcgetattr(modem.port(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), speed_t{B1200});
}

TEST_F(Modems, WithoutAReachablePortTheModemIsListedWithoutProbe) {
  FixtureMachine fixture("intel-desktop");   // the tree has no /dev/ttyACM0
  const auto start = std::chrono::steady_clock::now();
  const auto doc = describe(fixture.machine(), 11);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "no waiting";
  EXPECT_EQ(childNames(at(xml::documentElement(doc.get()), "MODEM")),
            (std::vector<std::string>{"ID", "NAME", "MANUFACTURER", "LOCATION", "DRIVERINFO", "ATTACHEDTO"}));
}

}  // namespace
}  // namespace hvx::hwdesc::testing
