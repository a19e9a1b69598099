#include "remote_client/sent_descriptions.h"

#include <libxml/tree.h>
#include <sys/stat.h>

#include <limits>

#include "platform/config_files.h"
#include "platform/sysroot.h"
#include "platform/xml/xml_cut.h"
#include "runtime/native_binding.h"

namespace hvx::remoteclient {
namespace {

// The code of a configuration file's description; its index is the file id.
constexpr int32_t kFileComponent = 19;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

std::optional<std::string> describe(int32_t component, int32_t index) {
  try {
    // HalvexDisc, bound by name at the first call like every native library.
    static const NativeFunction<int32_t(xmlDocPtr*, int32_t, int32_t)> describeWith("HalvexDisc",
                                                                                   "HXHW_GetXMLDescription");
    xmlDocPtr doc = nullptr;
    const int32_t result = describeWith(&doc, component, index);
    std::optional<std::string> xml;
    if (result == 1 && doc != nullptr) {
      xmlChar* text = nullptr;
      int size = 0;
      xmlDocDumpMemoryEnc(doc, &text, &size, "UTF-8");
      if (text) xml.emplace(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
      xmlFree(text);
    }
    if (doc) xmlFreeDoc(doc);
    return xml;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool SentDescriptions::Stamp::operator==(const Stamp& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         sameTime(modified, other.modified) && sameTime(changed, other.changed);
}

SentDescriptions::SentDescriptions(std::size_t maxBytes, std::size_t cutBytes, Describe describeWith)
    : maxBytes_(maxBytes), cutBytes_(cutBytes), describe_(std::move(describeWith)) {}

SentDescriptions::Answer SentDescriptions::build(int32_t component, int32_t index) {
  Answer answer;
  answer.xml = describe_(component, index);
  if (!answer.xml) return answer;
  answer.builtBytes = answer.xml->size();
  if (answer.builtBytes <= maxBytes_) return answer;
  // Whole entries of a component's list are kept, whole lines inside a file's CONTENT, as the
  // controller cuts what it cannot show.
  const std::size_t depth = component == kFileComponent ? 3 : 2;
  const xml::CutLimits limits{cutBytes_, std::numeric_limits<std::size_t>::max(), depth};
  answer.xml = xml::cutToLimits(*answer.xml, limits, xml::kCutMark).value_or(std::string());
  answer.cut = true;
  return answer;
}

SentDescriptions::Answer SentDescriptions::component(int32_t component) {
  // Components 0-18 only: 19 and above are configuration files, asked with their own message.
  if (component < 0 || component >= kFileComponent) return {};
  return build(component, 0);
}

SentDescriptions::Answer SentDescriptions::file(int32_t fileId) {
  if (fileId < 1 || fileId > 8) return {};
  // The file is looked at before it is read: a change while it is read shows at the next request.
  const std::optional<Stamp> stamp = stampOf(fileId);
  if (stamp) {
    if (const auto kept = keptFiles_.find(fileId); kept != keptFiles_.end() && kept->second.stamp == *stamp) {
      Answer again = kept->second.answer;
      again.kept = true;
      return again;
    }
  }
  keptFiles_.erase(fileId);
  Answer answer = build(kFileComponent, fileId);
  // Only a cut answer is kept: it alone was costly to build, and it is small.
  if (answer.cut && stamp) keptFiles_[fileId] = {*stamp, answer};
  return answer;
}

std::optional<SentDescriptions::Stamp> SentDescriptions::stampOf(int32_t fileId) {
  const std::string path = platform::configFilePath(fileId);
  if (path.empty()) return std::nullopt;
  // HOSTS and LMHOSTS.SAM are read through the system tree, the others where the folder says.
  const bool system = fileId == platform::kConfigHosts || fileId == platform::kConfigLmhostsSam;
  struct stat node {};
  if (::stat((system ? platform::SysRoot::system().path(path) : path).c_str(), &node) != 0) return std::nullopt;
  return Stamp{node.st_dev, node.st_ino, node.st_size, node.st_mtim, node.st_ctim};
}

}  // namespace hvx::remoteclient
