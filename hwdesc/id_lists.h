#pragma once
#include <cstdint>
#include <string>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// The vendor and product names of the PCI and USB id lists (/usr/share/misc/pci.ids,
// usb.ids or their hwdata copies); "" when the list or the id is missing. A list is opened like
// every other file of the tree (SysRoot::openFile): a link never leads out of the tree, and a
// FIFO or device in a list's place is never opened. Each list is mapped into memory once per
// process (again when the file changes) and searched in place: vendors stand in ascending
// order, so a name costs a binary search, not an index of the whole list.
enum class IdList { Pci, Usb };
std::string idListVendor(const platform::SysRoot& root, IdList list, uint16_t vendor);
std::string idListProduct(const platform::SysRoot& root, IdList list, uint16_t vendor, uint16_t product);

}  // namespace hvx::hwdesc
