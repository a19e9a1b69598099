#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <string>
#include <vector>

namespace hvx::testsupport {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "hvx-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // Names in the folder, sorted (hidden ones included).
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// Writes a file, making its folders.
void WriteFile(const std::string& path, const std::string& content);
// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace hvx::testsupport
