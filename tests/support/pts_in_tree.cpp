/*
 * Gives the process a private mount namespace once and uses it to bind the machine's /dev/pts into
 * a fixture tree. makeNamespace tries a plain mount namespace, then falls back to a user namespace
 * that maps the caller's ids to themselves. ownMountNamespace caches that outcome. PtsInTree
 * binds, remounts read-only and detaches on destruction, recording in reason_ why any step failed.
 */
#include "tests/support/pts_in_tree.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace hvx::testsupport {
namespace {

bool writeProcFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  // The stream state after the flush tells whether the kernel accepted the write, so a refused map
  // write returns false.
  return static_cast<bool>(out);
}

std::string makeNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    // errno is saved before the second unshare overwrites it, so both reasons reach the message.
    // The ids are read before entering the user namespace, where they are unmapped until the maps
    // are written.
    const int asRoot = errno;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("no mount namespace of its own (as root: ") + std::strerror(asRoot) +
             "; in a user namespace: " + std::strerror(errno) + ")";
    }
    // The same user and group inside as outside.
    const std::string self = "/proc/self/";
    // setgroups must be denied before gid_map can be written without privilege, so this order is
    // required.
    if (!writeProcFile(self + "setgroups", "deny") ||
        !writeProcFile(self + "uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !writeProcFile(self + "gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1\n")) {
      return "the user namespace's identity cannot be set";
    }
  }
  // Nothing mounted here reaches the machine's mount table.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("the mounts cannot be made private (") + std::strerror(errno) + ")";
  }
  return {};
}

}  // namespace

std::string deviceNumbersText(const std::string& device) {
  struct stat info {};
  if (::stat(device.c_str(), &info) != 0) return {};
  return std::to_string(::major(info.st_rdev)) + ":" + std::to_string(::minor(info.st_rdev)) + "\n";
}

bool ownMountNamespace(std::string& why) {
  // Being static, the namespace is made on the first call only, and every later call reports that
  // first result.
  static const std::string failure = makeNamespace();
  why = failure;
  return failure.empty();
}

PtsInTree::PtsInTree(const std::string& tree) : target_(tree + "/dev/pts") {
  if (!ownMountNamespace(reason_)) return;
  std::filesystem::create_directories(target_);
  if (::mount("/dev/pts", target_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    reason_ = std::string("/dev/pts cannot be shown in the tree (") + std::strerror(errno) + ")";
    return;
  }
  mounted_ = true;
  // Read-only: removing the tree can never reach the machine's terminals.
  if (::mount(nullptr, target_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    reason_ = std::string("/dev/pts cannot be made read-only in the tree (") + std::strerror(errno) + ")";
    ::umount2(target_.c_str(), MNT_DETACH);
    mounted_ = false;
  }
}

PtsInTree::~PtsInTree() {
  if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
}

}  // namespace hvx::testsupport
