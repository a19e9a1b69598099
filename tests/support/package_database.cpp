/*
 * Builds the text of a dpkg status file. stanza formats one package record, and packageStatus
 * writes the requested number of installed packages, cycling through six installed states, with
 * one not-installed package after every fourth.
 */
#include "tests/support/package_database.h"

#include <algorithm>
#include <array>

namespace hvx::testsupport {
namespace {

std::string stanza(const std::string& package, const std::string& status, const std::string& arch,
                   const std::string& extra) {
  // The continuation line starts with a space and holds the text of a Status field, which a reader
  // matching fields only at the start of a line skips.
  return "Package: " + package + "\nStatus: " + status + "\nPriority: optional\nSection: misc\n" +
         "Maintainer: Halvex tests <tests@example.org>\nArchitecture: " + arch + "\nVersion: 2:1.24.0-3+deb12u1\n" +
         extra + "Description: a package of a made-up desktop\n a continuation line: Status: install ok installed\n\n";
}

}  // namespace

std::string packageStatus(std::size_t installed) {
  struct State {
    const char* status;
    const char* extra;
  };
  static constexpr std::array<State, 6> kInstalled = {{
      {"install ok installed", ""},
      {"hold ok installed", ""},
      {"deinstall ok installed", ""},
      {"install ok triggers-pending", "Triggers-Pending: /usr/share/halvex-fixture\n"},
      {"install ok triggers-awaited", "Triggers-Awaited: halvex-fixture-desktop-package-00003\n"},
      {"install reinstreq installed", ""},
  }};
  static constexpr std::array<const char*, 4> kNotInstalled = {
      "deinstall ok config-files", "install ok unpacked", "install ok half-configured",
      "install reinstreq half-installed"};
  std::string text;
  for (std::size_t i = 0; i < installed; ++i) {
    std::string number = std::to_string(i);
    // Zero-pads the index to five digits: 7 becomes "00007". An index of six or more digits is
    // left as it is.
    number.insert(0, 5 - std::min<std::size_t>(5, number.size()), '0');
    const State& state = kInstalled[i % kInstalled.size()];
    // Every third package (i = 0, 3, 6 ...) is architecture-independent. The installed state
    // cycles with i % 6.
    text += stanza("halvex-fixture-desktop-package-" + number, state.status, i % 3 == 0 ? "all" : "amd64",
                   state.extra);
    // i = 3 adds the first not-installed package, with kNotInstalled[0]; i = 7 adds one with
    // kNotInstalled[1]; the four states repeat every sixteen installed packages.
    if (i % 4 == 3)
      text += stanza("halvex-fixture-gone-package-" + number, kNotInstalled[(i / 4) % kNotInstalled.size()], "amd64", "");
  }
  return text;
}

}  // namespace hvx::testsupport
