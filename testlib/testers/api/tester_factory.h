#pragma once
#include <array>
#include <functional>
#include <memory>

#include "runtime/export.h"
#include "testlib/testers/api/drive.h"
#include "testlib/testers/api/memory.h"
#include "testlib/testers/api/monitor.h"
#include "testlib/testers/api/network_adapter.h"
#include "testlib/testers/api/processor.h"
#include "testlib/testers/api/serial.h"
#include "testlib/testers/api/sound_card.h"
#include "testlib/testers/api/test_window.h"
#include "testlib/testers/api/video_card.h"

namespace hvxtest {

// Where the engine gets its testers. The engine binds each new tester to its event sink
// (setEventSink). A kind without a maker gives no tester (null): the engine then takes the
// runner's error path. Each tester module installs its maker; tests install fakes.
//
// The keyboard and mouse windows are one shared instance per window, made on first use and
// kept until reset().
class HVX_EXPORT TesterFactory {
 public:
  template <typename T>
  using Maker = std::function<std::shared_ptr<T>()>;
  using WindowMaker = std::function<std::shared_ptr<ITestWindow>()>;

  // The process-wide factory the engine uses unless it is given another.
  static TesterFactory& instance();

  void setProcessorMaker(Maker<IProcessor> maker) { processor_ = std::move(maker); }
  void setMemoryMaker(Maker<IMemory> maker) { memory_ = std::move(maker); }
  void setDriveMaker(Maker<IDrive> maker) { drive_ = std::move(maker); }
  void setVideoCardMaker(Maker<IVideoCard> maker) { videoCard_ = std::move(maker); }
  void setMonitorMaker(Maker<IMonitor> maker) { monitor_ = std::move(maker); }
  void setSoundCardMaker(Maker<ISoundCard> maker) { soundCard_ = std::move(maker); }
  void setSerialMaker(Maker<ISerial> maker) { serial_ = std::move(maker); }
  void setNetworkAdapterMaker(Maker<INetworkAdapter> maker) { networkAdapter_ = std::move(maker); }
  void setWindowMaker(TestWindowKind kind, WindowMaker maker);

  std::shared_ptr<IProcessor> CreateProcessor() const { return make(processor_); }
  std::shared_ptr<IMemory> CreateMemory() const { return make(memory_); }
  std::shared_ptr<IDrive> CreateDrive() const { return make(drive_); }
  std::shared_ptr<IVideoCard> CreateVideoCard() const { return make(videoCard_); }
  std::shared_ptr<IMonitor> CreateMonitor() const { return make(monitor_); }
  std::shared_ptr<ISoundCard> CreateSoundCard() const { return make(soundCard_); }
  std::shared_ptr<ISerial> CreateSerial() const { return make(serial_); }
  std::shared_ptr<INetworkAdapter> CreateNetworkAdapter() const { return make(networkAdapter_); }

  // The shared instance of a window, made on first use; null when no maker is installed.
  std::shared_ptr<ITestWindow> TestWindow(TestWindowKind kind);

  // Removes every maker and drops the shared windows.
  void reset();

 private:
  template <typename T>
  static std::shared_ptr<T> make(const Maker<T>& maker) {
    return maker ? maker() : nullptr;
  }

  Maker<IProcessor> processor_;
  Maker<IMemory> memory_;
  Maker<IDrive> drive_;
  Maker<IVideoCard> videoCard_;
  Maker<IMonitor> monitor_;
  Maker<ISoundCard> soundCard_;
  Maker<ISerial> serial_;
  Maker<INetworkAdapter> networkAdapter_;
  static constexpr size_t kWindowKinds = 4;
  std::array<WindowMaker, kWindowKinds> windowMakers_;
  std::array<std::shared_ptr<ITestWindow>, kWindowKinds> windows_;
};

}  // namespace hvxtest
