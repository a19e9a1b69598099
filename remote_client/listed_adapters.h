#pragma once
// The network adapters this computer tells the controller of: exactly the ones its own Network
// page lists (CHardwareConfig::IsNetCardListed: an interface with a device of its own), in the
// adapter library's order. The controller numbers them 0, 1, … in that order, so a network
// test it sends names its adapter by that number; the number is turned back into the adapter
// library's before the engine sees the test.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testlib/engine/engine_builder.h"
#include "testlib/hwconfig/hardware_config.h"

namespace hvx::remoteclient {

class ListedAdapters {
 public:
  // Reads the adapters through `hardware`; an adapter list that cannot be had lists none.
  static ListedAdapters Read(const hvxtest::CHardwareConfig& hardware);

  const std::vector<std::string>& names() const { return names_; }
  const std::vector<int32_t>& types() const { return types_; }
  // The adapter library's number of the adapter the controller numbers `listed`; -1, which
  // names no adapter, for a number this computer never gave.
  int32_t libraryIndex(int32_t listed) const;

 private:
  std::vector<std::string> names_;
  std::vector<int32_t> types_;
  std::vector<int32_t> indexes_;   // each one's number in the adapter library's list
};

// The engine as the controller numbers the adapters: every test goes to the engine unchanged,
// except that a network test's adapter number becomes the adapter library's.
class ListedAdapterEngine final : public hvxtest::EngineBuilder {
 public:
  ListedAdapterEngine(std::shared_ptr<hvxtest::CTestMain> engine, ListedAdapters adapters)
      : EngineBuilder(std::move(engine)), adapters_(std::move(adapters)) {}
  void AddNETCARDSTest(int32_t lngTestCode, int32_t lngTestsNo, int32_t lngNetCardID, const std::string& strReadIn,
                       const std::string& strReadOut, const std::string& strWriteIn,
                       const std::string& strWriteOut) override {
    EngineBuilder::AddNETCARDSTest(lngTestCode, lngTestsNo, adapters_.libraryIndex(lngNetCardID), strReadIn, strReadOut,
                                   strWriteIn, strWriteOut);
  }

 private:
  ListedAdapters adapters_;
};

}  // namespace hvx::remoteclient
