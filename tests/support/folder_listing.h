#pragma once
// What a folder holds, deep, as a test compares it before and after something that must leave
// it alone: every name with its inode, kind and permissions, size, time of change and content
// (a link's target, a regular file's bytes; other nodes are never opened).
#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>

namespace hvx::testsupport {

struct ListedNode {
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  timespec modified{};
  std::string content;
  bool operator==(const ListedNode& other) const;
};

// By path below the folder ("XML_HDD.xml", "RemoteLogs/x.log").
using FolderListing = std::map<std::string, ListedNode>;
FolderListing listFolder(const std::string& folder);

// One line per name, for a failure's message.
std::string describe(const FolderListing& listing);

}  // namespace hvx::testsupport
