#pragma once
// The checks a file-copy test makes on the user's paths before it copies anything.
#include <string>

namespace hvxtest::network {

// True when `path` names an existing regular file that is not hidden (its name does not
// begin with "."); folders, devices, pipes and sockets do not count. A lookup the system
// refuses for another reason than a missing name raises run-time error 75.
bool IsPlainExistingFile(const std::string& path);

// True when `destination` names an existing file, or else when the folder it would be made
// in exists: the text up to and including its last "/", or the current folder when it has no "/".
bool DestinationPlaceExists(const std::string& destination);

}  // namespace hvxtest::network
