#include "testlib/model/ctest_params.h"

#include "runtime/error.h"

namespace hvxtest {

bool CTestParams::Add(const std::shared_ptr<CTestParam>& Param) {
  try {
    if (!Param) return false;
    // An unnamed parameter cannot be found by key; the collection keeps it without one.
    items_.add(Param, Param->Name());
    return true;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<CTestParam> CTestParams::ItemByIdx(int32_t Index) const { return items_.item(static_cast<int>(Index)); }

std::shared_ptr<CTestParam> CTestParams::ItemByKey(const std::string& Key) const {
  // The empty text is no key: looking it up fails like any unknown key.
  if (Key.empty()) throw hvx::RuntimeError(hvx::kErrInvalidCall);
  return items_.item(std::string_view(Key));
}

int32_t CTestParams::Count() const { return items_.count(); }

void CTestParams::Remove(const Variant& vntIndexKey) {
  if (vntIndexKey.isString()) {
    const std::string key = vntIndexKey.toString();
    if (key.empty()) throw hvx::RuntimeError(hvx::kErrInvalidCall);
    items_.remove(std::string_view(key));
    return;
  }
  items_.remove(static_cast<int>(vntIndexKey.toLong()));
}

std::vector<std::shared_ptr<CTestParam>> CTestParams::NewEnum() const {
  std::vector<std::shared_ptr<CTestParam>> all;
  for (const auto& param : items_) all.push_back(param);
  return all;
}

void CTestParams::Clear() {
  const int n = items_.count();
  for (int i = 0; i < n; ++i) items_.remove(1);
}

}  // namespace hvxtest
