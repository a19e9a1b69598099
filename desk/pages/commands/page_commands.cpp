/*
 * Carries out the page commands on the program's own page document. The Copy commands take the
 * body or divTestLog, either as markup or as visible text. visibleText parses the markup again
 * with libxml2 and walks its nodes, folding blanks and ending lines at blocks. For Save as,
 * pageTitle and pageBodyHtml make the title and body ASCII for StandAlonePage.
 */
#include "desk/pages/commands/page_commands.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <array>
#include <cstdint>
#include <set>

namespace hvx::desk {
namespace {

// The script and the body tag of the stand-alone page, lines 2 to 63 and the fixed part of 64.
constexpr std::array<const char*, 62> kScriptLines = {
    "<SCRIPT language=\"JavaScript\" type=\"text/JavaScript\">",
    "var tdDummy=\"tdDetails\";",
    "function Swap(td) {",
    "var strBG = td.background;",
    "    var i = strBG.lastIndexOf(\"_\");",
    "if (i == -1) {",
    "        i = strBG.lastIndexOf(\".\");",
    "        if (i != -1) {",
    "            td.background = strBG.substr(0,i)+'_f2.gif';",
    "        }",
    "        else {",
    "            td.background = strBG +'_f2.gif';",
    "        }",
    "    }",
    "    else {",
    "        td.background = strBG.substr(0,i)+'_f2.gif';",
    "    }",
    "}",
    "function SwapBack(td) {",
    "    var strBG=td.background;",
    "    var i = strBG.lastIndexOf(\"_\");",
    "    if (td.id!=tdDummy){",
    "        if (i != -1) {",
    "            td.background = strBG.substr(0,i)+'.gif';",
    "        }",
    "        else {",
    "            i = strBG.lastIndexOf(\".\");",
    "            if (i != -1) {",
    "                td.background = strBG.substr(0,i)+'.gif';",
    "            }",
    "            else {",
    "                td.background = strBG +'.gif';",
    "            }",
    "        }",
    "    }",
    "}",
    "function SwapBackC(td) {",
    "    var strBG=td.background;",
    "    var i = strBG.lastIndexOf(\"_\");",
    "        if (i != -1) {",
    "            td.background = strBG.substr(0,i)+'.gif';",
    "        }",
    "        else {",
    "            i = strBG.lastIndexOf(\".\");",
    "            if (i != -1) {",
    "                td.background = strBG.substr(0,i)+'.gif';",
    "            }",
    "            else {",
    "                td.background = strBG +'.gif';",
    "            }",
    "        }",
    "}",
    "function SwitchB(td){",
    "    for (j=0; j < document.all.tblTabs.rows(1).cells.length; j++) {",
    "            if (document.all.tblTabs.rows(1).cells(j).id == tdDummy){",
    "                //alert(document.all.tblTabs.rows(0).cells(j).id);",
    "                SwapBackC(document.all.tblTabs.rows(1).cells(j));",
    "            }",
    "     }",
    "    tdDummy=td.id;",
    "    //alert(tdDummy);",
    "}",
};
// Ends each of the stand-alone page's 64 lines, the last one included.
constexpr const char* kCrLf = "\r\n";

bool isElement(xmlNodePtr n) { return n && n->type == XML_ELEMENT_NODE; }

// Tag names can come in any case, and only ASCII letters are lowered; a node without a name gives
// an empty string.
std::string lowerName(xmlNodePtr n) {
  std::string name = n->name ? reinterpret_cast<const char*>(n->name) : "";
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

// Built once, on first use; td and th are not blocks here, because they get a tab instead.
const std::set<std::string>& blockElements() {
  static const std::set<std::string> names = {"p",  "div", "h1", "h2",    "h3",    "h4",      "h5", "h6", "tr",
                                              "li", "ul",  "ol", "table", "title", "caption", "pre", "hr", "dl", "dt", "dd"};
  return names;
}

// No blank is added at the start of the output or after a line break or tab, so lines and cells
// begin without one. Example: after "x" and a line break, the text a, blank, line break, two
// blanks, b appends "a b".
void appendFolded(std::string& out, const std::string& text) {
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank) {
      if (!out.empty() && out.back() != ' ' && out.back() != '\n' && out.back() != '\t') out += ' ';
    } else {
      out += c;
    }
  }
}

// Trailing blanks are removed, and a line break is added only if the output does not already end
// in one, so nested blocks or two br in a row give a single break.
void endLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (!out.empty() && out.back() != '\n') out += '\n';
}

void collectText(xmlNodePtr node, std::string& out) {
  for (xmlNodePtr c = node->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) appendFolded(out, reinterpret_cast<const char*>(c->content));
      continue;
    }
    if (!isElement(c)) continue;
    const std::string name = lowerName(c);
    // These elements, and everything inside them, give no text.
    if (name == "script" || name == "style" || name == "head") continue;
    if (name == "br") {
      endLine(out);
      // On empty output endLine adds nothing, so the break is made here.
      if (out.empty()) out += '\n';
      continue;
    }
    const bool block = blockElements().count(name) > 0;
    if (block) endLine(out);
    // A cell that follows another on the same line is preceded by a tab, so a row with cells a and
    // b reads a, tab, b; the row's tr then ends the line.
    if (name == "td" || name == "th") {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() != '\n') out += '\t';
    }
    collectText(c, out);
    if (block) endLine(out);
  }
}

}  // namespace

void ClearTestLog(PageDocument* page) {
  if (!page) return;
  if (Element log = page->getElementById("divTestLog")) log.setInnerHTML("");
}

void CopyPage(PageDocument* page, int index, IClipboard& clipboard) {
  if (!page) return;
  // An index outside 0 to 3 matches no case and leaves the clipboard untouched.
  switch (static_cast<CopyKind>(index)) {
    case CopyKind::kAllText:
      clipboard.clear();
      clipboard.setText(visibleText(page->body()));
      return;
    case CopyKind::kAllHtml:
      clipboard.clear();
      // Only the body's inner markup is wrapped, so the head and the body tag's attributes are not
      // copied.
      clipboard.setText("<HTML><BODY>" + page->body().innerHTML() + "</BODY></HTML>");
      return;
    case CopyKind::kTestLogText:
    case CopyKind::kTestLogHtml: {
      Element log = page->getElementById("divTestLog");
      // Checked before clear, so a page without a log keeps the clipboard as it was.
      if (!log) return;
      clipboard.clear();
      clipboard.setText(static_cast<CopyKind>(index) == CopyKind::kTestLogText ? visibleText(log) : log.innerHTML());
      return;
    }
  }
}

std::string visibleText(const Element& element) {
  if (!element) return "";
  // The element's content read again into a document of its own: the walk needs the nodes,
  // and the markup keeps the structure.
  const std::string markup = "<html><body>" + element.innerHTML() + "</body></html>";
  htmlDocPtr doc = htmlReadMemory(markup.data(), static_cast<int>(markup.size()), nullptr, "UTF-8",
                                  HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
  std::string text;
  if (doc) {
    xmlNodePtr root = xmlDocGetRootElement(doc);
    for (xmlNodePtr c = root ? root->children : nullptr; c; c = c->next)
      if (isElement(c) && lowerName(c) == "body") collectText(c, text);
    xmlFreeDoc(doc);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Line breaks and blanks at either end are cut; tabs there stay.
  size_t start = 0;
  while (start < text.size() && (text[start] == '\n' || text[start] == ' ')) ++start;
  return text.substr(start);
}

std::string StandAlonePage(const std::string& title, const std::string& bodyHtml) {
  std::string page = "<HTML><HEAD><TITLE>" + title +
                     "</TITLE><link href=\"../Custom/styles.css\" rel=\"stylesheet\" type=\"text/css\"></HEAD>";
  page += kCrLf;
  for (const char* line : kScriptLines) {
    page += line;
    page += kCrLf;
  }
  page += "</SCRIPT><BODY class=\"cBody\" bgcolor=\"#EFF7FF\" leftmargin=\"4\" topmargin=\"4\" rightmargin=\"4\" "
          "bottommargin=\"4\" marginwidth=\"5\" marginheight=\"5\">";
  page += bodyHtml;
  page += "</BODY></HTML>";
  page += kCrLf;
  return page;
}

// Decodes UTF-8 by hand. For example, é has bytes C3 A9: the lead gives 0x03, then (0x03 << 6) |
// 0x29 = 233, which is written as "&#233;".
std::string asciiHtml(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length comes from the lead byte alone. A stray continuation byte (80 to BF) gets length
    // 1 and is therefore invalid, as is a sequence that runs past the end or has a following byte
    // not of the form 10xxxxxx.
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    uint32_t code = length == 4 ? lead & 0x07u : length == 3 ? lead & 0x0Fu : length == 2 ? lead & 0x1Fu : 0xFFFDu;
    bool valid = length > 1 && i + length <= utf8.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0u) != 0x80u) valid = false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // An invalid sequence gives 65533 (U+FFFD) and consumes only its lead byte, so the bytes after
    // it are read again.
    if (!valid) {
      code = 0xFFFD;
      length = 1;
    }
    out += "&#" + std::to_string(code) + ";";
    i += length;
  }
  return out;
}

std::string pageTitle(PageDocument& page) {
  auto titles = page.getElementsByTagName("title");
  // Only the first title element counts; without one, the title is empty.
  return titles.empty() ? std::string() : asciiHtml(titles.front().innerText());
}

std::string pageBodyHtml(PageDocument& page) { return asciiHtml(page.body().innerHTML()); }

}  // namespace hvx::desk
