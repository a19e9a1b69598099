#pragma once
#include <cstdint>
#include <string>

namespace hvxtest {

// The engine's four events, called synchronously on the client's thread while a run is in
// progress. Strings travel by reference as the event interface passes them. A handler may
// call PauseTests, ResumeTests, AbortTests and MessageSendPercent, and may release its
// reference to the engine; it must not call ExecuteTests (a nested run is refused).
class ITestMainEvents {
 public:
  virtual ~ITestMainEvents() = default;
  // Percent 0 opens a test, 100 closes it, -1 marks Log as an error text; an empty text
  // carries no new value for its field.
  virtual void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                                     int32_t Percent) = 0;
  virtual void TestCompletion(std::string& Name, int32_t result) = 0;  // an EnumTestResult value
  virtual void LogComment(std::string& Name) = 0;
  virtual void TestsOverallProgress(int32_t lngValue) = 0;
};

}  // namespace hvxtest
