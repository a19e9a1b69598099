#pragma once
// The hardware description of this computer from the library HalvexDisc, bound by name at the
// first call.
#include "desk/pages/main_window_services.h"

namespace hvx::desk {

class HalvexDiscDescription : public IHardwareDescription {
 public:
  // Throws hvx::RuntimeError 53 / 453 when the library or its entry point is missing.
  int32_t HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) override;
};

}  // namespace hvx::desk
