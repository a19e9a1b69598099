#include "remote_client/client_session.h"

#include <QCoreApplication>

#include <algorithm>

#include "remote_codec/cmsg.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_request.h"
#include "remote_client/cleanup_answers.h"
#include "remote_client/listed_adapters.h"
#include "remote_client/request_reader.h"
#include "platform/sysroot.h"
#include "remote_client/peer_allow_list.h"
#include "runtime/error.h"
#include "runtime/text.h"

namespace hvx::remoteclient {
namespace {

using remote_codec::CMsg;
namespace k = remote_codec;

std::vector<uint8_t> packed(CMsg& m) {
  m.PackMsg();
  return m.Payload();
}

// This computer's name, read as HalvexDesk reads its own.
std::string hostName() { return platform::SysRoot::system().readLine("/proc/sys/kernel/hostname").value_or(""); }

// A description goes in one message with at most three numbers and its length beside it; one
// longer is answered with its beginning, small enough to be kept for the next request.
constexpr std::size_t kMaxDescriptionBytes = hvx::remote::kMaxBodyLength - 16;
constexpr std::size_t kCutDescriptionBytes = 256u * 1024u;

// The controller's messages that are never answered: resume, abort and its answers to this
// side's questions (the run state above all).
bool neverAnswered(int32_t type) {
  return type == k::kMsgResumeRequest || type == k::kMsgAbortRequest || type == k::kMsgServerResponse;
}

}  // namespace

ClientSession::ClientSession(Options options, std::ostream& out)
    : options_(std::move(options)), lines_(out), descriptions_(kMaxDescriptionBytes, kCutDescriptionBytes) {
  pollTimer_.setInterval(options_.runStatePollMs);
  QObject::connect(&pollTimer_, &QTimer::timeout, [this] { pollRunState(); });
  releaseTimer_.setInterval(1000);
  QObject::connect(&releaseTimer_, &QTimer::timeout, [this] { lines_.release(); });
  releaseTimer_.start();
}

ClientSession::~ClientSession() {
  pollTimer_.stop();
  if (engine_) engine_->EventSink(nullptr);
}

hvxtest::CHardwareConfig& ClientSession::hardware() {
  if (!hardware_) hardware_ = std::make_unique<hvxtest::CHardwareConfig>();
  return *hardware_;
}

// What both ways of making the link share: the handler, the messages taken out of turn and
// the time-outs.
void ClientSession::prepareLink(hvx::remote::SocketLink& link) {
  link.OnMsgReceived([this](int32_t type, const std::vector<uint8_t>& payload) { onMessage(type, payload); });
  link.SetUnanswered([](int32_t type, const std::vector<uint8_t>&) { return neverAnswered(type); });
  link.SetTimeouts(options_.peerTimeoutMs, options_.peerTimeoutMs);
}

bool ClientSession::start() {
  if (options_.listen) {
    server_ = std::make_unique<hvx::remote::CSocketServer>();
    prepareLink(*server_);
    server_->SetHandshake({[this](int32_t type, uint32_t length) { return opensLink(type, length); }, nullptr});
    if (!options_.allowed.empty()) {
      server_->SetPeerFilter([this](const QHostAddress& peer) {
        if (peerAllowed(options_.allowed, peer)) return true;
        out_ << "refused a connection from " << peer.toString().toStdString() << ": not named with --allow"
             << std::endl;
        return false;
      });
    }
    if (server_->Listen(options_.port, options_.address) != 1) {
      out_ << "cannot listen on " << options_.address << " port " << options_.port << std::endl;
      return false;
    }
    out_ << "listening on " << options_.address << " port " << port() << std::endl;
    return true;
  }
  client_ = std::make_unique<hvx::remote::CSocketClient>();
  prepareLink(*client_);
  if (client_->Connect(options_.address, options_.port) != 1) {
    out_ << "cannot connect to " << options_.address << " port " << options_.port << std::endl;
    return false;
  }
  out_ << "connecting to " << options_.address << " port " << options_.port << std::endl;
  return true;
}

int32_t ClientSession::port() const { return server_ ? server_->port() : options_.port; }

hvx::remote::SocketLink* ClientSession::link() const {
  if (server_) return server_.get();
  return client_.get();
}

bool ClientSession::transmit(int32_t type, const std::vector<uint8_t>& body) {
  return (server_ ? server_->Send(type, body) : client_ ? client_->Send(type, body) : 0) != 0;
}

bool ClientSession::report(int32_t type, const std::vector<uint8_t>& body, const std::string& kind) {
  hvx::remote::SocketLink* up = link();
  return up != nullptr && up->SendReport(runLink_, type, body, kind);
}

void ClientSession::printSent(int32_t type, const std::string& what, bool sent) {
  out_ << "-> " << type << " " << shownCapBytes(what, kMaxLogLineBytes) << (sent ? "" : " (not sent)") << std::endl;
}

bool ClientSession::send(int32_t type, const std::vector<uint8_t>& body, const std::string& what) {
  const bool sent = transmit(type, body);
  printSent(type, what, sent);
  return sent;
}

void ClientSession::answerLong(int32_t type, int32_t value, const std::string& what) {
  CMsg m;
  m.SerializeLong(value);
  send(type, packed(m), what);
}

bool ClientSession::admitted(int32_t type, const std::vector<uint8_t>& payload) {
  if (type == hvx::remote::kNoticeConnected || type == hvx::remote::kNoticeDisconnected) return true;
  if (connectRequested_ || type == k::kMsgConnectRequest) return true;
  // Connecting out, this side asked to be connected (type 20) and the controller answers that
  // (type 21, sub-type 0) before its connect request. Nothing is sent back for it.
  if (!options_.listen && type == k::kMsgServerResponse) {
    CMsg in;
    in.SetPayload(payload);
    if (in.DeserializeLong() == 0) return true;
  }
  closeLink("request " + std::to_string(type) + " came before the connect request");
  return false;
}

bool ClientSession::opensLink(int32_t type, uint32_t length) {
  if (type == k::kMsgConnectRequest && length <= k::kMaxConnectRequestBody) return true;
  out_ << "closed a connection: "
       << (type == k::kMsgConnectRequest
               ? "its connect request of " + std::to_string(length) + " bytes is longer than any name"
               : "request " + std::to_string(type) + " came before the connect request")
       << std::endl;
  return false;
}

void ClientSession::closeLink(const std::string& why) {
  out_ << "closing the link: " << why << std::endl;
  if (running_ && engine_) engine_->AbortTests();
  if (server_) server_->CloseLink(why);
  else if (client_) client_->CloseLink(why);
}

void ClientSession::onMessage(int32_t type, const std::vector<uint8_t>& payload) {
  if (!admitted(type, payload)) return;
  CMsg in;
  in.SetPayload(payload);
  switch (type) {
    case hvx::remote::kNoticeConnected:
      connectRequested_ = false;
      out_ << "controller connected" << std::endl;
      if (!options_.listen) {
        // The controller listens: it answers our connect request and then connects itself.
        CMsg m;
        m.SerializeLong(0);
        send(k::kMsgServerRequest, packed(m), "server request: connect");
      }
      return;
    case hvx::remote::kNoticeDisconnected: {
      connectRequested_ = false;
      const std::string why = link() ? link()->lastError() : "";
      out_ << "controller disconnected" << (why.empty() ? "" : " (" + shownCapBytes(why, kMaxLogLineBytes) + ")")
           << std::endl;
      // Without a controller a run ends: nobody could pause, resume or abort it any more. Tests
      // it queued and did not start are not run for the next one.
      if (running_ && engine_) engine_->AbortTests();
      else engine_.reset();
      if (!options_.listen) QCoreApplication::exit(exitStatus());
      return;
    }
    case k::kMsgConnectRequest: {
      connectRequested_ = true;
      served_ = true;
      if (server_) server_->HandshakeDone();
      else if (client_) client_->HandshakeDone();
      // Printed as one line whatever it holds: a line break in it shows as "\n".
      const std::string name = shownCapCharacters(in.DeserializeString(), kMaxComputerNameChars);
      out_ << "<- 2 connect request from " << name << std::endl;
      CMsg m;
      m.SerializeLong(0);
      m.SerializeLong(0);
      m.SerializeLong(0);
      m.SerializeString(hostName());
      send(k::kMsgConnectResponse, packed(m), "connect answer: " + hostName());
      return;
    }
    case k::kMsgDisconnectRequest:
      out_ << "<- 4 disconnect request" << std::endl;
      answerLong(k::kMsgDisconnectResponse, 0, "disconnect answer");
      return;
    case k::kMsgComInfoRequest:
      answerComponent(payload);
      return;
    case k::kMsgBatchTestRequest:
    case k::kMsgTestRequest:
      queueTests(type, payload);
      return;
    case k::kMsgExecRequest:
      out_ << "<- 12 execute request" << std::endl;
      execute();
      return;
    case k::kMsgResumeRequest:
      out_ << "<- 16 resume request" << std::endl;
      applyRunState(4);
      return;
    case k::kMsgAbortRequest:
      out_ << "<- 18 abort request" << std::endl;
      applyRunState(5);
      return;
    case k::kMsgServerResponse: {
      const int32_t subType = in.DeserializeLong();
      const int32_t result = in.DeserializeLong();
      if (subType == 3) {
        if (result != lastRunState_) out_ << "<- 21 run state " << result << std::endl;
        applyRunState(result);
      } else if (subType == 2) {
        out_ << "<- 21 close connection" << std::endl;
        dropController();
      } else {
        out_ << "<- 21 server answer " << subType << std::endl;
      }
      return;
    }
    case k::kMsgStatusRequest:
      out_ << "<- 22 keep-alive" << std::endl;
      answerLong(k::kMsgStatusResponse, 0, "keep-alive answer");
      return;
    case k::kMsgDriveRequest: {
      const int32_t driveType = in.DeserializeLong();
      int32_t mask = 0;
      try {
        hardware().GetDrives(driveType, mask);
      } catch (const std::exception&) {
        mask = 0;
      }
      out_ << "<- 24 drives of type " << driveType << std::endl;
      answerLong(k::kMsgDriveResponse, mask, "drives " + std::to_string(mask));
      return;
    }
    case k::kMsgNetcardRequest:
      out_ << "<- 26 network adapters" << std::endl;
      answerNetcards();
      return;
    case k::kMsgRegistration: {
      const int32_t subType = in.DeserializeLong();
      out_ << "<- 28 version query" << std::endl;
      if (subType != 0) return;
      CMsg m;
      m.SerializeLong(1);
      m.SerializeLong(options_.version);
      send(k::kMsgRegistration, packed(m), "version " + std::to_string(options_.version));
      return;
    }
    case k::kMsgFileInfoRequest:
      answerFile(payload);
      return;
    case k::kMsgCleanupToolsRequest:
      answerCleanup(payload);
      return;
    case k::kMsgCoreRequest: {
      int32_t cores = 0;
      try {
        hardware().GetCoresCount(cores);
      } catch (const std::exception&) {
        cores = 0;
      }
      out_ << "<- 33 cores" << std::endl;
      answerLong(k::kMsgCoreResponse, cores, "cores " + std::to_string(cores));
      return;
    }
    default:
      out_ << "<- " << type << " ignored" << std::endl;
      return;
  }
}

void ClientSession::answerComponent(const std::vector<uint8_t>& payload) {
  CMsg in;
  in.SetPayload(payload);
  const int32_t component = in.DeserializeLong();
  const int32_t element = in.DeserializeLong();
  out_ << "<- 6 description of component " << component << std::endl;
  sendDescription(k::kMsgComInfoResponse, {component, element}, descriptions_.component(component), "description");
}

void ClientSession::answerFile(const std::vector<uint8_t>& payload) {
  CMsg in;
  in.SetPayload(payload);
  const int32_t fileId = in.DeserializeLong();
  out_ << "<- 29 configuration file " << fileId << std::endl;
  sendDescription(k::kMsgFileInfoResponse, {fileId}, descriptions_.file(fileId), "file description");
}

void ClientSession::sendDescription(int32_t type, const std::vector<int32_t>& fields,
                                    const SentDescriptions::Answer& answer, const std::string& what) {
  CMsg m;
  for (int32_t field : fields) m.SerializeLong(field);
  m.SerializeString(answer.xml.value_or(""));
  std::string shown = what + ", " + std::to_string(answer.xml ? answer.xml->size() : 0) + " bytes";
  if (answer.cut)
    shown += " (cut: the " + std::to_string(answer.builtBytes) + " bytes built do not fit a message" +
             (answer.kept ? "; kept from before, the file is unchanged)" : ")");
  send(type, packed(m), shown);
}

void ClientSession::answerNetcards() {
  // The adapters this computer's own Network page lists, and no others.
  const ListedAdapters adapters = ListedAdapters::Read(hardware());
  const std::vector<std::string>& names = adapters.names();
  const std::vector<int32_t>& types = adapters.types();
  const auto count = static_cast<int32_t>(names.size());
  CMsg m;
  m.SerializeLong(count);
  for (int32_t i = 0; i < count; ++i) m.SerializeString(names[static_cast<std::size_t>(i)]);
  for (int32_t i = 0; i < count; ++i) m.SerializeLong(types[static_cast<std::size_t>(i)]);
  send(k::kMsgNetcardResponse, packed(m), std::to_string(count) + " adapters");
}

void ClientSession::answerCleanup(const std::vector<uint8_t>& payload) {
  // A list request is one int32 (1 programs, 5 shortcuts, 7 delete all); anything longer is a
  // single deletion, a string starting with "2" or "6".
  cleanup::HvxUtilsLibrary library;
  CMsg in;
  in.SetPayload(payload);
  CMsg m;
  if (payload.size() == 4) {
    const int32_t code = in.DeserializeLong();
    out_ << "<- 31 clean-up request " << code << std::endl;
    if (code == 1 || code == 5) {
      m.SerializeString(CleanupListAnswer(library, code));
      send(k::kMsgCleanupToolsResponse, packed(m), "clean-up list");
      return;
    }
    const int32_t deleted = code == 7 ? CleanupDeleteAllAnswer(library) : 0;
    m.SerializeLong(deleted);
    send(k::kMsgCleanupToolsResponse, packed(m), deleted ? "deleted" : "nothing deleted");
    return;
  }
  const std::string request = in.DeserializeString();
  out_ << "<- 31 clean-up deletion " << shownCapBytes(request.substr(0, 1), kMaxLogLineBytes) << std::endl;
  const int32_t code = request.empty() ? 0 : request[0] - '0';
  const int32_t deleted = request.empty() ? 0 : CleanupDeleteAnswer(library, code, request.substr(1));
  m.SerializeLong(deleted);
  send(k::kMsgCleanupToolsResponse, packed(m), deleted ? "deleted" : "nothing deleted");
}

void ClientSession::queueTests(int32_t type, const std::vector<uint8_t>& payload) {
  std::string error;
  int32_t queued = 0;
  if (running_) {
    out_ << "<- " << type << " test request refused: a run is under way" << std::endl;
  } else {
    engine_ = hvxtest::CTestMain::Create();
    // Network tests name their adapter as the controller was told of them.
    ListedAdapterEngine queue(engine_, ListedAdapters::Read(hardware()));
    if (type == k::kMsgBatchTestRequest) {
      BatchOptions batch;
      queued = QueueBatchRequest(payload, queue, batch, error);
      out_ << "<- 8 batch request, " << batch.passes << " passes, " << queued << " tests" << std::endl;
      batchLog_.request(batch);
    } else {
      CMsg in;
      in.SetPayload(payload);
      queued = QueueTestRecords(in, queue, error);
      out_ << "<- 10 test request, " << queued << " tests" << std::endl;
      batchLog_.clear();
    }
    if (!error.empty()) out_ << "   " << shownCapBytes(error, kMaxLogLineBytes) << std::endl;
  }
  if (type == k::kMsgBatchTestRequest) {
    answerLong(k::kMsgBatchTestResponse, running_ ? 1 : 0, "batch accepted");
  } else {
    CMsg m;
    m.SerializeLong(0);
    send(k::kMsgTestResponse, packed(m), "test request accepted");
  }
}

void ClientSession::execute() {
  answerLong(k::kMsgExecResponse, 0, "run started");
  if (running_) return;
  // The run's reports go to the controller that asked for it, and to no other.
  if (hvx::remote::SocketLink* up = link()) runLink_ = up->messageLink();
  // The run starts from the event loop, after the answer has left.
  QTimer::singleShot(0, [this] { runQueued(); });
}

void ClientSession::runQueued() {
  if (running_) return;
  running_ = true;
  lastRunState_ = 2;
  shownStatus_.reset();
  std::shared_ptr<hvxtest::CTestMain> engine = engine_;
  if (engine) {
    // A batch log that cannot be written is told as an error line of the run (no progress),
    // which no later status takes the place of.
    if (std::string notice = batchLog_.startRun(); !notice.empty()) sendStatus("", "", notice, -1, "");
    engine->EventSink(this);
    pollTimer_.start();
    engine->ExecuteTests();
    pollTimer_.stop();
    engine->EventSink(nullptr);
  }
  tellMissedLines(batchLog_.linesReachedAfterAll());
  // Told, like the start's, as an error line of the run, before the run's end.
  if (std::string notice = batchLog_.endRun(); !notice.empty()) sendStatus("", "", notice, -1, "");
  running_ = false;
  engine_.reset();
  CMsg end;
  end.SerializeLong(1);
  printSent(k::kMsgExecResponse, "run finished", report(k::kMsgExecResponse, packed(end)));
}

void ClientSession::pollRunState() {
  CMsg m;
  m.SerializeLong(3);
  report(k::kMsgServerRequest, packed(m), "run state");   // asked several times a second: not printed
}

void ClientSession::applyRunState(int32_t state) {
  const int32_t previous = lastRunState_;
  lastRunState_ = state;
  if (!running_ || !engine_ || state == previous) return;
  switch (state) {
    case 3:
      engine_->PauseTests();
      out_ << "   run paused" << std::endl;
      break;
    case 4:
      engine_->ResumeTests();
      out_ << "   run resumed" << std::endl;
      break;
    case 5:
      engine_->AbortTests();
      out_ << "   run aborted" << std::endl;
      break;
    default:
      break;
  }
}

void ClientSession::dropController() {
  if (running_ && engine_) engine_->AbortTests();
  if (server_) server_->DropPeer(0);
  else if (client_) {
    client_->Disconnect();
    QCoreApplication::exit(exitStatus());
  }
}

// ---- the engine's events ----

void ClientSession::TestStatusInformation(std::string& Name, std::string& Parameters, std::string& Log, int32_t Percent) {
  // A newer status of the same test takes the place of one still waiting for the controller;
  // one that carries a line for the test window's log only that of an older line.
  sendStatus(Name, Parameters, Log, Percent, (Log.empty() ? "status\n" : "log line\n") + Name);
}

void ClientSession::sendStatus(const std::string& name, const std::string& parameters, const std::string& log,
                               int32_t percent, const std::string& kind) {
  CMsg m;
  m.SerializeLong(1);
  m.SerializeString(name);
  m.SerializeString(parameters);
  m.SerializeString(log);
  m.SerializeLong(percent);
  const bool sent = report(k::kMsgTestResponse, packed(m), kind);
  // Every status goes to the controller, but a test reports the same one many times a second:
  // a line is printed only when the test or its percentage changes.
  std::pair<std::string, int32_t> status{name, percent};
  if (shownStatus_ == status) return;
  shownStatus_ = std::move(status);
  printSent(k::kMsgTestResponse, "status " + name + " " + std::to_string(percent) + "%", sent);
}

void ClientSession::TestCompletion(std::string& Name, int32_t result) {
  const TestedBatchLog::Missed missed = batchLog_.testCompleted(Name, result);
  CMsg m;
  m.SerializeLong(2);
  m.SerializeString(Name);
  m.SerializeLong(result);
  printSent(k::kMsgTestResponse, "completion " + Name + " result " + std::to_string(result),
            report(k::kMsgTestResponse, packed(m)));
  tellMissedLines(missed);
}

void ClientSession::LogComment(std::string& Name) {
  const TestedBatchLog::Missed missed = batchLog_.comment(Name);
  out_ << "   comment: " << shownCapBytes(Name, kMaxLogLineBytes) << std::endl;
  tellMissedLines(missed);
}

void ClientSession::tellMissedLines(const TestedBatchLog::Missed& missed) {
  if (!missed) return;
  // Like the record's notices: an error line of the run that no later status takes the place of.
  printSent(k::kMsgTestResponse, "batch log missed lines",
            report(k::kMsgTestResponse, k::MissedLinesStatus(*missed, TestedBatchLog::sentence(*missed))));
}

void ClientSession::TestsOverallProgress(int32_t lngValue) {
  CMsg m;
  m.SerializeLong(3);
  m.SerializeLong(lngValue);
  printSent(k::kMsgTestResponse, "overall progress " + std::to_string(lngValue) + "%",
            report(k::kMsgTestResponse, packed(m), "overall progress"));
}

}  // namespace hvx::remoteclient
