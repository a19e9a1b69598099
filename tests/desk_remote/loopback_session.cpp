/*
 * Starts the tested side's session in this process on loopback and walks a scripted controller
 * through its connect request. Tests can then begin from a listening session, or from one that
 * already serves a named controller.
 */
#include "tests/desk_remote/loopback_session.h"

#include <cstdint>

#include "remote_codec/messages.h"

namespace hvx::desk::remote::testing {

std::unique_ptr<remoteclient::ClientSession> loopbackSession(std::ostream& out,
                                                             remoteclient::ClientSession::Options options) {
  // The caller's listen, address and port are always overwritten, and only its other options pass
  // through. A session that fails to start is dropped and null comes back, so callers never hold
  // an unstarted one.
  options.listen = true;
  options.address = "127.0.0.1";
  options.port = freePort();
  auto session = std::make_unique<remoteclient::ClientSession>(options, out);
  if (!session->start()) return nullptr;
  return session;
}

bool connectController(FaultPeer& controller, const remoteclient::ClientSession& session, const std::string& name) {
  namespace k = remote_codec;
  if (!controller.connected() && !controller.connectTo(static_cast<uint16_t>(session.port()))) return false;
  // The answers already counted are the baseline, so a controller that is already connected can
  // ask again. Only an answer beyond that count ends the wait, and earlier answers never satisfy
  // it.
  const std::size_t before = controller.bodiesOf(k::kMsgConnectResponse).size();
  controller.send(k::kMsgConnectRequest, str(name));
  return pumpUntil([&] { return controller.bodiesOf(k::kMsgConnectResponse).size() > before; });
}

}  // namespace hvx::desk::remote::testing
