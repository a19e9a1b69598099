#include "testlib/model/cdevice.h"

namespace hvxtest {

void CDevice::GenerateStatusEvent(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) {
  // A Percent of 0 always goes out; any other is tested against the step (which raises 11 for
  // an Empty or 0 step and 13 for one that is not a number).
  if (Percent != 0 && hvx::variantMod(Variant(Percent), percent_) != 0) return;
  if (auto sink = sink_.lock()) sink->TestStatusInformation(Name, Parameters, Log, Percent);
}

}  // namespace hvxtest
