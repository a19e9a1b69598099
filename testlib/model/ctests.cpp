/*
 * Keeps the test queue in a 1-based collection and renders its plain-text report. LogToString
 * calls reportRow for each test, and reportRow pads each field to its column with padded, which
 * measures width in characters through textLength. One oversized field throws, so no report is
 * returned.
 */
#include "testlib/model/ctests.h"

#include "runtime/date.h"
#include "runtime/date_format.h"
#include "runtime/error.h"

namespace hvxtest {
namespace {

constexpr int kHeadWidth = 70;
constexpr int kResultWidth = 20;
constexpr int kDateWidth = 20;
constexpr int kRuleWidth = 138;
constexpr const char* kLineEnd = "\r\n";

// Characters, not bytes, so a name outside ASCII keeps the columns.
int textLength(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string padded(const std::string& text, int width) {
  const int length = textLength(text);
  // A field that is too long throws instead of being truncated, so the result column also fails
  // beyond 20 characters.
  if (length > width) throw hvx::RuntimeError(hvx::kErrInvalidCall);
  return text + std::string(static_cast<size_t>(width - length), ' ');
}

std::string reportRow(const CTest& test) {
  const std::string head = test.Name() + " (Pass " + std::to_string(test.CurrentPass()) + " of " +
                           std::to_string(test.Passes()) + ") ";
  std::string row = "| " + padded(head, kHeadWidth);
  row += "| " + padded(test.ResultName(), kResultWidth);
  row += "| ";
  row += hvx::isZeroDate(test.StartDate()) ? std::string(kDateWidth, ' ') : hvx::reportStamp(test.StartDate()) + " ";
  row += "| ";
  row += hvx::isZeroDate(test.EndDate()) ? std::string(kDateWidth, ' ') : hvx::reportStamp(test.EndDate()) + " |";
  return row + kLineEnd;
}

}  // namespace

bool CTests::Add(const std::shared_ptr<CTest>& Test) {
  try {
    if (!Test) return false;
    items_.add(Test);
    return true;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<CTest> CTests::ItemByIdx(int32_t Index) const { return items_.item(static_cast<int>(Index)); }

int32_t CTests::Count() const { return items_.count(); }

std::vector<std::shared_ptr<CTest>> CTests::NewEnum() const {
  std::vector<std::shared_ptr<CTest>> all;
  for (const auto& test : items_) all.push_back(test);
  return all;
}

void CTests::Clear() {
  const int n = items_.count();
  // Removes position 1 n times, since each removal shifts the later tests down.
  for (int i = 0; i < n; ++i) items_.remove(1);
}

std::string CTests::LogToString() const {
  std::string text;
  for (const auto& test : items_) text += reportRow(*test);
  // An empty queue still yields the closing rule on its own.
  return text + std::string(kRuleWidth, '_') + kLineEnd;
}

}  // namespace hvxtest
