// FILE: one of the configuration text files, line by line.
#include "hwdesc/class_writers.h"
#include "platform/config_files.h"

namespace hvx::hwdesc {
namespace {

// Files under /proc report a size of 0, so files are read to their end, up to this much.
constexpr size_t kMaxFileBytes = 4u << 20;
constexpr char kMissingText[] = " This file does not exists! ";
constexpr char kNotAFileText[] = " This is not a file that can be shown (a folder, device or pipe). ";
constexpr char kCutText[] = " ... The file is longer than 4 MiB; only its first 4 MiB are shown. ";

}  // namespace

void writeConfigFile(const Description& description, int32_t index, const Machine& machine) {
  const std::string path = platform::configFilePath(index);
  if (path.empty()) return;   // no such file number
  xml::NodePtr root = description.create("FILE");
  xmlNode* file = description.attach(root);
  if (file == nullptr) return;
  addText(file, "LOCATION", path);
  xmlNode* content = addElement(file, "CONTENT");
  const platform::ConfigFileText read = platform::readConfigFileHead(index, machine.root, kMaxFileBytes);
  if (read.status != platform::ConfigFileText::Status::Read) {
    addText(content, "LINE", read.status == platform::ConfigFileText::Status::NotAFile ? kNotAFileText : kMissingText);
    return;
  }
  const std::string* text = &read.text;
  // Every line feed ends a line; what follows the last one is the last line, even empty.
  size_t start = 0;
  while (true) {
    const size_t end = text->find('\n', start);
    if (end == std::string::npos) {
      addText(content, "LINE", std::string_view(*text).substr(start));
      break;
    }
    addText(content, "LINE", std::string_view(*text).substr(start, end - start));
    start = end + 1;
  }
  // A file over the limit shows its beginning and says so in a last line of its own.
  if (read.cut) addText(content, "LINE", kCutText);
}

}  // namespace hvx::hwdesc
