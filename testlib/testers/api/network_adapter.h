#pragma once
#include <cstdint>
#include <string>

#include "testlib/testers/contract/tester_contract.h"

namespace hvxtest {

// The network-adapter tester: code 1 pings the adapter's own address, 2 and 3 copy a file.
class INetworkAdapter : public virtual ITesterContract {
 public:
  virtual bool Test(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, std::string& strReadIn,
                    std::string& strReadOut, std::string& strWriteIn, std::string& strWriteOut) = 0;
};

}  // namespace hvxtest
