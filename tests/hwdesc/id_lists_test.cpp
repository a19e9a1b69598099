// The PCI and USB id lists are files of the system tree like any other: a list that is a link
// out of the tree is not read, and a FIFO or device node in a list's place is never opened, not
// even when it is swapped in and out under the list's name while the names are looked up. A list
// rewritten or cut short while descriptions read it never ends one, and a huge name in a list
// never makes a description huge.
#include "hwdesc/id_lists.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hwdesc/cpuid_source.h"
#include "hwdesc/device_probe.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "platform/xml/xml_document.h"
#include "tests/hwdesc/describe.h"
#include "tests/hwdesc/fixture_machine.h"
#include "tests/support/node_watch.h"
#include "tests/support/temp_folder.h"

namespace hvx::hwdesc {
namespace {

namespace fs = std::filesystem;
using testsupport::NodeWatch;
using testsupport::TempFolder;
using testsupport::WriteFile;

constexpr const char* kPciList = "usr/share/misc/pci.ids";

std::string pciList(const std::string& vendorName) { return "# ids\n8086  " + vendorName + "\n\t1234  A device\n"; }

// A list outside the tree, reached by a link of the tree (absolute, or out by ".."), is not
// read: the name in it never appears, and the file is never opened. The link is followed inside
// the tree, as the machine's own links are, to the tree's file of that path.
TEST(IdLists, AListLinkedOutOfTheTreeIsNotRead) {
  TempFolder outside("hvx-outside-ids");
  TempFolder tree("hvx-ids-tree");
  const std::string outsideList = outside.path() + "/pci.ids";
  WriteFile(outsideList, pciList("Outside Vendor"));
  {
    // The control: opens of the outside list are seen.
    NodeWatch watch(outsideList);
    EXPECT_EQ(testsupport::ReadFile(outsideList), pciList("Outside Vendor"));
    ASSERT_TRUE(watch.events() & IN_OPEN);
  }
  const std::string link = tree.path() + "/" + kPciList;
  const std::string mirror = tree.path() + outsideList;  // where the link leads inside the tree
  fs::create_directories(fs::path(link).parent_path());
  const platform::SysRoot root(tree.path());
  for (const std::string& target : {outsideList, "../../../../../../../../.." + outsideList}) {
    SCOPED_TRACE(target);
    fs::remove(link);
    fs::create_symlink(target, link);
    NodeWatch watch(outsideList);
    ASSERT_TRUE(watch.watching());
    EXPECT_EQ(idListVendor(root, IdList::Pci, 0x8086), "");
    EXPECT_EQ(idListProduct(root, IdList::Pci, 0x8086, 0x1234), "");
    WriteFile(mirror, pciList("Tree Vendor"));
    EXPECT_EQ(idListVendor(root, IdList::Pci, 0x8086), "Tree Vendor");
    fs::remove(mirror);
    EXPECT_EQ(watch.events() & IN_OPEN, 0u) << "the list outside the tree was opened";
  }
}

// Puts each of `sources` in turn at `target`, round and round, while it lives: each through a
// new name of the same file renamed over the target, so the swap is a single step and the
// sources stay where they are.
class SwapLoop {
 public:
  SwapLoop(std::vector<std::string> sources, std::string target) {
    thread_ = std::thread([this, sources = std::move(sources), target = std::move(target)] {
      const std::string step = target + ".next";
      while (!stop_.load(std::memory_order_relaxed)) {
        for (const std::string& source : sources) {
          ::unlink(step.c_str());
          if (::link(source.c_str(), step.c_str()) == 0) std::rename(step.c_str(), target.c_str());
        }
        rounds_.fetch_add(1, std::memory_order_relaxed);
      }
    });
  }
  ~SwapLoop() {
    stop_.store(true, std::memory_order_relaxed);
    thread_.join();
  }
  SwapLoop(const SwapLoop&) = delete;
  SwapLoop& operator=(const SwapLoop&) = delete;
  uint64_t rounds() const { return rounds_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> rounds_{0};
  std::thread thread_;
};

// Two versions of the list take turns with a FIFO or a device node (/dev/null's numbers, so an
// open acts on nothing) under the list's name: every change of version maps the list again,
// and the node between them is never opened. Both versions are seen, so the lookups did follow
// the swaps.
TEST(IdLists, AFifoOrDeviceNodeSwappedInPlaceOfAListIsNeverOpened) {
  const struct {
    const char* what;
    mode_t kind;
  } kinds[] = {{"a FIFO", S_IFIFO}, {"a character device", S_IFCHR}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    TempFolder tree("hvx-ids-swap");
    const std::string list = tree.path() + "/" + kPciList;
    const std::string folder = fs::path(list).parent_path().string();
    WriteFile(folder + "/first", pciList("First Vendor"));
    WriteFile(folder + "/second", pciList("Second Vendor, Longer"));
    const std::string node = folder + "/node";
    if (auto why = testsupport::makeWatchableNode(node, kind.kind | 0600, ::makedev(1, 3))) GTEST_SKIP() << *why;
    NodeWatch watch(node);
    ASSERT_TRUE(watch.watching());
    const platform::SysRoot root(tree.path());
    bool first = false, second = false;
    {
      SwapLoop swaps({folder + "/first", node, folder + "/second", node}, list);
      // Until both versions were read many times over, with a generous bound for a busy machine.
      int changes = 0;
      std::string last;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (changes < 500 && std::chrono::steady_clock::now() < deadline) {
        const std::string name = idListVendor(root, IdList::Pci, 0x8086);
        if (name.empty() || name == last) continue;
        ++changes;
        last = name;
        first = first || name == "First Vendor";
        second = second || name == "Second Vendor, Longer";
      }
    }
    EXPECT_TRUE(first && second) << "the lookups did not follow the swaps";
    EXPECT_EQ(watch.events() & IN_OPEN, 0u) << kind.what << " under the list's name was opened";
  }
}

// A machine of display adapters whose names come from the tree's pci.ids alone: one function per
// (vendor, device) given, as the kernel shows them in sysfs.
class AdapterTree {
 public:
  struct Adapter {
    uint16_t vendor;
    uint16_t device;
  };
  explicit AdapterTree(const std::vector<Adapter>& adapters) : tree_("hvx-ids-adapters"), root_(tree_.path()), probe_(root_) {
    fs::create_directories(tree_.path() + "/proc");
    for (size_t i = 0; i < adapters.size(); ++i) {
      char folder[64], vendor[16], device[16];
      std::snprintf(folder, sizeof folder, "/sys/bus/pci/devices/0000:%02zx:00.0", i + 1);
      std::snprintf(vendor, sizeof vendor, "0x%04x\n", adapters[i].vendor);
      std::snprintf(device, sizeof device, "0x%04x\n", adapters[i].device);
      WriteFile(tree_.path() + folder + "/vendor", vendor);
      WriteFile(tree_.path() + folder + "/device", device);
      WriteFile(tree_.path() + folder + "/class", "0x030000\n");
    }
    fs::create_directories(fs::path(list()).parent_path());
  }
  std::string list() const { return tree_.path() + "/" + kPciList; }
  const platform::SysRoot& root() const { return root_; }
  Machine machine() { return Machine{root_, cpuid_, time_, probe_}; }

  // The NAME and MANUFACTURER of each video card described; "<absent>" for a missing one.
  std::vector<std::pair<std::string, std::string>> cardNames() {
    const auto doc = testing::describe(machine(), 5);
    std::vector<std::pair<std::string, std::string>> names;
    for (xmlNode* card : testing::children(xml::documentElement(doc.get()), "VIDEOCARD")) {
      names.emplace_back(testing::textAt(card, "NAME"), testing::textAt(card, "MANUFACTURER"));
    }
    return names;
  }

 private:
  TempFolder tree_;
  platform::SysRoot root_;
  CpuidTable cpuid_;
  testing::FakeTime time_{1000};
  LiveDeviceProbe probe_;
};

// A whole list of `vendors` vendors, two devices each, every name marked with `edition`: long
// enough (about a megabyte) that a search reaches far into the file.
std::string editionList(int vendors, const std::string& edition) {
  std::string text = "# an id list, vendors in ascending order\n";
  char line[128];
  for (int vendor = 1; vendor <= vendors; ++vendor) {
    std::snprintf(line, sizeof line, "%04x  Vendor %04x of the %s\n", vendor, vendor, edition.c_str());
    text += line;
    for (int device = 1; device <= 2; ++device) {
      std::snprintf(line, sizeof line, "\t%04x  Device %04x of the %s\n", device, device, edition.c_str());
      text += line;
    }
  }
  return text + "C 00  Unclassified device\n";
}

// Writes `text` over the file at `path` in place, as `cp` does: the file is cut to nothing,
// then filled a piece at a time.
void copyOver(const std::string& path, const std::string& text) {
  const platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0) << std::strerror(errno);
  for (size_t at = 0; at < text.size(); at += 64 * 1024) {
    ASSERT_TRUE(platform::writeAll(fd.get(), std::string_view(text).substr(at, 64 * 1024)));
  }
}

// The list of the tree is written over again and again while descriptions read it: cut to
// nothing and refilled as `cp` does, cut to half its length in place, and refilled with another
// edition of a different length. Each description runs to its end and names each card from one
// edition or not at all, never from a mix. The descriptions run in a child process, so a
// description that a signal ends (SIGBUS from a mapped list cut short under it) fails this test
// and not the whole program; once the list stands still, the names follow its last edition.
TEST(IdLists, AListRewrittenOrCutShortBesideDescriptionsNeverEndsOne) {
  constexpr int kVendors = 0x3000;
  constexpr int kDescriptions = 150;
  std::vector<AdapterTree::Adapter> adapters;
  for (int i = 0; i < 32; ++i) adapters.push_back({static_cast<uint16_t>(0x100 + i * 0x170), 2});
  AdapterTree tree(adapters);
  const std::vector<std::string> editions = {"first list", "second, longer list"};
  std::vector<std::string> lists;
  // What a card may be called: a device name of either edition, or its class when none was found;
  // made by a vendor of either edition, or by nobody named.
  std::set<std::string> names = {"VGA compatible controller"}, makers = {"<absent>"};
  for (const std::string& edition : editions) {
    lists.push_back(editionList(kVendors, edition));
    for (const auto& adapter : adapters) {
      char vendor[64], device[64];
      std::snprintf(vendor, sizeof vendor, "Vendor %04x of the %s", adapter.vendor, edition.c_str());
      std::snprintf(device, sizeof device, "Device %04x of the %s", adapter.device, edition.c_str());
      makers.insert(vendor);
      names.insert(device);
    }
  }
  WriteFile(tree.list(), lists[0]);
  ASSERT_EQ(tree.cardNames().size(), adapters.size());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    for (int round = 0; round < kDescriptions; ++round) {
      for (const auto& [name, maker] : tree.cardNames()) {
        if (names.count(name) == 0 || makers.count(maker) == 0) {
          std::fprintf(stderr, "description %d: a card \"%s\" made by \"%s\"\n", round, name.c_str(), maker.c_str());
          ::_exit(2);
        }
      }
    }
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  std::atomic<bool> childDone{false};
  std::atomic<int> rewrites{0};
  std::thread writer([&] {
    for (size_t round = 0; !childDone.load(); ++round) {
      const std::string& text = lists[round % lists.size()];
      copyOver(tree.list(), text);
      if (round % 3 == 2) {   // and cut to half in place
        EXPECT_EQ(::truncate(tree.list().c_str(), static_cast<off_t>(text.size() / 2)), 0);
      }
      rewrites.fetch_add(1);
    }
  });
  int status = 0;
  const pid_t waited = ::waitpid(child, &status, 0);
  childDone.store(true);
  writer.join();
  ASSERT_EQ(waited, child) << std::strerror(errno);
  EXPECT_GT(rewrites.load(), 20) << "the list was hardly rewritten while the descriptions ran";
  ASSERT_FALSE(WIFSIGNALED(status)) << "a description was ended by signal " << WTERMSIG(status) << " ("
                                    << strsignal(WTERMSIG(status)) << ")";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a card was named from neither edition (2), or a description failed or "
                                       "ended with a signal a sanitizer reported (1)";

  // Once the list stands still, the names are its last edition's, though it changed a moment ago.
  copyOver(tree.list(), lists[1]);
  const auto last = tree.cardNames();
  ASSERT_EQ(last.size(), adapters.size());
  for (size_t i = 0; i < last.size(); ++i) {
    char vendor[64];
    std::snprintf(vendor, sizeof vendor, "Vendor %04x of the second, longer list", adapters[i].vendor);
    EXPECT_EQ(last[i], std::make_pair(std::string("Device 0002 of the second, longer list"), std::string(vendor)));
  }
}

// A name longer than a list may hold is cut on a character boundary and says so; the list's
// other names and names of the longest length kept are whole. A description of 32 cards named
// from such a list stays small (the whole name would make it half a gigabyte).
TEST(IdLists, AnOversizedNameIsCutAndSaysSo) {
  const std::string cutNote = "... (name cut at 256 characters)";
  const std::string longest(256, 'L');
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";   // é, two bytes each
  std::string accentedCut;
  for (int i = 0; i < 253; ++i) accentedCut += "\xC3\xA9";
  const struct {
    const char* what;
    std::string vendorName, deviceName;
    std::string manufacturer, name;
  } cases[] = {
      {"a 16 MiB vendor name", std::string(16u << 20, 'V'), "Plain Device", std::string(253, 'V') + cutNote,
       "Plain Device"},
      {"a 1 MiB device name", "Plain Vendor", std::string(1u << 20, 'D'), "Plain Vendor",
       std::string(253, 'D') + cutNote},
      {"names of two-byte characters", accented, "Plain Device", accentedCut + cutNote, "Plain Device"},
      {"names of the longest length kept, and one character more", longest, longest + "M", longest,
       std::string(253, 'L') + cutNote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AdapterTree tree(std::vector<AdapterTree::Adapter>(32, {0x8086, 0x1234}));
    WriteFile(tree.list(), "# ids\n1002  Before\n\t0001  Before Device\n8086  " + c.vendorName + "\n\t1234  " +
                               c.deviceName + "\n\t1235  Neighbour\n8087  After\n");
    const auto doc = testing::describe(tree.machine(), 5);
    const auto cards = testing::children(xml::documentElement(doc.get()), "VIDEOCARD");
    ASSERT_EQ(cards.size(), 32u);
    for (xmlNode* card : cards) {
      EXPECT_EQ(testing::textAt(card, "MANUFACTURER"), c.manufacturer);
      EXPECT_EQ(testing::textAt(card, "NAME"), c.name);
    }
    EXPECT_LT(xml::serialize(doc.get()).size(), 64u * 1024u);
    const platform::SysRoot& root = tree.root();
    EXPECT_EQ(idListProduct(root, IdList::Pci, 0x8086, 0x1235), "Neighbour");
    EXPECT_EQ(idListVendor(root, IdList::Pci, 0x8087), "After");
    EXPECT_EQ(idListVendor(root, IdList::Pci, 0x1002), "Before");
  }
}

}  // namespace
}  // namespace hvx::hwdesc
