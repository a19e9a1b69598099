#pragma once
// What the two list windows of the Tools menu show: this process's environment in its stored
// order, and the desktop's file extensions with the file type each is bound to.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hvx::desk {

// Name and value of each "name=value" entry, in the order the environment stores them; the
// name is the text before the first "=" (empty when the entry begins with "=").
std::vector<std::pair<std::string, std::string>> environmentEntries(char** environment);

inline constexpr int32_t kEnumNoMoreItems = 259;

// The desktop's file types: extensions from the shared MIME database (mime/globs2 of
// $XDG_DATA_HOME and each $XDG_DATA_DIRS entry, the user's first) and the default application
// of each type from mimeapps.list ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the applications
// folders); see desktopFileTypes().
class FileTypeRegistry {
 public:
  FileTypeRegistry();
  // Entry Index: 0 with Name ".ext" and Value "type/subtype" or "type/subtype (app.desktop)";
  // 259 past the last entry. Entries keep the database's order, each extension once.
  int32_t EnumFileExtension(int32_t Index, std::string& Name, std::string& Value) const;

  // The parsing on its own (tests): the texts of globs2 files and mimeapps.list files, each
  // list in the order of preference.
  static FileTypeRegistry fromTexts(const std::vector<std::string>& globs2, const std::vector<std::string>& mimeapps);

 private:
  struct Entry {
    std::string extension, mimeType;
  };
  std::vector<Entry> entries_;
  std::vector<std::pair<std::string, std::string>> defaults_;   // type -> application
};

// The desktop's file types as the XDG folders of this session hold them, read now.
FileTypeRegistry desktopFileTypes();

}  // namespace hvx::desk
