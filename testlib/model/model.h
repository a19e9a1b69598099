#pragma once
// The test library's data model in one include.
#include "testlib/model/cdevice.h"
#include "testlib/model/ctest.h"
#include "testlib/model/ctest_log.h"
#include "testlib/model/ctest_param.h"
#include "testlib/model/ctest_params.h"
#include "testlib/model/ctests.h"
#include "testlib/model/enums.h"
#include "testlib/model/variant.h"
