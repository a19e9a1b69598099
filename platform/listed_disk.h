#pragma once
// Whether a node is the disk the system tree lists under a name: the one rule every reader of
// a disk's node follows before it opens one. Another disk, or a device whose opening acts (a
// tape, a terminal), may lie under a disk's name.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/sysroot.h"

namespace hvx::platform {

// The sysfs folder where the tree lists the block device `name` ("sda", "sda1"): its entry in
// /sys/class/block, else its folder under /sys/block, a whole disk's own or a partition's below
// the disk it belongs to (a disk whose name the partition's begins with, as the kernel names
// them). nullopt when the tree lists no such device, or `name` is no plain name.
std::optional<std::string> listedBlockFolder(const SysRoot& root, std::string_view name);

// The numbers the tree lists for the block device `name` (the "dev" file of its folder).
std::optional<dev_t> listedBlockNumber(const SysRoot& root, std::string_view name);

// The check SysRoot::openDevice applies to a disk's node: a block node passes only with the
// numbers the tree lists for `name`; a regular file (a disk image of a fixture tree) passes.
SysRoot::DeviceCheck isListedDisk(const SysRoot& root, std::string_view name);

}  // namespace hvx::platform
