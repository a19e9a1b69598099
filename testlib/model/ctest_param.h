#pragma once
#include <memory>
#include <string>

#include "runtime/export.h"
#include "testlib/model/variant.h"

namespace hvxtest {

// One named parameter of a queued test. No logic of its own.
//
// Property convention of the test library's classes: a property P is read with P() and
// written with P(value) — the same name for both, exactly as the property is named.
class HVX_EXPORT CTestParam {
 public:
  const std::string& Name() const { return name_; }
  void Name(std::string value) { name_ = std::move(value); }

  // A number or text. Writing a value drops an object reference held before.
  const Variant& Value() const { return value_; }
  void Value(Variant value) {
    value_ = std::move(value);
    object_.reset();
  }
  // The object-reference form of Value (the "set" write): writing one empties the value.
  void ValueObject(std::shared_ptr<void> object) {
    value_ = Variant();
    object_ = std::move(object);
  }
  const std::shared_ptr<void>& ValueObject() const { return object_; }

 private:
  std::string name_;
  Variant value_;
  std::shared_ptr<void> object_;
};

}  // namespace hvxtest
