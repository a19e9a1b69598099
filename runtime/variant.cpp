#include "runtime/variant.h"

#include "runtime/collection.h"
#include "runtime/error.h"
#include "runtime/numeric.h"

namespace hvx {

// Only text is checked; every other kind, including Empty and Boolean, counts as numeric.
bool Variant::isNumeric() const {
  if (const auto* text = std::get_if<std::string>(&value_)) return hvx::isNumeric(*text);
  return true;
}

double Variant::toDouble() const {
  switch (kind()) {
    case Kind::Empty: return 0.0;
    // As a number, True is -1, so toLong on True gives -1 and toByte on True fails in the byte
    // narrowing.
    case Kind::Boolean: return std::get<bool>(value_) ? -1.0 : 0.0;
    case Kind::Byte: return std::get<uint8_t>(value_);
    case Kind::Integer: return std::get<int16_t>(value_);
    case Kind::Long: return std::get<int32_t>(value_);
    case Kind::Double: return std::get<double>(value_);
    case Kind::String: return CDbl(std::get<std::string>(value_));
  }
  throw RuntimeError(kErrTypeMismatch);
}

int32_t Variant::toLong() const { return toInt32(toDouble()); }
int16_t Variant::toInteger() const { return toInt16(toDouble()); }
uint8_t Variant::toByte() const { return hvx::toByte(toDouble()); }

bool Variant::toBool() const {
  if (const auto* text = std::get_if<std::string>(&value_)) {
    if (keysEqual(*text, "True")) return true;
    if (keysEqual(*text, "False")) return false;
  }
  return toDouble() != 0.0;
}

std::string Variant::toString() const {
  switch (kind()) {
    case Kind::Empty: return "";
    case Kind::Boolean: return std::get<bool>(value_) ? "True" : "False";
    case Kind::Byte: return std::to_string(std::get<uint8_t>(value_));
    case Kind::Integer: return std::to_string(std::get<int16_t>(value_));
    case Kind::Long: return std::to_string(std::get<int32_t>(value_));
    case Kind::Double: return CStr(std::get<double>(value_));
    case Kind::String: return std::get<std::string>(value_);
  }
  return "";
}

int32_t variantMod(const Variant& a, const Variant& b) {
  // Both operands are converted before the divisor is checked, so a conversion error in a is
  // raised before a zero divisor is reported.
  int32_t dividend = a.toLong();
  int32_t divisor = b.toLong();
  if (divisor == 0) throw RuntimeError(kErrDivisionByZero);
  // Any remainder by -1 is 0; returning early skips -2147483648 % -1, whose quotient 2147483648
  // does not fit in 32 bits.
  if (divisor == -1) return 0;  // avoids the one quotient that overflows
  return dividend % divisor;
}

}  // namespace hvx
