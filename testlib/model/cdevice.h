#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/export.h"
#include "testlib/model/variant.h"

namespace hvxtest {

// Events of CDevice, raised synchronously. Strings by reference, numbers by value.
class HVX_EXPORT IDeviceEvents {
 public:
  virtual ~IDeviceEvents() = default;
  virtual void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                     int32_t Percent) = 0;
  virtual void TestCompletion(std::string& Name, int32_t result) = 0;
};

// A small stand-alone event source with a percent step, for clients' own work.
class HVX_EXPORT CDevice {
 public:
  // The step of the status events, stored as given; Empty until written.
  const Variant& Percent() const { return percent_; }
  void Percent(Variant value) { percent_ = std::move(value); }

  // Raises TestStatusInformation when Percent is 0 or when Percent modulo the step is 0
  // (the step rounded half to even first; the remainder takes the dividend's sign).
  // A non-zero Percent with an Empty or 0 step is run-time error 11, with a step that is not
  // a number error 13; no event is raised then.
  void GenerateStatusEvent(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent);

  // The handler of the events; held weakly and kept alive while an event runs.
  void setEventSink(std::weak_ptr<IDeviceEvents> sink) { sink_ = std::move(sink); }

 private:
  Variant percent_;
  std::weak_ptr<IDeviceEvents> sink_;
};

}  // namespace hvxtest
