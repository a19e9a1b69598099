#pragma once
// Stand-ins for folders of the machine (/etc, /boot) while a test works with system trees that
// name them: in a mount namespace of this process only, a small empty file system of the
// test's own is mounted over each folder that exists, so that whatever this process might do
// there lands in the stand-in and goes with the process. The machine's folders are never
// reached, and the stand-ins' sizes (kStandInBytes) are told apart from any real file system.
#include <string>
#include <vector>

namespace hvx::testsupport {

class SystemFolderShield {
 public:
  static constexpr unsigned long long kStandInBytes = 3ull << 20;

  explicit SystemFolderShield(const std::vector<std::string>& folders);
  ~SystemFolderShield();
  SystemFolderShield(const SystemFolderShield&) = delete;
  SystemFolderShield& operator=(const SystemFolderShield&) = delete;

  // False, with the reason, where the process may not have a mount namespace of its own or a
  // stand-in could not be mounted over a folder that exists; then nothing is mounted.
  bool available() const { return available_; }
  const std::string& reason() const { return reason_; }
  // The folders that exist on the machine and so have a stand-in.
  const std::vector<std::string>& shielded() const { return mounted_; }

 private:
  std::vector<std::string> mounted_;
  std::string reason_;
  bool available_ = false;
};

}  // namespace hvx::testsupport
