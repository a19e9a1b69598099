#include "platform/xml/xml_safe_parse.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

namespace hvx::xml {
namespace {

// Deliberately without XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR,
// XML_PARSE_XINCLUDE and XML_PARSE_HUGE.
constexpr int kSafeOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

std::string trimmedMessage(const xmlError* error) {
  if (error == nullptr || error->message == nullptr) return "the text is not well-formed XML";
  std::string text = error->message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return "line " + std::to_string(error->line) + ": " + text;
}

}  // namespace

ParseResult parseText(std::string_view text, size_t maxBytes) {
  ParseResult result;
  if (text.size() > maxBytes) {
    result.error = "the text is larger than " + std::to_string(maxBytes) + " bytes";
    return result;
  }
  if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
    result.error = "the text is too large";
    return result;
  }
  xmlInitParser();
  xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (context == nullptr) {
    result.error = "out of memory";
    return result;
  }
  xmlCtxtUseOptions(context, kSafeOptions);
  // The context starts from process-wide defaults that another component may have changed
  // (entity substitution, external subset loading); they must not weaken this parse. The
  // fields are set after the options and nothing resets them before parsing.
  context->replaceEntities = 0;
  context->loadsubset = 0;
  context->validate = 0;
  context->options &= ~(XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE);
  xmlParseDocument(context);
  xmlDoc* doc = context->myDoc;
  context->myDoc = nullptr;
  if (doc == nullptr || !context->wellFormed) {
    result.error = trimmedMessage(xmlCtxtGetLastError(context));
    if (doc != nullptr) xmlFreeDoc(doc);
  } else {
    result.document.reset(doc);
  }
  xmlFreeParserCtxt(context);
  return result;
}

ParseResult parseFile(const std::string& path, size_t maxBytes) {
  ParseResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.error = "cannot open " + path + ": " + std::strerror(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    result.error = path + " is not a regular file";
    return result;
  }
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    ::close(fd);
    result.error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
    return result;
  }
  // Read at most one byte past the cap, in case the file grew after fstat.
  std::string content;
  content.resize(static_cast<size_t>(info.st_size) + 1);
  size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(fd, content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<size_t>(got);
    if (filled == content.size() && content.size() <= maxBytes) content.resize(std::min(maxBytes + 1, content.size() * 2));
  }
  ::close(fd);
  content.resize(filled);
  return parseText(content, maxBytes);
}

}  // namespace hvx::xml
