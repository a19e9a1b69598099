#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The video-card tester: a list of colours over the whole screen, or one video file played
// in a window at (X, Y) of W x H pixels.
class IVideoCard : public virtual ITesterContract {
 public:
  virtual bool TestMemory(std::string& strName, int32_t& lngTestsNo, std::vector<int32_t>& lngColors,
                          int32_t lngSleep) = 0;
  virtual bool TestVideoFile(std::string& strTestName, std::string& strFileName,
                             std::string& strMultimediaAlias, int32_t X, int32_t Y, int32_t W,
                             int32_t H) = 0;
};

}  // namespace hvxtest
