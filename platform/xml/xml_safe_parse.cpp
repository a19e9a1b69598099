#include "platform/xml/xml_safe_parse.h"

#include <fcntl.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/unique_fd.h"

namespace hvx::xml {
namespace {

// Deliberately without XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR,
// XML_PARSE_XINCLUDE and XML_PARSE_HUGE.
constexpr int kSafeOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

constexpr char kDtdRefused[] = "the document declares a DTD or entities, which are not accepted";

std::string trimmedMessage(const xmlError* error) {
  if (error == nullptr || error->message == nullptr) return "the text is not well-formed XML";
  std::string text = error->message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return "line " + std::to_string(error->line) + ": " + text;
}

bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// One pass over the text before the parser sees it: the parser's own cost grows with the
// square of an element's attributes, and a DTD is refused before any of it is read. Comments,
// CDATA and processing instructions are skipped; quotes are honoured inside tags.
std::optional<std::string> budgetRefusal(std::string_view text, const ParseLimits& limits) {
  if (text.find('\0') != std::string_view::npos) {
    return "the document is not UTF-8 text (it holds NUL bytes)";
  }
  size_t elements = 0;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    const auto skipTo = [&](std::string_view end) {
      const size_t found = text.find(end, at);
      at = found == std::string_view::npos ? text.size() : found + end.size();
    };
    if (startsWith(text, at, "<!--")) {
      skipTo("-->");
    } else if (startsWith(text, at, "<![CDATA[")) {
      skipTo("]]>");
    } else if (startsWith(text, at, "<?")) {
      skipTo("?>");
    } else if (startsWith(text, at, "<!")) {
      return std::string(kDtdRefused);
    } else {
      const bool endTag = startsWith(text, at, "</");
      size_t attributes = 0;
      char quote = 0;
      for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (quote != 0) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '=') {
          ++attributes;
        } else if (c == '>') {
          break;
        }
      }
      if (!endTag && ++elements > limits.maxElements) {
        return "the document has more than " + std::to_string(limits.maxElements) + " elements";
      }
      if (attributes > limits.maxAttributesPerElement) {
        return "an element of the document has more than " + std::to_string(limits.maxAttributesPerElement) +
               " attributes";
      }
    }
  }
  return std::nullopt;
}

// Behind the pass above (for an encoding it cannot read): the parser stops at a DTD.
struct Guard {
  bool refused = false;
};

void stopAtSubset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  static_cast<Guard*>(parser->_private)->refused = true;
  xmlStopParser(parser);
}

void stopAtEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(context);
  static_cast<Guard*>(parser->_private)->refused = true;
  xmlStopParser(parser);
}

}  // namespace

ParseResult parseText(std::string_view text, const ParseLimits& limits) {
  ParseResult result;
  if (text.size() > limits.maxBytes) {
    result.error = "the text is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return result;
  }
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    result.error = "the text is too large";
    return result;
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    result.error = "the document is empty";
    return result;
  }
  if (auto refusal = budgetRefusal(text, limits)) {
    result.error = *refusal;
    result.declaresDtd = *refusal == kDtdRefused;
    return result;
  }
  xmlInitParser();
  xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (context == nullptr) {
    result.error = "out of memory";
    return result;
  }
  xmlCtxtUseOptions(context, kSafeOptions | (limits.cdataAsText ? XML_PARSE_NOCDATA : 0));
  // The context starts from process-wide defaults that another component may have changed
  // (entity substitution, external subset loading); they must not weaken this parse. The
  // fields are set after the options and nothing resets them before parsing.
  context->replaceEntities = 0;
  context->loadsubset = 0;
  context->validate = 0;
  context->options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE);
  if (limits.dictionary != nullptr) {
    // As libxslt's own loader does: names live in the style sheet's dictionary.
    xmlDictFree(context->dict);
    context->dict = limits.dictionary;
    xmlDictReference(context->dict);
  }
  Guard guard;
  context->_private = &guard;
  context->sax->internalSubset = stopAtSubset;
  context->sax->externalSubset = stopAtSubset;
  context->sax->entityDecl = stopAtEntity;
  xmlParseDocument(context);
  xmlDoc* doc = context->myDoc;
  context->myDoc = nullptr;
  if (guard.refused) {
    result.error = kDtdRefused;
    result.declaresDtd = true;
    if (doc != nullptr) xmlFreeDoc(doc);
  } else if (doc == nullptr || !context->wellFormed) {
    result.error = trimmedMessage(xmlCtxtGetLastError(context));
    if (doc != nullptr) xmlFreeDoc(doc);
  } else {
    result.document.reset(doc);
  }
  xmlFreeParserCtxt(context);
  return result;
}

ParseResult parseText(std::string_view text, size_t maxBytes) {
  ParseLimits limits;
  limits.maxBytes = maxBytes;
  return parseText(text, limits);
}

ParseResult parseDescriptor(int fd, const std::string& path, const ParseLimits& limits) {
  ParseResult result;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result.error = path + " is not a regular file";
    return result;
  }
  if (static_cast<unsigned long long>(info.st_size) > limits.maxBytes) {
    result.error = path + " is larger than " + std::to_string(limits.maxBytes) + " bytes";
    return result;
  }
  if (info.st_size == 0) {
    result.error = path + " is empty";
    return result;
  }
  // At most one byte past the cap, in case the file grew after fstat.
  const auto read = platform::readAtMost(fd, limits.maxBytes + 1);
  if (!read) {
    result.error = "cannot read " + path + ": " + std::strerror(errno);
    return result;
  }
  const std::string& content = *read;
  result = parseText(content, limits);
  if (!result) result.error = path + ": " + result.error;
  return result;
}

ParseResult parseFile(const std::string& path, const ParseLimits& limits) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    ParseResult result;
    result.error = "cannot open " + path + ": " + std::strerror(errno);
    return result;
  }
  ParseResult result = parseDescriptor(fd, path, limits);
  ::close(fd);
  return result;
}

ParseResult parseFile(const std::string& path, size_t maxBytes) {
  ParseLimits limits;
  limits.maxBytes = maxBytes;
  return parseFile(path, limits);
}

}  // namespace hvx::xml
