/*
 * Maps error numbers to their standard texts and turns a caught exception into an ErrorInfo. A
 * RuntimeError keeps its number and text, bad_alloc becomes out of memory, and any other
 * std::exception becomes an invalid call carrying its what() text.
 */
#include "runtime/error.h"

#include <exception>
#include <new>

namespace hvx {

std::string standardErrorText(int number) {
  switch (number) {
    case kErrInvalidCall: return "Invalid procedure call or argument";
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrSubscript: return "Subscript out of range";
    case kErrDivisionByZero: return "Division by zero";
    case kErrTypeMismatch: return "Type mismatch";
    // The binder fills in the library and function; these are the bare texts.
    case kErrFileNotFound: return "File not found";
    case kErrEntryPoint: return "Can't find DLL entry point";
    case kErrDuplicateKey: return "This key is already associated with an element of this collection";
    // Numbers without a standard text get an empty description.
    default: return "";
  }
}

RuntimeError::RuntimeError(int number) : RuntimeError(number, standardErrorText(number)) {}

RuntimeError::RuntimeError(int number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

ErrorInfo errorInfoOf(const std::exception& e) {
  if (auto* runtime = dynamic_cast<const RuntimeError*>(&e))
    return {runtime->number(), runtime->description()};
  if (dynamic_cast<const std::bad_alloc*>(&e)) return {kErrOutOfMemory, standardErrorText(kErrOutOfMemory)};
  return {kErrInvalidCall, e.what()};
}

ErrorInfo currentErrorInfo() {
  try {
    // Rethrows the exception currently being handled. If no exception is active, throw; calls
    // std::terminate, which pendingErrorInfo avoids by checking std::current_exception first.
    throw;
  } catch (const std::exception& e) {
    return errorInfoOf(e);
  } catch (...) {
    // An exception not derived from std::exception has no text of its own, so it gets the
    // invalid-call text.
    return {kErrInvalidCall, standardErrorText(kErrInvalidCall)};
  }
}

ErrorInfo pendingErrorInfo() {
  if (!std::current_exception()) return {};
  return currentErrorInfo();
}

}  // namespace hvx
