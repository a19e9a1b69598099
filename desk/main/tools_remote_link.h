#pragma once
// The system tools' view of remote mode: connection state, address and port for the wizard's
// connection page, and the clean-up requests of the clean-up tools, all passed to the
// program's remote mode. Lives here because the tools and remote mode do not link each other.
#include "desk/remote/remote_mode.h"
#include "desk/tools/tools_links.h"

namespace hvx::desk {

class ToolsRemoteLink final : public IToolsRemoteLink {
 public:
  explicit ToolsRemoteLink(remote::RemoteMode& mode) : mode_(mode) {}

  int32_t ConnectionStatus() override { return mode_.gobjRemote().ConnectionStatus(); }
  std::string ServerAddress() override { return mode_.gobjRemote().ServerAddress(); }
  void ServerAddress(const std::string& address) override { mode_.gobjRemote().ServerAddress(address); }
  int32_t ServerPort() override { return mode_.gobjRemote().ServerPort(); }
  void ServerPort(int32_t port) override { mode_.gobjRemote().ServerPort(port); }
  void SocketRunMode(int32_t mode) override { mode_.gobjRemote().SocketRunMode(mode); }
  bool StartRemote() override { return mode_.gobjRemote().StartRemote(); }
  bool CleanupRequest(uint8_t code, const std::string& argument, std::string& xml, int32_t& deleted) override;

 private:
  remote::RemoteMode& mode_;
};

}  // namespace hvx::desk
