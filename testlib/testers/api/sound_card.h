#pragma once
#include <cstdint>
#include <string>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The sound-card tester. It raises status and completion only (no comment lines); its
// status Percent 1000 marks the start of a test and 1100 the end of a played file.
class ISoundCard : public virtual ITesterContract {
 public:
  virtual bool TestSoundFile(std::string& strTestName, std::string& strFileName,
                             std::string& strMultimediaAlias) = 0;
  virtual bool TestSpeaker(std::string& strTestName, int32_t lngTestsNo) = 0;
};

}  // namespace hvxtest
