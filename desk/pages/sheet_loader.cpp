/*
 * Confines libxslt document loading to one folder per thread. The SheetFolder constructor installs
 * pagesLoader once per process and stores the folder's real path in a thread-local; the destructor
 * clears it, so loads made outside its lifetime are refused. Each load turns the URI into a local
 * path and requires it to start with the folder plus "/". It then opens the file through
 * openInRoot relative to a descriptor of the folder and parses it with a size cap. Every refusal
 * records its reason for lastRefusal.
 */
#include "desk/pages/sheet_loader.h"

#include <fcntl.h>
#include <libxml/uri.h>
#include <libxslt/documents.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/open_in_root.h"
#include "platform/xml/xml_safe_parse.h"

namespace hvx::desk {
namespace {

// Style sheets are small; a generous cap all the same.
constexpr size_t kSheetLimit = 4u << 20;

struct ThreadFolder {
  std::string folder;   // real path, no trailing "/"; empty: nothing may be loaded
  std::string refusal;
};

thread_local ThreadFolder tFolder;

// A local path from a URI libxslt built: "file://" and %-escapes removed; empty for any
// other scheme.
std::string localPath(const std::string& uri) {
  std::string path = uri;
  if (path.rfind("file://", 0) == 0) {
    path.erase(0, 7);
    if (path.rfind("localhost/", 0) == 0) path.erase(0, 9);
  }
  // Other schemes, relative paths and empty paths all yield an empty string, which load refuses.
  if (path.find("://") != std::string::npos || path.empty() || path.front() != '/') return {};
  char* unescaped = xmlURIUnescapeString(path.c_str(), 0, nullptr);
  if (unescaped == nullptr) return {};
  std::string result(unescaped);
  xmlFree(unescaped);
  return result;
}

xmlDocPtr load(const std::string& uri, xmlDictPtr dict) {
  ThreadFolder& state = tFolder;
  const auto refuse = [&](const std::string& why) -> xmlDocPtr {
    state.refusal = why;
    return nullptr;
  };
  if (state.folder.empty()) return refuse("no style sheet folder is open for " + uri);
  const std::string path = localPath(uri);
  if (path.empty()) return refuse(uri + " is not a file in the style sheet folder " + state.folder);
  // The trailing "/" keeps a sibling such as "/pages2" out when the folder is "/pages", and keeps
  // out the folder itself.
  if (path.rfind(state.folder + "/", 0) != 0) {
    return refuse(path + " is outside the style sheet folder " + state.folder);
  }
  const int folderFd = ::open(state.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return refuse("the style sheet folder " + state.folder + " cannot be opened");
  // The folder prefix and its "/" are stripped, so "/pages/a/b.xsl" is opened as "a/b.xsl" below
  // the folder descriptor.
  const int fd = platform::openInRoot(folderFd, std::string_view(path).substr(state.folder.size() + 1),
                                      O_RDONLY | O_NONBLOCK | O_NOCTTY);
  ::close(folderFd);
  if (fd < 0) return refuse(path + " cannot be read inside the style sheet folder " + state.folder);
  xml::ParseLimits limits;
  limits.maxBytes = kSheetLimit;
  limits.cdataAsText = true;
  limits.dictionary = dict;
  xml::ParseResult parsed = xml::parseDescriptor(fd, path, limits);
  ::close(fd);
  if (!parsed) return refuse(parsed.error);
  xmlDocPtr doc = parsed.document.release();
  // Includes and imports inside it are resolved against its own place.
  doc->URL = xmlStrdup(reinterpret_cast<const xmlChar*>(path.c_str()));
  return doc;
}

xmlDocPtr pagesLoader(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType) {
  return load(uri != nullptr ? reinterpret_cast<const char*>(uri) : "", dict);
}

}  // namespace

SheetFolder::SheetFolder(const std::string& folder) {
  static std::once_flag installed;
  std::call_once(installed, [] { xsltSetLoaderFunc(pagesLoader); });
  char real[PATH_MAX];
  // If realpath fails, the folder stays empty and every load on this thread is refused.
  tFolder.folder = ::realpath(folder.c_str(), real) != nullptr ? std::string(real) : std::string();
  if (tFolder.folder == "/") tFolder.folder.clear();   // the whole machine is no sheet folder
  tFolder.refusal.clear();
}

SheetFolder::~SheetFolder() { tFolder.folder.clear(); }

std::string SheetFolder::lastRefusal() { return tFolder.refusal; }

xmlDocPtr loadSheetDocument(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) {
    tFolder.refusal = "the style sheet " + path + " cannot be found";
    return nullptr;
  }
  // The sheet is loaded by its resolved real path, so it too must lie inside the folder this
  // thread has open.
  return load(real, nullptr);
}

}  // namespace hvx::desk
