#pragma once
// Asks the hardware-description library HalvexDisc whether it can describe the sound cards.
#include <cstdint>
#include <string>

namespace hvxtest::sound {

struct SoundDescription {
  bool described = false;
  int32_t errorCode = 0;  // HalvexDisc's last error when not described
  std::string errorText;
};

// HXHW_GetXMLDescription for component 10 (sound cards), index 0, into a document the library
// makes; the document is released unread. A missing library or function raises the run-time
// errors of lazy binding (53, 453).
SoundDescription DescribeSoundCards();

}  // namespace hvxtest::sound
