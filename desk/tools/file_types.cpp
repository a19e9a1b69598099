/*
 * Builds the two Tools lists: the environment's entries split at the first '=', and a registry of
 * file extensions read from the XDG shared MIME globs2 files and mimeapps.list files.
 * desktopFileTypes reads those files in order of preference, a missing one as empty text, and
 * hands the texts to fromTexts. fromTexts keeps the first mapping of each extension and the first
 * default application of each type. EnumFileExtension then serves the entries one index at a time.
 */
#include "desk/tools/file_types.h"

#include "platform/xdg_dirs.h"

#include <fstream>
#include <set>
#include <sstream>

namespace hvx::desk {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// An extension glob is "*.ext" with no further wildcard.
bool extensionGlob(const std::string& glob) {
  // '*.txt' passes; '*.', '*.tar.*' and '*.[ch]' fail.
  return glob.size() > 2 && glob.compare(0, 2, "*.") == 0 && glob.find_first_of("*?[", 2) == std::string::npos;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> environmentEntries(char** environment) {
  std::vector<std::pair<std::string, std::string>> entries;
  // The walk ends at a null array, at its null terminator or at the first empty entry; 'A=b=c'
  // gives name A and value b=c.
  for (char** entry = environment; entry != nullptr && *entry != nullptr && **entry != '\0'; ++entry) {
    const std::string text = *entry;
    const size_t eq = text.find('=');
    if (eq == std::string::npos) entries.emplace_back(text, "");
    else entries.emplace_back(text.substr(0, eq), text.substr(eq + 1));
  }
  return entries;
}

FileTypeRegistry FileTypeRegistry::fromTexts(const std::vector<std::string>& globs2,
                                             const std::vector<std::string>& mimeapps) {
  FileTypeRegistry registry;
  std::set<std::string> seen;
  for (const std::string& text : globs2) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      // weight:type:glob[:flags]
      std::vector<std::string> fields;
      std::stringstream parts(line);
      std::string part;
      while (std::getline(parts, part, ':')) fields.push_back(part);
      if (fields.size() < 3 || !extensionGlob(fields[2])) continue;
      // '50:text/plain:*.txt' gives extension '.txt', keeping the dot, and type text/plain; an
      // optional flags field is ignored.
      const std::string extension = fields[2].substr(1);
      // The first occurrence wins, so an earlier text (the user's folder comes first) overrides
      // later ones; the match is case-sensitive.
      if (!seen.insert(extension).second) continue;
      registry.entries_.push_back({extension, fields[1]});
    }
  }
  std::set<std::string> typed;
  for (const std::string& text : mimeapps) {
    std::istringstream in(text);
    // group is declared per text, so each file starts outside any group.
    std::string line, group;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') {
        group = line;
        continue;
      }
      if (group != "[Default Applications]") continue;
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string type = line.substr(0, eq);
      std::string app = line.substr(eq + 1);
      // 'text/plain=a.desktop;b.desktop;' keeps a.desktop only.
      if (const size_t semi = app.find(';'); semi != std::string::npos) app.resize(semi);
      // The empty check comes before the insert, so a type with an empty entry here can still take
      // its application from a later file.
      if (app.empty() || !typed.insert(type).second) continue;
      registry.defaults_.emplace_back(type, app);
    }
  }
  return registry;
}

FileTypeRegistry::FileTypeRegistry() = default;

int32_t FileTypeRegistry::EnumFileExtension(int32_t Index, std::string& Name, std::string& Value) const {
  if (Index < 0 || static_cast<size_t>(Index) >= entries_.size()) return kEnumNoMoreItems;
  const Entry& entry = entries_[static_cast<size_t>(Index)];
  Name = entry.extension;
  Value = entry.mimeType;
  // Each type is stored once, so at most one application is appended.
  for (const auto& [type, app] : defaults_)
    if (type == entry.mimeType) Value += " (" + app + ")";
  return 0;
}

FileTypeRegistry desktopFileTypes() {
  std::vector<std::string> dataDirs{platform::xdgDataHome()};
  for (const std::string& dir : platform::xdgDataDirs()) dataDirs.push_back(dir);
  std::vector<std::string> configDirs{platform::xdgConfigHome()};
  for (const std::string& dir : platform::xdgConfigDirs()) configDirs.push_back(dir);

  std::vector<std::string> globs, apps;
  for (const std::string& dir : dataDirs) globs.push_back(readText(dir + "/mime/globs2"));
  for (const std::string& dir : configDirs) apps.push_back(readText(dir + "/mimeapps.list"));
  for (const std::string& dir : dataDirs) apps.push_back(readText(dir + "/applications/mimeapps.list"));
  return FileTypeRegistry::fromTexts(globs, apps);
}

}  // namespace hvx::desk
