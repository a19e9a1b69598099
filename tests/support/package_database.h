#pragma once
// A package database made up for a test: the text of its status file, as dpkg writes one.
#include <cstddef>
#include <string>

namespace hvx::testsupport {

// `installed` packages whose files are on the machine, in every state that counts as such (held,
// chosen for removal, waiting for triggers), and after every fourth of them one that is not
// (configuration files only, unpacked, half configured, half installed). Names and versions are
// as long as a desktop's: fifteen hundred packages fill each clean-up list well past 32,000 bytes.
std::string packageStatus(std::size_t installed);

}  // namespace hvx::testsupport
