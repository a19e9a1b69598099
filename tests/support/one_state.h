#pragma once
// A reading of the live machine by the program, checked against another view of it (a tool's
// output, a file under /proc or /sys) that may change at any moment: a package installed, an
// address renewed, a disk plugged in. The other view is read before and after the program's,
// and only a program reading between two equal ones is compared, so a test never fails because
// the machine changed between two reads. Read again while it changes.
#include <optional>
#include <utility>

namespace hvx::testsupport {

template <typename Program, typename Other>
struct OneState {
  Program program;   // the program's reading
  Other other;       // the other view, the same before and after it
};

// The first program reading that two equal readings of the other view enclose; nullopt when
// the other view changed around each of `attempts` tries (a test then skips, saying so).
template <typename ReadProgram, typename ReadOther>
auto readOneState(ReadProgram readProgram, ReadOther readOther, int attempts = 20)
    -> std::optional<OneState<decltype(readProgram()), decltype(readOther())>> {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    auto before = readOther();
    auto program = readProgram();
    auto after = readOther();
    if (before == after) {
      return OneState<decltype(readProgram()), decltype(readOther())>{std::move(program), std::move(after)};
    }
  }
  return std::nullopt;
}

// What a test says when the machine never held still.
inline constexpr const char* kMachineKeptChanging = "the machine kept changing while it was read";

}  // namespace hvx::testsupport
