#pragma once
#include <string>
#include <string_view>

namespace hvx::xml {

// Makes any byte string fit to be an XML 1.0 text: well-formed UTF-8 passes unchanged, each
// byte that does not belong to a valid UTF-8 sequence (overlong forms and surrogates
// included) becomes U+FFFD, and characters XML 1.0 forbids (C0 controls other than TAB, LF
// and CR, U+FFFE, U+FFFF) are dropped. Hardware strings come from firmware and drivers and
// may hold anything, yet the serialised description must always parse again.
std::string sanitizeText(std::string_view raw);

}  // namespace hvx::xml
