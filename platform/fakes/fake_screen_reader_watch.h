#pragma once
// A screen reader that a test brings and sends away, installed as the program's watch while it
// lives (made before what follows a reader, so that it is the watch they take).
#include "platform/qt/screen_reader_watch.h"

namespace hvx::platform::fakes {

class FakeScreenReaderWatch : public qt::ScreenReaderWatch {
 public:
  FakeScreenReaderWatch() { qt::setScreenReaderWatch(this); }
  ~FakeScreenReaderWatch() override { qt::setScreenReaderWatch(nullptr); }
  using qt::ScreenReaderWatch::setReaderRuns;
};

}  // namespace hvx::platform::fakes
