#pragma once
// The test library's data model in one include.
//
// Property convention of every class in the test library (model, engine, testers): a property
// P is read with P() and written with P(value) — one name for both, spelled exactly as the
// property is named (Name()/Name("x"), result()/result(TESTRES_OK), CreateLog()/CreateLog(true)).
// Objects that are shared (tests, parameter sets, logs) are held by std::shared_ptr.
#include "testlib/model/cdevice.h"
#include "testlib/model/ctest.h"
#include "testlib/model/ctest_log.h"
#include "testlib/model/ctest_param.h"
#include "testlib/model/ctest_params.h"
#include "testlib/model/ctests.h"
#include "testlib/model/enums.h"
#include "testlib/model/variant.h"
