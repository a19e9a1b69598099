#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_pump.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "runtime/error.h"
#include "runtime/export.h"
#include "testlib/engine/logical_drives.h"
#include "testlib/engine/test_main_events.h"
#include "testlib/model/ctest.h"
#include "testlib/model/ctests.h"
#include "testlib/model/enums.h"
#include "testlib/model/variant.h"
#include "testlib/testers/api/tester_factory.h"
#include "testlib/testers/tester_events.h"

namespace hvxtest {

// What the engine reaches the outside through. A null member means the process-wide one
// (TesterFactory::instance(), platform messagePump(), ui(), screen(), the system's drives).
struct EngineServices {
  TesterFactory* testers = nullptr;
  hvx::platform::IMessagePump* pump = nullptr;
  hvx::platform::IUi* ui = nullptr;
  hvx::platform::IScreen* screen = nullptr;
  ILogicalDrives* drives = nullptr;
};

// The test engine: a queue of tests built with the Add…Test builders, run in order by
// ExecuteTests on the caller's thread, with the testers' events relayed to one client sink.
// Pause, resume and abort arrive re-entrantly while the run pumps messages. Always held by a
// shared_ptr (Create): the engine keeps itself alive while it runs and raises events, so a
// client may release it from inside its own event handler.
class HVX_EXPORT CTestMain : public std::enable_shared_from_this<CTestMain> {
 public:
  static std::shared_ptr<CTestMain> Create(EngineServices services = {});
  ~CTestMain();
  CTestMain(const CTestMain&) = delete;
  CTestMain& operator=(const CTestMain&) = delete;

  // The client's event sink (none by default); the client keeps it alive while attached.
  void EventSink(ITestMainEvents* sink) { sink_ = sink; }

  // The queue; a client may put a list of its own in its place.
  std::shared_ptr<CTests> Tests() const { return mvarTests; }
  void Tests(std::shared_ptr<CTests> value) { mvarTests = std::move(value); }

  EnumTestMode TestMode() const { return mvarTestMode; }
  void TestMode(EnumTestMode value) { mvarTestMode = value; }

  // Least rise of Percent between two relayed status events; ExecuteTests sets it to 20.
  // The write converts to a 32-bit integer (half to even; error 13 for text that is no number).
  Variant MessageSendPercent() const { return Variant(mvarlngMessageSendPercent); }
  void MessageSendPercent(const Variant& value) { mvarlngMessageSendPercent = value.toLong(); }

  void SetTestsCountAndIndex(int32_t lngTestsNo, int32_t lngTestIndex);
  void PauseTests();
  void ResumeTests();
  void AbortTests();
  void ClearAllTests();
  std::string GetEntireErrorDescription() const;
  void RecordError(std::string& strErrorProc);
  // Runs the queue; always returns False. A call made while a run is in progress (from an
  // event handler) is refused: it returns False at once and changes nothing.
  bool ExecuteTests();

  // Builders: each queues exactly one test and checks no argument; an error (for example a
  // drive letter out of range) reaches the caller and the test is not queued.
  void AddCPUManualTest(int32_t TestCode, const Variant& TestVal1, const Variant& TestVal2, int32_t RegMask,
                        int32_t OpMask, int32_t lngCoreCount);
  void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, const std::string& strReadIn,
                       const std::string& strReadOut, const std::string& strWriteIn,
                       const std::string& strWriteOut);
  void AddCPUTest(int32_t ID, int32_t TestCode, int32_t TestsNo, int32_t lCores,
                  const std::vector<uint8_t>& CoresMask);
  void AddMemoryManualTest(int32_t lngPercent, uint8_t bByteTest, int32_t lngMaxErrors);
  void AddMemoryTest(int32_t ID, int32_t TestCode, int32_t Percent);
  void AddDriveManualTest(int32_t lTestCode, int32_t lngDriveIndex, int32_t lFileSize, int32_t lNoCompars,
                          int32_t lTrack);
  void AddHDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent);
  void AddCDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                 int32_t FileInitSize, int32_t TrackPercent);
  void AddFDDTest(int32_t ID, int32_t TestCode, int32_t DriveNo, int32_t RndTests, int32_t FileMaxStep,
                  int32_t FileInitSize, int32_t TrackPercent);
  void AddVideoFileTest(int32_t lTestCode);
  // lngValues must hold the entries 0 … lngTestsNo − 1 (else error 9).
  void AddVideoMemoryTest(int32_t ID, int32_t TestCode, int32_t lngTestsNo, const std::vector<int32_t>& lngValues,
                          int32_t lngSleep);
  void AddMonitorTest(int32_t ID, int32_t TestCode, int32_t lngSleep);
  void AddSoundTest(int32_t lngTestCode, int32_t lngTestsNo);
  void AddKeyboardTest();
  void AddMouseTest(int32_t lngTestCode);
  void AddSerialTest(int32_t lngTestCode, int32_t lngComPort);
  void AddUSBTest(int32_t lngTestCode);

 private:
  explicit CTestMain(EngineServices services);

  // Relays one tester's events to the engine's handlers; which rules apply depends on kind.
  enum class RelayKind { Standard, Memory, Sound };
  class TesterRelay : public ITesterEvents {
   public:
    TesterRelay(std::weak_ptr<CTestMain> engine, RelayKind kind) : engine_(std::move(engine)), kind_(kind) {}
    void TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log,
                               int32_t Percent) override;
    void TestCompletion(std::string& Name, int32_t result) override;
    void LogComment(std::string& Name) override;

   private:
    std::weak_ptr<CTestMain> engine_;
    RelayKind kind_;
  };

  // A tester from the factory, bound to a relay; error 429 when the factory has none.
  template <typename T>
  std::shared_ptr<T> Bind(std::shared_ptr<T> tester, const std::shared_ptr<TesterRelay>& relay,
                          const char* className);
  // Ends a tester's binding and releases it.
  template <typename T>
  static void Release(std::shared_ptr<T>& tester);

  // Services, resolved at each use.
  TesterFactory& testers() const;
  hvx::platform::IMessagePump& pump() const;
  hvx::platform::IUi& userInterface() const;
  hvx::platform::IScreen& screen() const;
  ILogicalDrives& drives();
  CTests& queue() const;
  ITesterContract* RunningTester() const;
  // Every tester the engine holds now.
  std::vector<ITesterContract*> HeldTesters() const;
  // While the run is paused, the tester about to run a test is paused first.
  void HandPauseTo(ITesterContract* tester);

  // Relay rules.
  void OnTesterStatus(RelayKind kind, std::string& Name, std::string& Parameters, std::string& Log,
                      int32_t Percent);
  void OnTesterCompletion(std::string& Name, int32_t result);
  void OnTesterComment(std::string& Name);

  // The engine's own events.
  void RaiseTestStatusInformation(std::string Name, std::string Parameters, std::string Log, int32_t Percent);
  void RaiseTestCompletion(std::string Name, int32_t result);
  void RaiseLogComment(std::string Name);
  void RaiseTestsOverallProgress(int32_t lngValue);

  // Run steps.
  void RunOne(const std::shared_ptr<CTest>& t);
  void RunKeyboardTest(CTest& t);
  void RunMouseTest(CTest& t);
  void SettleRunningTest(CTest& t);
  void ReleaseTesters();
  int32_t OverallProgress() const;
  void ShowRunnerError(const char* procedure, const hvx::ErrorInfo& error);
  template <typename Body>
  void RunGuarded(const char* procedure, Body&& body);

  // Runners, one per component kind.
  void TestCPU(CTest& t);
  void TestMemory(CTest& t);
  void TestDrive(CTest& t);
  void TestVideo(CTest& t);
  void TestMonitor(CTest& t);
  void TestSound(CTest& t);
  void TestSerial(CTest& t);
  void TestUSB(CTest& t);
  void TestNETCARDS(CTest& t);

  // A standard drive test of one component (the three standard drive builders).
  void AddStandardDriveTest(EnumComponentType type, int32_t TestCode, int32_t DriveNo, int32_t RndTests,
                            int32_t FileMaxStep, int32_t FileInitSize, int32_t TrackPercent);

  EngineServices services_;
  std::unique_ptr<ILogicalDrives> systemDrives_;
  ITestMainEvents* sink_ = nullptr;

  std::shared_ptr<CTests> mvarTests;
  EnumTestMode mvarTestMode = Display;
  int32_t mvarlngMessageSendPercent = 0;
  int32_t mvarlngTestsNo = -1;
  int32_t mvarlngTestIndex = -1;
  bool mvarblnAbort = false;
  // The run's pause: set by PauseTests during a run, cleared by ResumeTests and at its end.
  // It outlives the test it was clicked in, so a pause between two tests holds the next one.
  bool mvarblnPause = false;
  std::vector<ITesterContract*> pausedTesters_;   // testers this pause has reached
  bool mvarblnRunning = false;        // ExecuteTests is in progress
  bool mvarblnMemAllocated = false;   // this run holds its test memory
  std::shared_ptr<CTest> mvaroCurrentTest;
  int32_t mvarlngLastPercent = 0;
  int32_t mvarlngErrNumber = 0;
  std::string mvarstrErrDescription;
  std::string mvarstrErrProc;

  // The event sinks the testers are bound to (held weakly by them).
  std::shared_ptr<TesterRelay> standardRelay_;
  std::shared_ptr<TesterRelay> memoryRelay_;
  std::shared_ptr<TesterRelay> soundRelay_;

  std::shared_ptr<IProcessor> mvaroProcessor;
  std::shared_ptr<IMemory> mvaroMemory;
  std::shared_ptr<IDrive> mvaroDrive;
  std::shared_ptr<IVideoCard> mvaroVideoCard;
  std::shared_ptr<IMonitor> mvaroMonitor;
  std::shared_ptr<ISoundCard> mvaroSoundCard;
  std::shared_ptr<ISerial> mvaroSerial;
  std::shared_ptr<INetworkAdapter> mvaroNetCard;
};

}  // namespace hvxtest
