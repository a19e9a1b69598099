#pragma once
// What the system tools reach outside their own windows: the remote link (the wizard's
// connection page and the clean-up tools' remote path), the summary-report window and the
// batch window. Each is a small seam with a default that harms nothing, so the program runs
// whole before those windows and the link are plugged in.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace hvx::desk {

// The part of the remote link the tools use.
class IToolsRemoteLink {
 public:
  virtual ~IToolsRemoteLink() = default;
  // 0 disconnected, 1 listening, 2 connecting, 3 connected.
  virtual int32_t ConnectionStatus() = 0;
  virtual std::string ServerAddress() = 0;
  virtual void ServerAddress(const std::string& address) = 0;
  virtual int32_t ServerPort() = 0;
  virtual void ServerPort(int32_t port) = 0;
  virtual void SocketRunMode(int32_t mode) = 0;   // 1 client
  virtual bool StartRemote() = 0;
  // Sends clean-up request `code` (1 programs, 2 remove one program, 5 shortcuts, 6 delete one
  // shortcut, 7 delete all shortcuts; `argument` is the key or path of 2 and 6) and waits for
  // the answer (10 s for lists, 5 s for removals). False when none came in time; otherwise
  // the list XML of 1 and 5 in `xml`, the removal result of 2, 6 and 7 in `deleted`.
  virtual bool CleanupRequest(uint8_t code, const std::string& argument, std::string& xml, int32_t& deleted) = 0;
};

// No remote link in this program: never connected; keeps the address and port it is given
// ("127.0.0.1" and 5001 at first); starting fails; no request is answered.
class NoToolsRemoteLink final : public IToolsRemoteLink {
 public:
  int32_t ConnectionStatus() override { return 0; }
  std::string ServerAddress() override { return address_; }
  void ServerAddress(const std::string& address) override { address_ = address; }
  int32_t ServerPort() override { return port_; }
  void ServerPort(int32_t port) override { port_ = port; }
  void SocketRunMode(int32_t) override {}
  bool StartRemote() override { return false; }
  bool CleanupRequest(uint8_t, const std::string&, std::string&, int32_t&) override { return false; }

 private:
  std::string address_ = "127.0.0.1";
  int32_t port_ = 5001;
};

// Shows a dialog modally over its owner; tests replace it with a scripted user.
using ShowModalFn = std::function<void(QWidget& dialog)>;
// The default: the dialog's own modal loop.
void execModal(QWidget& dialog);

struct ToolsLinks {
  IToolsRemoteLink* remote = nullptr;   // null: NoToolsRemoteLink
  // Wizard page 8: the computer summary report window, modal over `owner`.
  std::function<void(QWidget* owner)> showSnapshotReport;
  // Wizard page 9: the batch window, modal and owned by `owner`, loading `batchFile` ("" for none).
  std::function<void(QWidget* owner, const std::string& batchFile)> showBatchWindow;
  ShowModalFn showModal = execModal;
};

}  // namespace hvx::desk
