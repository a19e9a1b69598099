/*
 * Out-of-line members of CTest. The constructor gives each test its own empty parameter set and
 * log collection, and the setters of both put a new empty one in place of a null argument, so
 * neither getter ever returns null. ResultName passes result_ through ResultText, and the date and
 * component-type setters assign only a value that differs.
 */
#include "testlib/model/ctest.h"

namespace hvxtest {

CTest::CTest()
    : parameters_(std::make_shared<CTestParams>()), log_(std::make_shared<hvx::Collection<Variant>>()) {}

void CTest::ComponentType(const EnumComponentType& value) {
  if (value != componentType_) componentType_ = value;
}

void CTest::Parameters(std::shared_ptr<CTestParams> value) {
  // A test always has a parameter set: the runners look parameters up without checking.
  parameters_ = value ? std::move(value) : std::make_shared<CTestParams>();
}

void CTest::Log(std::shared_ptr<hvx::Collection<Variant>> value) {
  log_ = value ? std::move(value) : std::make_shared<hvx::Collection<Variant>>();
}

std::string CTest::ResultName() const { return ResultText(result_); }

void CTest::StartDate(const hvx::DateTime& value) {
  if (value != startDate_) startDate_ = value;
}

void CTest::EndDate(const hvx::DateTime& value) {
  if (value != endDate_) endDate_ = value;
}

}  // namespace hvxtest
