#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace hvx::hwdesc {

struct CpuidRegisters {
  uint32_t eax = 0;
  uint32_t ebx = 0;
  uint32_t ecx = 0;
  uint32_t edx = 0;
};

// The CPUID instruction behind an interface, so fixture machines can answer with a table.
class CpuidSource {
 public:
  virtual ~CpuidSource() = default;
  virtual bool supported() const = 0;
  virtual CpuidRegisters query(uint32_t leaf, uint32_t subleaf = 0) const = 0;
};

// The processor the calling thread runs on.
class HardwareCpuid final : public CpuidSource {
 public:
  bool supported() const override;
  CpuidRegisters query(uint32_t leaf, uint32_t subleaf) const override;
};

// A recorded CPUID table. Text form, one leaf per line, numbers in hex:
//   <leaf> <subleaf>: <eax> <ebx> <ecx> <edx>
// '#' starts a comment. Leaves not in the table answer zeros. A table with the line
// "nocpuid" describes a processor without the instruction.
class CpuidTable final : public CpuidSource {
 public:
  static std::optional<CpuidTable> parse(std::string_view text, std::string* error = nullptr);

  bool supported() const override { return supported_; }
  CpuidRegisters query(uint32_t leaf, uint32_t subleaf) const override;
  void set(uint32_t leaf, uint32_t subleaf, CpuidRegisters registers) { leaves_[{leaf, subleaf}] = registers; }

 private:
  bool supported_ = true;
  std::map<std::pair<uint32_t, uint32_t>, CpuidRegisters> leaves_;
};

}  // namespace hvx::hwdesc
