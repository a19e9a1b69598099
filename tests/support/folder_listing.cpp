/*
 * Walks a folder deep and records each node's lstat data and content in a map keyed by path
 * relative to the folder. Two listings compare with the map's ==, which uses
 * ListedNode::operator==, and describe prints one for a failure message.
 */
#include "tests/support/folder_listing.h"

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace hvx::testsupport {

// timespec has no ==, so seconds and nanoseconds are compared apart.
bool ListedNode::operator==(const ListedNode& other) const {
  return inode == other.inode && mode == other.mode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
         content == other.content;
}

FolderListing listFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  FolderListing listing;
  std::error_code ec;
  // Links are listed, not followed. An error while opening or stepping ends the walk and returns
  // what was listed so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string path = it->path().string();
    struct stat info {};
    // A node that vanished mid-walk is left out.
    if (::lstat(path.c_str(), &info) != 0) continue;
    ListedNode node{info.st_ino, info.st_mode, info.st_size, info.st_mtim, {}};
    if (S_ISLNK(info.st_mode)) {
      node.content = fs::read_symlink(it->path(), ec).string();
    } else if (S_ISREG(info.st_mode)) {
      node.content = ReadFile(path);
    }
    listing[fs::relative(it->path(), folder).string()] = node;
  }
  return listing;
}

std::string describe(const FolderListing& listing) {
  std::string text;
  for (const auto& [name, node] : listing) {
    text += name + ": inode " + std::to_string(node.inode) + ", mode " + std::to_string(node.mode) + ", " +
            std::to_string(node.size) + " bytes, changed " + std::to_string(node.modified.tv_sec) + "." +
            std::to_string(node.modified.tv_nsec) + "\n";
  }
  return text;
}

}  // namespace hvx::testsupport
