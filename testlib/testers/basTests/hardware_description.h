#pragma once
// Asks the hardware-description library HalvexDisc whether it can describe one component,
// for the testers' GetInfo.
#include <cstdint>
#include <string>

namespace hvxtest::basTests {

struct DescriptionOutcome {
  bool described = false;
  int32_t errorCode = 0;    // HalvexDisc's last error when not described
  std::string errorText;
};

// HXHW_GetXMLDescription for the component code and index into a document the library makes;
// the document is released unread. A missing library or function raises the run-time errors of
// lazy binding (53, 453).
DescriptionOutcome DescribeComponent(int32_t component, int32_t index);

}  // namespace hvxtest::basTests
