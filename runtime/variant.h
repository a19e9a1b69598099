#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// A small automation-style variant for values passed without a fixed type: nothing (Empty),
// a Boolean, a byte, a 16- or 32-bit integer, a double or a text. Conversions follow the
// language's rules: Empty is 0 or "", a Boolean is -1 or 0 as a number, numeric text converts,
// fractions round half to even, a result out of range raises error 6 and a value that does
// not convert raises error 13.
namespace hvx {

class Variant {
 public:
  enum class Kind { Empty, Boolean, Byte, Integer, Long, Double, String };

  Variant() = default;
  Variant(bool value) : value_(value) {}
  Variant(uint8_t value) : value_(value) {}
  Variant(int16_t value) : value_(value) {}
  Variant(int32_t value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(const char* value) : value_(std::string(value ? value : "")) {}
  Variant(std::string value) : value_(std::move(value)) {}
  Variant(std::string_view value) : value_(std::string(value)) {}

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isEmpty() const { return kind() == Kind::Empty; }
  bool isString() const { return kind() == Kind::String; }
  // Empty, a Boolean, a number, or text that reads as a number.
  bool isNumeric() const;

  double toDouble() const;          // CDbl
  int32_t toLong() const;           // CLng
  int16_t toInteger() const;        // CInt
  uint8_t toByte() const;           // CByte
  bool toBool() const;              // CBool: numbers are True unless 0; "True"/"False" or numeric text
  std::string toString() const;     // CStr: "" for Empty, "True"/"False", "1.5", "-3"

  // Same kind and same value.
  bool operator==(const Variant& other) const = default;

 private:
  std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, double, std::string> value_;
};

// a Mod b: both rounded to whole 32-bit numbers first (half to even), the remainder takes the
// sign of a. Error 11 when b is 0 (an Empty b counts as 0), 13 / 6 from the conversions.
int32_t variantMod(const Variant& a, const Variant& b);

}  // namespace hvx
