#pragma once
// Small helpers the engine's builders and runners share. Private to the engine.
#include <cstdint>
#include <memory>
#include <string>

#include "testlib/model/ctest.h"
#include "testlib/model/ctest_param.h"
#include "testlib/model/enums.h"
#include "testlib/model/variant.h"

namespace hvxtest::engine {

// A new test record with its code, component and result "not started".
std::shared_ptr<CTest> NewTest(int32_t code, std::string componentName, EnumComponentType type);

// Adds one named parameter; a refused addition is ignored, as the builders do.
void AddParam(CTest& test, std::string key, Variant value);

// The value of a test's parameter; run-time error 5 when the key is missing.
Variant Param(const CTest& test, const std::string& key);

// The error a runner meets when the library holds no tester of its kind: 429, the number
// of an object that cannot be created.
[[noreturn]] void ThrowNoTester(const char* className);

inline bool HasFlag(int32_t code, int32_t flag) { return (code & flag) != 0; }

}  // namespace hvxtest::engine
