#pragma once
// A CProcessor bound to a recording event sink, with the fake HalvexCPU in the library's
// place and a scripted message pump. Library calls, events and pumps land in one journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/scripted_message_pump.h"
#include "runtime/native_binding.h"
#include "runtime/random.h"
#include "testlib/testers/processor/cprocessor.h"
#include "testlib/testers/processor/test64_verdict.h"
#include "tests/testlib/processor/fake_halvex_cpu.h"

namespace hvxtest::processor_tests {

inline std::vector<std::string>& Journal() { return fake_cpu::control().journal; }

class RecordingSink : public ITesterEvents {
 public:
  void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                             int32_t Percent) override {
    Journal().push_back("status(" + Name + "|" + Parameters + "|" + Log + "|" + std::to_string(Percent) + ")");
  }
  void TestCompletion(std::string& Name, int32_t result) override {
    Journal().push_back("completion(" + Name + "|" + std::to_string(result) + ")");
  }
  void LogComment(std::string& Name) override { Journal().push_back("comment(" + Name + ")"); }
};

class ProcessorTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kSeed = 20240307;

  ProcessorTest() : pumpScope_(pump) {
    fake_cpu::reset();
    hvx::NativeLibrary::overridePath("HalvexCPU", FAKE_HALVEX_CPU_PATH);
    ForgetTest64BitVerdictForTesting();
    hvx::randomize(kSeed);
    cpu->setEventSink(sink);
    pump.onEveryPump([] { Journal().push_back("pump"); });
  }
  ~ProcessorTest() override {
    hvx::NativeLibrary::clearOverrides();
    ForgetTest64BitVerdictForTesting();
  }

  // The journal lines that start with one of the prefixes, in order.
  static std::vector<std::string> Lines(std::initializer_list<std::string> prefixes) {
    std::vector<std::string> out;
    for (const auto& line : Journal())
      for (const std::string& prefix : prefixes)
        if (line.rfind(prefix, 0) == 0) {
          out.push_back(line);
          break;
        }
    return out;
  }
  static std::vector<std::string> Events() { return Lines({"status(", "completion(", "comment("}); }
  // Percents of the status events that carry a core label.
  static std::vector<int> CorePercents() {
    std::vector<int> out;
    for (const auto& line : Lines({"status("}))
      if (line.find(" (Core ") != std::string::npos) out.push_back(std::stoi(line.substr(line.rfind('|') + 1)));
    return out;
  }

  hvx::platform::fakes::ScriptedMessagePump pump;
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  std::shared_ptr<CProcessor> cpu = std::make_shared<CProcessor>();

 private:
  hvx::platform::fakes::ScopedMessagePump pumpScope_;
};

}  // namespace hvxtest::processor_tests
