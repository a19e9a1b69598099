#pragma once
#include <stdexcept>
#include <string>

namespace hvx {

// Run-time error numbers with the standard texts callers show to the user.
enum RuntimeErrorNumber : int {
  kErrInvalidCall = 5,       // "Invalid procedure call or argument"
  kErrOverflow = 6,          // "Overflow"
  kErrOutOfMemory = 7,       // "Out of memory"
  kErrSubscript = 9,         // "Subscript out of range"
  kErrDivisionByZero = 11,   // "Division by zero"
  kErrTypeMismatch = 13,     // "Type mismatch"
  kErrFileNotFound = 53,     // "File not found: <library>"
  kErrEntryPoint = 453,      // "Can't find DLL entry point <function> in <library>"
  kErrDuplicateKey = 457,    // "This key is already associated with an element of this collection"
};

// The standard text of a run-time error number ("" for numbers without one).
std::string standardErrorText(int number);

// A run-time error as the procedures that "catch every run-time error" see it.
// Never thrown across a native export.
class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(int number);                      // standard text
  RuntimeError(int number, std::string description);
  int number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }

 private:
  int number_;
  std::string description_;
};

// Number and description of any exception caught at a procedure's boundary:
// a RuntimeError keeps its own; std::bad_alloc is 7; any other std::exception is 5
// with its what() text.
struct ErrorInfo {
  int number = 0;
  std::string description;
};
ErrorInfo errorInfoOf(const std::exception& e);
// For use inside a catch (...) block.
ErrorInfo currentErrorInfo();
// The error being handled right now, wherever the call is made from: inside a catch block
// (or a function it calls) its number and description, elsewhere 0 and "".
ErrorInfo pendingErrorInfo();

}  // namespace hvx
