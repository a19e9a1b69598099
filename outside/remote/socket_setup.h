#pragma once
// What both socket objects do to a socket, and say about a peer, alike (inside the library).
#include <QTcpSocket>
#include <cstdint>
#include <string>

namespace hvx::remote {

// Low delay, TCP keep-alive, and a bounded read buffer in Qt.
void prepareSocket(QTcpSocket* socket);
// Types 0 and 1, raised locally and never carried by the wire.
bool isNotice(int32_t type);
// Why a peer that sent one of the local notices (type 0 or 1) was disconnected.
std::string noticeFromPeer(int32_t type);

}  // namespace hvx::remote
