/*
 * Starts a private Xvfb server on a free display and openbox on it, holding one xcb connection
 * that every later query uses. start() runs its steps in order: find a free display number, wait
 * until a client can connect, spawn openbox, wait for its check window, then prove with a probe
 * window that it manages windows. A failed step sets whyNot and returns null, and the partial
 * session's destructor stops whatever was started. Window lists are read from the root window's
 * properties.
 */
#include "tests/support/x11_session.h"

#include "tests/support/command.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace hvx::testsupport {
namespace {

template <typename T>
struct FreeReply {
  void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Starts `arguments[0]` with DISPLAY set to `display` (when not empty), its output silenced.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& display) {
  std::vector<std::string> environment;
  // Every inherited variable but DISPLAY is kept, so the child sees exactly one DISPLAY, or none
  // when display is empty.
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0) environment.emplace_back(*entry);
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  std::vector<char*> argv, envp;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads from /dev/null and its output and errors are discarded, so a server's log
  // never mixes with the test's output.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] must be a full path; when the spawn fails there
  // is no child and -1 is returned.
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // SIGTERM first, then up to 100 polls 20 ms apart (about two seconds) before SIGKILL; the
  // blocking waitpid reaps the child. pid is -1 afterwards, so a second stop does nothing.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// True only once the child has ended and been reaped; a child still running gives 0, so false.
bool exited(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; }

// only_if_exists is 0, so the server creates the atom if it is new; with no reply XCB_ATOM_NONE is
// returned.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

std::vector<uint32_t> windowList(xcb_connection_t* c, const char* property) {
  const xcb_atom_t name = atom(c, property);
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, rootOf(c), name, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* ids = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes, so dividing by 4 gives the count of ids: 12 bytes are three
  // windows.
  return std::vector<uint32_t>(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
}

}  // namespace

std::unique_ptr<X11Session> X11Session::start(std::string& whyNot) {
  const std::string xvfb = requireTool("Xvfb", "xvfb");
  const std::string openbox = requireTool("openbox", "openbox");
  if (xvfb.empty()) {
    whyNot = "Xvfb is not installed";
    return nullptr;
  }
  if (openbox.empty()) {
    whyNot = "openbox is not installed";
    return nullptr;
  }
  std::unique_ptr<X11Session> session(new X11Session);
  // A display number no other server holds: neither its lock file nor its socket exists.
  for (int number = 90 + static_cast<int>(::getpid() % 400); session->server_ < 0 && number < 1000; ++number) {
    // Numbers start at 90 plus the process id modulo 400, so that programs running side by side
    // begin at different numbers: pid 12345 starts at 435 and tries upward to 999.
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
    session->display_ = ":" + std::to_string(number);
    session->server_ = spawn({xvfb, session->display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "");
    if (session->server_ < 0) break;
    // Up when a client can connect; another server taking the number makes this one exit.
    for (int i = 0; i < 250 && session->connection_ == nullptr; ++i) {
      // A server that exits early gives up its number, and the next number is tried instead of
      // failing the whole start.
      if (exited(session->server_)) {
        session->server_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      xcb_connection_t* c = xcb_connect(session->display_.c_str(), nullptr);
      if (xcb_connection_has_error(c) == 0) {
        session->connection_ = c;
      } else {
        xcb_disconnect(c);
      }
    }
    // A server that never accepted a connection is stopped before the next number is tried, so no
    // stray server is left running.
    if (session->server_ >= 0 && session->connection_ == nullptr) stop(session->server_);
  }
  if (session->connection_ == nullptr) {
    whyNot = "Xvfb did not start on a free display";
    return nullptr;
  }
  session->manager_ = spawn({openbox, "--sm-disable"}, session->display_);
  // Polls for the check window up to 250 times, 20 ms apart; a manager that failed to spawn or has
  // exited ends the wait at once.
  for (int i = 0; i < 250 && !session->managerRunning(); ++i) {
    if (session->manager_ < 0 || exited(session->manager_)) {
      session->manager_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!session->managerRunning()) {
    whyNot = "openbox did not take the screen of " + session->display_;
    return nullptr;
  }
  if (!session->managesWindows()) {
    whyNot = "openbox did not manage a window on " + session->display_;
    return nullptr;
  }
  return session;
}

X11Session::~X11Session() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
  stop(manager_);
  stop(server_);
}

bool X11Session::managerRunning() const {
  // A manager that follows the extended hints names its check window on the root.
  return !windowList(connection_, "_NET_SUPPORTING_WM_CHECK").empty();
}

// openbox names its check window while it is still starting, and a window mapped then may be
// left unmapped and unmanaged for good, the more likely the busier the machine. A probe window,
// mapped again until the manager lists it, shows that it manages windows; it is gone again
// before a test maps its own.
bool X11Session::managesWindows() const {
  const auto listed = [this](xcb_window_t window) {
    const std::vector<uint32_t> list = stacking();
    return std::find(list.begin(), list.end(), window) != list.end();
  };
  const xcb_window_t probe = xcb_generate_id(connection_);
  xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, rootOf(connection_), 0, 0, 16, 16, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool managed = false;
  // The probe is mapped again after every 25 polls, about half a second, for up to 30 seconds,
  // since a map made while openbox is starting can be lost.
  while (!managed && std::chrono::steady_clock::now() < deadline) {
    xcb_map_window(connection_, probe);
    xcb_flush(connection_);
    for (int i = 0; i < 25 && !managed; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      managed = listed(probe);
    }
  }
  xcb_destroy_window(connection_, probe);
  xcb_flush(connection_);
  // Waits up to 30 seconds for the destroyed probe to leave the client list, so that it never
  // appears in a test's stacking order.
  const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (listed(probe) && std::chrono::steady_clock::now() < gone)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // False when the probe was never listed, or is still listed at the deadline.
  return managed && !listed(probe);
}

std::vector<uint32_t> X11Session::stacking() const { return windowList(connection_, "_NET_CLIENT_LIST_STACKING"); }

std::vector<std::string> X11Session::titles() const {
  std::vector<std::string> titles;
  const xcb_atom_t name = atom(connection_, "_NET_WM_NAME");
  const xcb_atom_t utf8 = atom(connection_, "UTF8_STRING");
  // One title per stacked window, in the same order; a window without a UTF-8 _NET_WM_NAME gives
  // an empty string, and a title longer than 4096 bytes is cut.
  for (const uint32_t window : stacking()) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, name, utf8, 0, 1024), nullptr));
    titles.emplace_back(reply ? std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                            static_cast<std::size_t>(xcb_get_property_value_length(reply.get())))
                              : std::string());
  }
  return titles;
}

uint32_t X11Session::topmost() const {
  const std::vector<uint32_t> list = stacking();
  // The list runs bottom to top, so its last window is the topmost; 0 when the manager lists none.
  return list.empty() ? 0 : list.back();
}

void X11Session::drawPixel(uint32_t window, int16_t x, int16_t y, uint32_t rgb) const {
  // A graphics context is made for one point with foreground pixel value rgb and is freed straight
  // after the draw.
  const xcb_gcontext_t gc = xcb_generate_id(connection_);
  const uint32_t values[] = {rgb};
  xcb_create_gc(connection_, gc, window, XCB_GC_FOREGROUND, values);
  const xcb_point_t point{x, y};
  xcb_poly_point(connection_, XCB_COORD_MODE_ORIGIN, window, gc, 1, &point);
  xcb_free_gc(connection_, gc);
  // A round trip: the pixel is drawn once the answer is back.
  Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace hvx::testsupport
