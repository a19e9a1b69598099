#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvx::hwdesc {

struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh = 0;   // Hz
  bool operator==(const DisplayMode&) const = default;
};

// What a monitor's EDID block says about it.
struct Edid {
  std::string makerCode;          // the three-letter manufacturer id, "DEL"
  uint16_t productCode = 0;
  std::string name;               // the monitor name descriptor; "" when absent
  std::optional<uint32_t> bitsPerPixel;   // digital inputs of EDID 1.4 state their colour depth
  // detailed, standard and established timings of the base block, then the modes of its
  // CTA-861 and DisplayID extension blocks
  std::vector<DisplayMode> modes;
};

// The base block and its extensions; nullopt when shorter than 128 bytes or without the EDID header.
std::optional<Edid> parseEdid(std::string_view bytes);

}  // namespace hvx::hwdesc
