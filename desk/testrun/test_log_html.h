#pragma once
// The test log a finished run hands to the test page: the window's lines in a one-cell table.
#include <string>
#include <vector>

namespace hvx::desk {

// & < > " ' as character references, so that text is shown as text and never read as markup.
std::string escapeHtml(const std::string& text);

// The table head, each line escaped and followed by "<BR>", then "<BR></TD></TR></TABLE>";
// no line breaks between the pieces.
std::string testLogHtml(const std::vector<std::string>& lines);

}  // namespace hvx::desk
