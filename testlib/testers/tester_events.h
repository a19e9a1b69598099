#pragma once
#include <cstdint>
#include <string>

namespace hvxtest {

// The three events every tester raises, called synchronously on the caller's thread.
// Strings travel by reference, as the event interface passes them; Percent and result by value.
// result is an EnumTestResult value.
class ITesterEvents {
 public:
  virtual ~ITesterEvents() = default;
  virtual void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                     int32_t Percent) = 0;
  virtual void TestCompletion(std::string& Name, int32_t result) = 0;
  virtual void LogComment(std::string& Name) = 0;
};

}  // namespace hvxtest
