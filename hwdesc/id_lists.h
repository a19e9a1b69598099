#pragma once
#include <cstdint>
#include <string>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// The vendor and product names of the PCI and USB id lists (/usr/share/misc/pci.ids,
// usb.ids or their hwdata copies); "" when the list or the id is missing. A list is read with
// pread a window at a time, never mapped, and searched where it lies: vendors stand in ascending
// order, so a name costs a binary search over a few windows, not a read of the whole list
// (id_list_file.h says how a list is opened, and how one that changes while it is searched gives
// the old name, the new one or none). A name longer than 256 characters is cut on a character
// boundary and ends in "... (name cut at 256 characters)".
enum class IdList { Pci, Usb };
std::string idListVendor(const platform::SysRoot& root, IdList list, uint16_t vendor);
std::string idListProduct(const platform::SysRoot& root, IdList list, uint16_t vendor, uint16_t product);

}  // namespace hvx::hwdesc
