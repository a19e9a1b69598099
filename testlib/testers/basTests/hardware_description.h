#pragma once
// Asks the hardware-description library HalvexDisc about one component, for the testers and
// the test windows: whether it can be described and, on request, texts read from the
// description by XPath.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hvxtest::basTests {

struct DescriptionOutcome {
  bool described = false;
  int32_t errorCode = 0;    // HalvexDisc's last error when not described
  std::string errorText;
  // One entry per asked XPath, in order: the string value of what it finds; nullopt when it
  // finds nothing.
  std::vector<std::optional<std::string>> values;
};

// HXHW_GetXMLDescription for the component code and index into a document the library makes,
// reads the asked XPaths (the callers' own constants, never outside text) and releases the
// document. A missing library or function raises the run-time errors of lazy binding (53, 453).
DescriptionOutcome DescribeComponent(int32_t component, int32_t index, const std::vector<std::string>& xpaths = {});

}  // namespace hvxtest::basTests
