/*
 * Saves and loads a batch test file. toText writes a fixed-layout XML text with CRLF line ends
 * holding the version, the name/ID pairs, the pass count, the two log flags and the log file name,
 * and Save2File writes that text atomically. LoadFromFile clears the tests, opens only a regular
 * file of at most kMaxFileBytes, parses it with the guarded parser, refuses any DTD and reads each
 * known child of the root. Fields absent from the file keep their earlier values. Structural
 * problems raise run-time error 91 inside the read loop and come back as an error message.
 */
#include "desk/testrun/batch/batch_test_file.h"

#include <fcntl.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"
#include "platform/xml/xml_document.h"
#include "platform/xml/xml_safe_parse.h"
#include "runtime/error.h"
#include "runtime/numeric.h"

namespace hvx::desk {
namespace {

constexpr const char* kCrLf = "\r\n";

// XML escapes for text: "&", "<" and ">"; inside an attribute also the double quote.
std::string escaped(const std::string& text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Quotes are escaped only in attributes. For example, a"b becomes a&quot;b in VERSION's NO
      // but stays a"b inside NAME.
      case '"': out += attribute ? "&quot;" : "\""; break;
      default: out += c;
    }
  }
  return out;
}

std::string trueFalse(bool value) { return value ? "True" : "False"; }

// Only whitespace-only text nodes count as blank. Comments and non-blank text stay as children,
// and the loader rejects them.
bool isBlankText(const xmlNode* node) { return node->type == XML_TEXT_NODE && xmlIsBlankNode(const_cast<xmlNode*>(node)); }

// The child nodes that count: whitespace between the lines is not content.
std::vector<xmlNode*> childNodes(const xmlNode* parent) {
  std::vector<xmlNode*> nodes;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (!isBlankText(child)) nodes.push_back(child);
  return nodes;
}

// Raised for structural problems. LoadFromFile catches it and reports number 91 with this text.
[[noreturn]] void objectNotSet() { throw RuntimeError(91, "Object variable or With block variable not set"); }

// The text of an element's first attribute, whatever it is called.
std::string firstAttributeText(const xmlNode* element) {
  const xmlAttr* attribute = element->properties;
  if (attribute == nullptr) objectNotSet();
  // The attribute is read by position, not by name, so NO or any other first attribute works. An
  // element with no attributes raises error 91.
  return xml::textOf(reinterpret_cast<const xmlNode*>(attribute));
}

bool isTrue(const std::string& text) {
  std::string upper = text;
  // The comparison ignores case, so "true", "True" and "TRUE" give true. Anything else, including
  // " true" with a space, gives false.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "TRUE";
}

}  // namespace

std::string CBatchTestFile::BatchTestIDByIdx(int32_t Index) const {
  // An index out of range gives an empty string instead of failing.
  if (Index < 0 || Index >= BatchTestsNo()) return {};
  // Each pair holds the name in first and the ID in second.
  return tests_[static_cast<size_t>(Index)].second;
}

std::string CBatchTestFile::BatchTestNameByIdx(int32_t Index) const {
  if (Index < 0 || Index >= BatchTestsNo()) return {};
  return tests_[static_cast<size_t>(Index)].first;
}

std::string CBatchTestFile::toText() const {
  std::string text;
  auto line = [&](const std::string& content) { text += content + kCrLf; };
  line(R"(<?xml version="1.0" encoding="utf-8" ?>)");
  line("<BATCHTESTFILE>");
  // The version is written as an attribute, so its quotes are escaped as well.
  line("<VERSION NO=\"" + escaped(version_, true) + "\"></VERSION>");
  line("<TESTS>");
  for (const auto& [name, id] : tests_) {
    line("<TEST>");
    line("<NAME>" + escaped(name, false) + "</NAME>");
    line("<ID>" + escaped(id, false) + "</ID>");
    line("</TEST>");
  }
  line("</TESTS>");
  // The pass count is written as plain decimal digits, which need no escaping.
  line("<TESTPASSES NO=\"" + std::to_string(passes_) + "\"></TESTPASSES>");
  line("<CREATELOG>" + trueFalse(createLog_) + "</CREATELOG>");
  line("<OVERWRITELOG>" + trueFalse(overwriteLog_) + "</OVERWRITELOG>");
  line("<LOGFILE>" + escaped(logFile_, false) + "</LOGFILE>");
  line("</BATCHTESTFILE>");
  return text;
}

bool CBatchTestFile::Save2File(const std::string& strFileName, std::string& strErrorMsg) const {
  std::string reason;
  if (platform::writeFileAtomically(strFileName, toText(), &reason)) return true;
  // The reason from the atomic write is appended to a fixed error-75 prefix.
  strErrorMsg = "[CBatchTestFile.Save2File] Error 75: Path/File access error (" + reason + ")";
  return false;
}

bool CBatchTestFile::LoadFromFile(const std::string& strFileName, std::string& strErrorMsg) {
  // Only the tests are cleared. Version, passes, flags and log file keep their values unless the
  // file sets them.
  tests_.clear();
  const auto refuse = [&](const std::string& reason) {
    strErrorMsg = "[CBatchTestFile.LoadFromFile] Error 0: " + reason;
    return false;
  };
  // Looked at before it is opened, and opened without waiting: a FIFO, a device or a link to
  // one is never read.
  platform::RegularFileFailure failure;
  const platform::UniqueFd fd(platform::openRegularFile(strFileName, O_RDONLY, &failure));
  if (fd.get() < 0) return refuse(platform::regularFileProblem(strFileName, failure));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return refuse(platform::regularFileProblem(strFileName, {platform::RegularFileFailure::Kind::kCannotOpen, errno}));
  }
  // Files over the limit are refused from their size before parsing, and the parser is also capped
  // at the same byte count.
  if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) return refuse(strFileName + " is larger than 1 MiB");
  xml::ParseLimits limits;
  limits.maxBytes = kMaxFileBytes;
  xml::ParseResult parsed = xml::parseDescriptor(fd.get(), strFileName, limits);
  // The DTD check comes before the success check, so a file with a DTD is reported as such rather
  // than as a parse error.
  if (parsed.declaresDtd) return refuse(strFileName + " declares a DTD");
  if (!parsed) return refuse(parsed.error);
  xmlNode* root = xml::documentElement(parsed.document.get());
  // A document type declaration may carry entities or point outside: such a file is refused
  // (the parser refuses it already; this holds whatever parser is used).
  if (parsed.document->intSubset != nullptr || parsed.document->extSubset != nullptr) {
    return refuse(strFileName + " declares a DTD");
  }
  if (root == nullptr) return refuse(strFileName + " holds no element");
  try {
    for (xmlNode* child : childNodes(root)) {
      // A comment or non-blank text directly under the root raises error 91.
      if (child->type != XML_ELEMENT_NODE) objectNotSet();
      const std::string_view name = xml::nameOf(child);
      if (name == "VERSION") {
        version_ = firstAttributeText(child);
      } else if (name == "TESTPASSES") {
        // A pass count that CLng cannot convert raises an error that the catch below turns into
        // the message.
        passes_ = CLng(firstAttributeText(child));
      } else if (name == "CREATELOG") {
        createLog_ = isTrue(xml::textOf(child));
      } else if (name == "OVERWRITELOG") {
        overwriteLog_ = isTrue(xml::textOf(child));
      } else if (name == "LOGFILE") {
        logFile_ = xml::textOf(child);
      } else if (name == "TESTS") {
        for (xmlNode* test : childNodes(child)) {
          // Children of TESTS other than TEST elements are passed over.
          if (test->type != XML_ELEMENT_NODE || xml::nameOf(test) != "TEST") continue;
          const std::vector<xmlNode*> parts = childNodes(test);
          // A TEST needs at least two parts, and its first two must both be elements; otherwise
          // error 91 is raised.
          if (parts.size() < 2 || parts[0]->type != XML_ELEMENT_NODE || parts[1]->type != XML_ELEMENT_NODE) objectNotSet();
          const xmlNode* nameNode = nullptr;
          const xmlNode* idNode = nullptr;
          // Only the first two parts are looked at, in either order. So ID before NAME also loads,
          // and a third part is ignored.
          for (const xmlNode* part : {parts[0], parts[1]}) {
            if (xml::nameOf(part) == "NAME") nameNode = part;
            if (xml::nameOf(part) == "ID") idNode = part;
          }
          // A test without both its name and its ID is passed over: it is never completed
          // from the test before it.
          if (nameNode == nullptr || idNode == nullptr) continue;
          AddTestId(xml::textOf(nameNode), xml::textOf(idNode));
        }
      }
    }
  } catch (...) {
    // The caught error's number and description go into the message; for the structural checks
    // this gives 91.
    const ErrorInfo error = currentErrorInfo();
    strErrorMsg = "[CBatchTestFile.LoadFromFile] Error " + std::to_string(error.number) + ": " + error.description;
    return false;
  }
  return true;
}

std::optional<std::string> shippedBatchFileProblem(const std::string& path, const std::string& missingText) {
  struct stat info {};
  const bool found = ::stat(path.c_str(), &info) == 0;
  // A path that does not exist gives the caller's missingText.
  if (!found && errno == ENOENT) return missingText;
  // A regular file goes to the batch window, which loads it and says why when it cannot.
  if (found && S_ISREG(info.st_mode)) return std::nullopt;
  CBatchTestFile file;
  std::string error;
  // For a path that exists but is not a regular file, or that stat could not check for another
  // reason, LoadFromFile runs. That call refuses it at the open step, and its message becomes the
  // result.
  if (!file.LoadFromFile(path, error)) return error;
  return std::nullopt;
}

}  // namespace hvx::desk
