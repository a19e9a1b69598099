/*
 * Forwards each call to HXHW_GetXMLDescription of HalvexDisc through a function-local static
 * binding, so the name is looked up once, at the first call.
 */
#include "desk/pages/hardware_description.h"

#include "runtime/native_binding.h"

namespace hvx::desk {

int32_t HalvexDiscDescription::HXHW_GetXMLDescription(xmlDocPtr* document, int32_t component, int32_t index) {
  static const NativeFunction<int32_t(xmlDocPtr*, int32_t, int32_t)> describe("HalvexDisc",
                                                                               "HXHW_GetXMLDescription");
  return describe(document, component, index);
}

}  // namespace hvx::desk
