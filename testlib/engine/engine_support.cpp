/*
 * Makes new test records with their code, component and a not-started result, attaches and reads
 * named parameters, and raises the can't-create error that runners and Bind use when the factory
 * returns no tester.
 */
#include "testlib/engine/engine_support.h"

#include "runtime/error.h"

namespace hvxtest::engine {

std::shared_ptr<CTest> NewTest(int32_t code, std::string componentName, EnumComponentType type) {
  auto test = std::make_shared<CTest>();
  test->Code(code);
  test->ComponentName(std::move(componentName));
  test->ComponentType(type);
  test->result(TESTRES_NOTSTARTED);
  return test;
}

void AddParam(CTest& test, std::string key, Variant value) {
  auto param = std::make_shared<CTestParam>();
  param->Name(std::move(key));
  param->Value(std::move(value));
  // The parameter is stored under its name, which is the key Param later looks it up by.
  test.Parameters()->Add(param);
}

Variant Param(const CTest& test, const std::string& key) {
  return test.Parameters()->ItemByKey(key)->Value();
}

void ThrowNoTester(const char* className) {
  throw hvx::RuntimeError(429, std::string("Can't create object ") + className);
}

}  // namespace hvxtest::engine
