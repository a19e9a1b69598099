#pragma once
// The tested side's session in this process, listening on loopback at a free port, and a
// scripted controller that has made its connect request: the start most tested-side tests share.
#include <memory>
#include <ostream>
#include <string>

#include "remote_client/client_session.h"
#include "tests/desk_remote/fault_peer.h"

namespace hvx::desk::remote::testing {

// A started session printing into `out`; null when it could not listen. `options` gives the
// rest (time-outs, allow list); its address and port are set here.
std::unique_ptr<remoteclient::ClientSession> loopbackSession(std::ostream& out,
                                                             remoteclient::ClientSession::Options options = {});

// Connects `controller` to `session` and makes its connect request as `name`; true once the
// answer came.
bool connectController(FaultPeer& controller, const remoteclient::ClientSession& session,
                       const std::string& name = "controller");

}  // namespace hvx::desk::remote::testing
