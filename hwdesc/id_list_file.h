#pragma once
// The files of the id lists (pci.ids, usb.ids), read a window at a time with pread and never
// mapped: a list cut short or rewritten while a name is looked up (a copy written over it, a
// package update) then gives the old name, the new one or none, where a mapping would end the
// program (SIGBUS) at its first look past the file's new end. Only the few windows a search
// touches are read, so a description that names a handful of devices reads a few pages of a
// list, not all of it.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// A list larger than this is no list the system ships (pci.ids is under 2 MiB): it is not read.
inline constexpr uint64_t kMaxIdListBytes = 64u << 20;

// Offsets a search found in one version of a list and will look for again (where a vendor's
// line lies: its name and each of its devices need it), by a key of the search's choosing.
struct IdListNotes {
  using Span = std::pair<uint64_t, uint64_t>;
  std::mutex mutex;
  std::unordered_map<uint64_t, Span> spans;
};

// One version of a list as a search sees it: the bytes of the file up to the size it had when
// it was opened, read through one window of the file at a time.
class IdListWindow {
 public:
  static constexpr size_t kFirstWindowBytes = 4096;
  static constexpr size_t kWindowBytes = 64 * 1024;   // the largest window, and the most bytes() gives
  static constexpr size_t kAlignBytes = 4096;         // windows start at a page

  // `notes` are those kept with this version of the list; none for a list that changed lately.
  IdListWindow(int fd, uint64_t size, IdListNotes* notes) : fd_(fd), size_(size), notes_(notes) {}

  uint64_t size() const { return size_; }
  // A read failed or found the file shorter than it was: nothing this window gave is to be
  // trusted, and from then on it gives nothing.
  bool failed() const { return failed_; }

  // At most `count` (no more than kWindowBytes) bytes from `at`; fewer at the end of the list,
  // none past it or after a failed read.
  std::string_view bytes(uint64_t at, size_t count);
  // Where the line that holds `at` ends (the offset of its line feed); npos when the list ends
  // first: a last line without its line end may be one a writer has not finished.
  uint64_t lineEnd(uint64_t at);

  // What a search of this version noted under `key`, and noting it.
  std::optional<IdListNotes::Span> noted(uint64_t key) const;
  void note(uint64_t key, IdListNotes::Span span);

 private:
  // What the window holds from `at` on, read anew from `at` when it does not hold `at`.
  std::string_view rest(uint64_t at);
  // A window that holds at least `need` bytes from `at` (fewer at the end of the list).
  bool load(uint64_t at, size_t need);

  int fd_;
  uint64_t size_;
  IdListNotes* notes_;
  uint64_t start_ = 0;          // where in the file data_ begins
  std::vector<char> data_;      // the bytes read at start_
  size_t span_ = kFirstWindowBytes;   // the size of the last window, before a need stretched it
  bool failed_ = false;
};

// What `search` finds for `key` in the first of `paths` that the tree holds as a list; "" when
// there is no list, or when it kept changing while it was searched.
//
// Each call first looks at the list through a path-only descriptor inside the tree, which opens
// nothing; only a list that is new or has changed (device, inode, size, times) is opened, through
// SysRoot::openFile, so a link never leads out of the tree and a FIFO or device node in a list's
// place is never opened. A search counts only when the file's stamp after it is still the one
// the list was opened with and every read found the bytes it expected; otherwise the list is
// opened anew and searched again, a few times at most. A list changed in the last two seconds
// may have changed again within one tick of the file system's clock, which its stamp cannot
// show: it is searched twice, the answer counts only when both agree, and it is not remembered.
// Otherwise answers (misses too) and what the search noted are kept for as long as that version
// of the list stands: a description asks for the same few ids again and again.
using IdListSearch = std::function<std::string(IdListWindow& list)>;
std::string searchIdList(const platform::SysRoot& root, const std::vector<const char*>& paths, uint64_t key,
                         const IdListSearch& search);

}  // namespace hvx::hwdesc
