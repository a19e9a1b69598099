// The PCI and USB id lists are files of the system tree like any other: a list that is a link
// out of the tree is not read, and a FIFO or device node in a list's place is never opened, not
// even when it is swapped in and out under the list's name while the names are looked up.
#include "hwdesc/id_lists.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
}  // namespace hvx::hwdesc
