#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/collection.h"
#include "runtime/export.h"
#include "testlib/model/ctest.h"

namespace hvxtest {

// The ordered queue of tests, addressed from 1. The same CTest may stand at several positions.
class HVX_EXPORT CTests {
 public:
  // Appends Test; False (the list unchanged) when Test is null or the list refuses it.
  bool Add(const std::shared_ptr<CTest>& Test);
  // Run-time error 9 outside 1..Count.
  std::shared_ptr<CTest> ItemByIdx(int32_t Index) const;
  int32_t Count() const;
  // The tests in order (a snapshot; the enumerator of the list).
  std::vector<std::shared_ptr<CTest>> NewEnum() const;
  void Clear();
  // The plain-text report of every test: one fixed-width row per test, then a line of 138
  // underscores; lines end in CR LF. Run-time error 5 (and no text) when a test's
  // "Name (Pass n of m) " head is longer than 70 characters.
  std::string LogToString() const;

 private:
  hvx::Collection<std::shared_ptr<CTest>> items_;
};

}  // namespace hvxtest
