#pragma once
// The exports of libHalvexDisc.so. Callers bind them by name at their first call.
#include <libxml/tree.h>

#include <cstdint>

extern "C" {
// Writes the description of one hardware class into *document (a null *document asks the
// library to create one, which then belongs to the caller). 1 on success, 0 on failure.
int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index);
// The last error of HXHW_GetXMLDescription: 0, 5 or 6.
int32_t HXHW_GetIntegerErrorCode();
// The last error's text; the caller releases it with free().
char* HXHW_GetCharErrorDescription();
char* HXHW_GetBSTRErrorDescription();
// Cores per processor package.
int32_t HXHW_GetNumberOfCores();
}

// Component codes of HXHW_GetXMLDescription.
enum HxhwComponent : int32_t {
  HXHW_PROCESSORS = 0,
  HXHW_MEMORY = 1,
  HXHW_FLOPPY_DRIVES = 2,
  HXHW_HARD_DISKS = 3,
  HXHW_CDROM_DVD_DRIVES = 4,
  HXHW_VIDEO_CARDS = 5,
  HXHW_NETWORK_ADAPTERS = 6,
  HXHW_KEYBOARDS = 7,
  HXHW_MICE = 8,
  HXHW_MONITORS = 9,
  HXHW_SOUND_CARDS = 10,
  HXHW_MODEMS = 11,
  HXHW_SERIAL_PORTS = 12,
  HXHW_PARALLEL_PORTS = 13,
  HXHW_SYSTEM_INFORMATION = 14,
  HXHW_PCI_DEVICES = 15,
  HXHW_USB_DEVICES = 16,
  HXHW_SYSTEM_DEVICES = 17,
  HXHW_IDE = 18,
  HXHW_FILE = 19,
};
