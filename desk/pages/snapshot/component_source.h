#pragma once
// Where the summary report gets the description of each hardware class: from the tested
// computer while the remote link is connected, otherwise from HalvexDisc on this computer.
// The choice is made anew for every class, so a link that drops in the middle of a report sends
// the remaining classes to this computer.
#include <cstdint>

#include "desk/pages/main_window_services.h"
#include "platform/xml/xml_document.h"

namespace hvx::desk {

class IComponentSource {
 public:
  virtual ~IComponentSource() = default;
  // True when the next describe() goes to the tested computer (it may wait up to its time-out).
  virtual bool asksTestedComputer() = 0;
  // The description of component id 0-18 (class element as the document element); null when
  // the query failed. A missing HalvexDisc or entry point throws hvx::RuntimeError.
  virtual xml::DocumentPtr describe(int32_t componentId) = 0;
};

// The one source the report uses: `remote` may be null (local mode only); `local` binds
// HalvexDisc (HalvexDiscDescription) in the program.
class LinkedComponentSource : public IComponentSource {
 public:
  LinkedComponentSource(IHardwareDescription* local, IRemoteDescriptions* remote) : local_(local), remote_(remote) {}
  bool asksTestedComputer() override;
  xml::DocumentPtr describe(int32_t componentId) override;

 private:
  IHardwareDescription* local_;
  IRemoteDescriptions* remote_;
};

}  // namespace hvx::desk
