#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/sysroot.h"

namespace hvx::hwdesc {

// One "processor" block of /proc/cpuinfo: its keys and values, trimmed.
using CpuinfoBlock = std::map<std::string, std::string>;

std::vector<CpuinfoBlock> readCpuinfo(const platform::SysRoot& root);

}  // namespace hvx::hwdesc
