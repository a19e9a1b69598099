#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/collection.h"
#include "runtime/export.h"
#include "testlib/model/ctest_param.h"
#include "testlib/model/variant.h"

namespace hvxtest {

// The named parameters of one test, in order of addition, keyed by each parameter's Name
// without regard to letter case. Positions count from 1.
class HVX_EXPORT CTestParams {
 public:
  // Adds Param under the key Param->Name(). False (and the set unchanged) when the key is
  // already present, when Param is null, or when the addition fails for any other reason.
  bool Add(const std::shared_ptr<CTestParam>& Param);
  // Run-time error 9 outside 1..Count.
  std::shared_ptr<CTestParam> ItemByIdx(int32_t Index) const;
  // Run-time error 5 for an unknown key.
  std::shared_ptr<CTestParam> ItemByKey(const std::string& Key) const;
  int32_t Count() const;
  // A number removes that position (error 9 when outside), a text that key (error 5 when
  // unknown).
  void Remove(const Variant& vntIndexKey);
  // The parameters in order of addition (a snapshot; the enumerator of the set).
  std::vector<std::shared_ptr<CTestParam>> NewEnum() const;
  void Clear();

 private:
  hvx::Collection<std::shared_ptr<CTestParam>> items_;
};

}  // namespace hvxtest
