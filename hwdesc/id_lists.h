#pragma once
#include <cstdint>
#include <string>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// The vendor and product names of the PCI and USB id lists (/usr/share/misc/pci.ids,
// usb.ids or their hwdata copies); "" when the list or the id is missing. The lists are read
// into the program's own memory (id_list_copy.h says how a list that changes while it is read
// is dealt with) and searched there: vendors stand in ascending order, so a name costs a binary
// search, not an index of the whole list. A name longer than 256 characters is cut on a
// character boundary and ends in "... (name cut at 256 characters)".
enum class IdList { Pci, Usb };
std::string idListVendor(const platform::SysRoot& root, IdList list, uint16_t vendor);
std::string idListProduct(const platform::SysRoot& root, IdList list, uint16_t vendor, uint16_t product);

}  // namespace hvx::hwdesc
