// HalvexRemoteClient: the program on the tested computer. It answers the controller's requests
// from this computer and runs the tests the controller asks for.
#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "outside/remote/halvex_remote.h"
#include "remote_client/client_session.h"
#include "remote_client/peer_allow_list.h"
#include "platform/file_size_signal.h"
#include "platform/qt/qt_seams.h"
#include "platform/qt/toolkit_buses.h"
#include "platform/qt/window_behaviour.h"

namespace {

// The help is printed to standard output for --help and to standard error after every usage error.
constexpr const char* kHelp =
    "Usage: HalvexRemoteClient --listen PORT [--bind ADDRESS --allow ADDRESS[,ADDRESS...]]\n"
    "       HalvexRemoteClient --connect ADDRESS:PORT\n"
    "\n"
    "The tested computer's side of remote mode. HalvexDesk, the controller, asks this program\n"
    "for the computer's description, drives, network adapters and cores, and has it run tests;\n"
    "their progress and results are sent back to the controller's test window.\n"
    "\n"
    "  --listen PORT      wait for the controller to connect (HalvexDesk in client mode).\n"
    "  --bind ADDRESS     the address to listen at; 127.0.0.1 (this computer only) when not\n"
    "                     given. Give :: to accept a controller on the network over IPv4 or\n"
    "                     IPv6, or 0.0.0.0 for IPv4 only; any address beyond this computer\n"
    "                     needs --allow.\n"
    "  --allow ADDRESS[,ADDRESS...]\n"
    "                     the only controllers served: IPv4 or IPv6 addresses, separated by\n"
    "                     commas. A connection from any other address is closed unanswered\n"
    "                     and one line is printed for it.\n"
    "  --connect ADDRESS:PORT\n"
    "                     connect to a controller that listens (HalvexDesk in server mode).\n"
    "                     An IPv6 address is written in brackets: [::1]:5001.\n"
    "  --help             show this text.\n"
    "\n"
    "One controller at a time; a second one is refused while one is connected. Connections\n"
    "that have sent nothing yet never keep a controller out: the first to send its connect\n"
    "request is served. Nothing is answered before the controller's connect request, and a\n"
    "controller that sends anything else first is disconnected. In either mode a link that\n"
    "brings no connect request within 10 seconds (with --connect, counted from the start of\n"
    "the connection), or stops in the middle of a message for 10 seconds, is closed. With\n"
    "--connect the program ends with its link: with status 0 when it served the controller,\n"
    "1 when the connection could not be made or ended before the connect request. Every\n"
    "request and answer is printed as one line; beyond 20 lines of one kind, one a second is\n"
    "printed, ending in \"(and N more like it)\" for the lines left out. Tests that need a window\n"
    "use this computer's display. A batch's log is written in the folder RemoteLogs of this\n"
    "computer's data folder (HVX_DATA_DIR, or ~/.local/share/Halvex) under the last part of the\n"
    "name the controller gives, into a new file or a batch log of ours; a re-write empties only\n"
    "a log this computer's record shows it wrote, unchanged since.\n";

bool parsePort(const std::string& text, int32_t& port) {
  // Only one to five decimal digits pass, so stol cannot throw or overflow; "+80", " 80" and ""
  // are refused here, and "70000" passes on to validPort.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const long value = std::stol(text);
  if (!hvx::remote::validPort(value)) return false;
  port = static_cast<int32_t>(value);
  return true;
}

// ADDRESS:PORT, with an IPv6 address in brackets.
bool parseEndpoint(const std::string& text, std::string& address, int32_t& port) {
  // The last colon separates the port, so "[::1]:5001" splits into "[::1]" and "5001".
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  address = text.substr(0, colon);
  // Brackets are removed only when both are present; otherwise they stay, and validAddress judges
  // the text as it is.
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
  return hvx::remote::validAddress(address) && parsePort(text.substr(colon + 1), port);
}

// Status 2 keeps usage errors apart from 0 for --help or a served controller and 1 for a session
// that did not succeed.
int usage(const std::string& problem) {
  std::cerr << "HalvexRemoteClient: " << problem << "\n\n" << kHelp;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Called before any argument is read or anything is written.
  hvx::platform::failWritesPastTheFileSizeLimit();
  hvx::remoteclient::ClientSession::Options options;
  bool listen = false, connect = false, bind = false, allow = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, with no value after it, falls through to the final branch as an
    // incomplete argument.
    const bool hasValue = i + 1 < argc;
    // Arguments are handled left to right, so a bad argument before --help returns a usage error
    // instead of the help.
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (arg == "--listen" && hasValue) {
      listen = true;
      // ++i takes the value. A repeated option overwrites the earlier one's value, and --allow
      // replaces the whole list.
      if (!parsePort(argv[++i], options.port)) return usage("the port must be a number from 1 to 65535");
    } else if (arg == "--bind" && hasValue) {
      bind = true;
      options.address = argv[++i];
      if (!hvx::remote::validAddress(options.address)) return usage("--bind needs an IPv4 or IPv6 address");
    } else if (arg == "--allow" && hasValue) {
      allow = true;
      const auto allowed = hvx::remoteclient::parseAllowList(argv[++i]);
      if (!allowed) return usage("--allow needs IPv4 or IPv6 addresses separated by commas");
      options.allowed = *allowed;
    } else if (arg == "--connect" && hasValue) {
      connect = true;
      // --connect fills the same address and port fields that --bind and --listen use; the checks
      // below keep the modes apart.
      if (!parseEndpoint(argv[++i], options.address, options.port)) return usage("--connect needs ADDRESS:PORT");
    } else {
      return usage("unknown or incomplete argument " + arg);
    }
  }
  // Catches both cases: neither mode given, and both given.
  if (listen == connect) return usage("give either --listen or --connect");
  if (connect && bind) return usage("--bind belongs to --listen");
  if (connect && allow) return usage("--allow belongs to --listen");
  // Anyone who reaches the port could have this computer run tests: beyond this computer only
  // the controllers named may connect.
  if (listen && hvx::remoteclient::bindReachesBeyondLoopback(options.address) && !allow)
    return usage("--bind " + options.address +
                 " listens beyond this computer; name the controllers that may connect with --allow ADDRESS");
  // Set only after every argument check has passed.
  options.listen = listen;

  // A tested computer without a display still answers: windows of tests then stay unseen.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("QT_QPA_PLATFORM") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Created after the platform choice above, because Qt reads QT_QPA_PLATFORM when the application
  // is constructed.
  QApplication app(argc, argv);
  hvx::platform::qt::boundToolkitBuses();   // before the first window: a bus that does not answer holds none
  QApplication::setApplicationName(QStringLiteral("HalvexRemoteClient"));
  // Installed here and removed at the end, after the session is gone.
  hvx::platform::qt::installQtSeams();
  hvx::platform::qt::installWindowBehaviour(app);
  // Stays 1 when the session cannot start, as the help text promises for --connect.
  int result = 1;
  {
    // The session lives in its own scope, so it is destroyed while the application still exists
    // and before the seams are removed.
    hvx::remoteclient::ClientSession session(options, std::cout);
    if (session.start()) result = QApplication::exec();
  }
  hvx::platform::qt::removeQtSeams();
  return result;
}
