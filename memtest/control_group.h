#pragma once
// The folders of the process's control groups: its own group and every group above it, in the
// unified hierarchy (cgroup v2) and in the hierarchy of one controller (cgroup v1). A limit set
// on any of them applies to the process.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::mem {

struct ControlGroupFolders {
  std::vector<std::string> unified;      // below /sys/fs/cgroup, each ending in '/'
  std::vector<std::string> controller;   // below /sys/fs/cgroup/<controller>, each ending in '/'
};

// From /proc/self/cgroup: "0::/user.slice/…" (v2) and "7:memory:/docker/…" (v1, here for the
// controller `v1Controller`); empty lists where the process has no such group.
ControlGroupFolders controlGroupFolders(const platform::SysRoot& root, const std::string& v1Controller);

// A whole unsigned decimal number, blanks around it allowed (the files end in a line feed);
// nullopt for "max", "-1", an empty text or anything else.
std::optional<uint64_t> wholeNumber(std::string_view text);

}  // namespace hvx::mem
