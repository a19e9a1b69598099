#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "runtime/collection.h"
#include "runtime/export.h"
#include "testlib/model/ctest_params.h"
#include "testlib/model/enums.h"
#include "testlib/model/variant.h"

namespace hvxtest {

// One queued test. Properties: P() reads, P(value) writes (see ctest_param.h).
class HVX_EXPORT CTest {
 public:
  CTest();

  const std::string& Name() const { return name_; }
  void Name(std::string value) { name_ = std::move(value); }

  int32_t Code() const { return code_; }
  void Code(int32_t value) { code_ = value; }

  // Processor tests: number of cores to use.
  int32_t Core() const { return core_; }
  void Core(int32_t value) { core_ = value; }

  // Processor tests: one byte per core; both accessors copy. Empty means "no array".
  std::vector<uint8_t> CoreMask() const { return coreMask_; }
  void CoreMask(const std::vector<uint8_t>& value) { coreMask_ = value; }

  int32_t Passes() const { return passes_; }
  void Passes(int32_t value) { passes_ = value; }

  int32_t CurrentPass() const { return currentPass_; }
  void CurrentPass(int32_t value) { currentPass_ = value; }

  const std::string& ComponentName() const { return componentName_; }
  void ComponentName(std::string value) { componentName_ = std::move(value); }

  // 0 (no component) until a builder sets it.
  EnumComponentType ComponentType() const { return componentType_; }
  void ComponentType(const EnumComponentType& value);

  // Never null: writing a null reference puts a new empty set in its place.
  std::shared_ptr<CTestParams> Parameters() const { return parameters_; }
  void Parameters(std::shared_ptr<CTestParams> value);

  // An ordered collection that nothing in the library fills or reads. Never null.
  std::shared_ptr<hvx::Collection<Variant>> Log() const { return log_; }
  void Log(std::shared_ptr<hvx::Collection<Variant>> value);

  EnumTestResult result() const { return result_; }
  void result(EnumTestResult value) { result_ = value; }

  // The text of result(): "Not started" ... "Skipped", "" for any other value.
  std::string ResultName() const;

  // The zero date (hvx::DateTime{}) until the engine stamps them.
  const hvx::DateTime& StartDate() const { return startDate_; }
  void StartDate(const hvx::DateTime& value);
  const hvx::DateTime& EndDate() const { return endDate_; }
  void EndDate(const hvx::DateTime& value);

 private:
  std::string name_;
  int32_t code_ = 0;
  int32_t core_ = 0;
  std::vector<uint8_t> coreMask_;
  int32_t passes_ = 1;
  int32_t currentPass_ = 1;
  std::string componentName_;
  EnumComponentType componentType_ = static_cast<EnumComponentType>(0);
  std::shared_ptr<CTestParams> parameters_;
  std::shared_ptr<hvx::Collection<Variant>> log_;
  EnumTestResult result_ = TESTRES_NOTSTARTED;
  hvx::DateTime startDate_;
  hvx::DateTime endDate_;
};

}  // namespace hvxtest
