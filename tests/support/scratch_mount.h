#pragma once
// A file system of the test's own to put files on: btrfs (its top level, or a subvolume of it)
// on an image file made here and formatted here, attached to a free loop device; or an overlay
// of folders made here. It is mounted only in this process's own mount namespace (see
// ownMountNamespace), so the machine's mount table never holds it and it goes with the process
// however the process ends; it is unmounted when the object goes, and the loop device lets go
// of the image then. No existing block device is ever opened.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

class ScratchMount {
 public:
  enum class Kind { kBtrfs, kBtrfsSubvolume, kOverlay };
  explicit ScratchMount(Kind kind);
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  // False, with the reason, where the machine does not allow it (not root, no loop device, no
  // btrfs or overlay in the kernel, mkfs.btrfs missing): tests skip then.
  bool available() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  // An empty folder on it, open to every user (mode 0777, reachable from /), for the test's files.
  const std::string& path() const { return path_; }

 private:
  void mountBtrfs();
  void mountOverlay();
  TempFolder folder_{"hvx-scratch-mount"};
  std::string mountPoint_;
  std::string path_;
  std::string reason_;
  bool mounted_ = false;
};

// A read-only view of an existing folder: a bind mount of it made read-only, in this process's
// own mount namespace (see ownMountNamespace), as a data folder on a read-only file system
// looks. Unmounted when the object goes; the folder itself stays as it is.
class ReadOnlyView {
 public:
  explicit ReadOnlyView(const std::string& folder);
  ~ReadOnlyView();
  ReadOnlyView(const ReadOnlyView&) = delete;
  ReadOnlyView& operator=(const ReadOnlyView&) = delete;

  // False, with the reason, where the machine does not allow it (no mount namespace of its own).
  bool available() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  // The folder seen read-only.
  const std::string& path() const { return mountPoint_.path(); }

 private:
  TempFolder mountPoint_{"hvx-read-only"};
  std::string reason_;
  bool mounted_ = false;
};

// What a ScratchMount kind is called in test names and messages.
const char* kindName(ScratchMount::Kind kind);

// Where a test's files lie: the temporary folder as it is, or a file system of the test's own
// (btrfs reports other device numbers than the system's lock table names; an overlay sits on
// another file system's files).
struct Place {
  const char* name;
  std::optional<ScratchMount::Kind> mount;
};
inline void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

// Every place, for a test instantiated once per place and named after it.
inline auto everyPlace() {
  return ::testing::Values(Place{"TemporaryFolder", std::nullopt}, Place{"Btrfs", ScratchMount::Kind::kBtrfs},
                           Place{"BtrfsSubvolume", ScratchMount::Kind::kBtrfsSubvolume},
                           Place{"Overlay", ScratchMount::Kind::kOverlay});
}
inline std::string placeName(const ::testing::TestParamInfo<Place>& info) { return info.param.name; }

}  // namespace hvx::testsupport
