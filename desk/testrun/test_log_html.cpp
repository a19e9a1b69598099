/*
 * Builds the HTML test log table, escaping every line so that a line's text cannot add markup.
 */
#include "desk/testrun/test_log_html.h"

namespace hvx::desk {

std::string escapeHtml(const std::string& text) {
  std::string out;
  // The input size is only a lower bound, since each escaped character grows to several.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string testLogHtml(const std::vector<std::string>& lines) {
  std::string html =
      "<TABLE BORDER=1 width='100%'><TR height='50px' valign='middle'><TD align='center'>Test Log</TD></TR>"
      "<TR><TD><BR>";
  // For example, "a<b" becomes "a&lt;b<BR>". An empty list leaves the head followed directly by
  // the closing "<BR></TD></TR></TABLE>".
  for (const std::string& line : lines) html += escapeHtml(line) + "<BR>";
  html += "<BR></TD></TR></TABLE>";
  return html;
}

}  // namespace hvx::desk
