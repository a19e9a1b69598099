/*
 * Turns each request from the hardware facade, the pages, the test starters, the test window, the
 * batch window and the clean-up tools into a message exchange on the CRemote that RemoteMode owns
 * together with its CEvent wait slot. Most requests build a codec message, call Exchange with the
 * expected answer type and a timeout, and then read the answer back from the controller's getters.
 * A failed exchange becomes nullopt or false, except in a test run, which throws. A test run
 * attaches a report sink for its duration and detaches it on every way out.
 */
#include "desk/remote/remote_mode.h"

#include "remote_codec/messages.h"
#include "desk/remote/remote_test_request.h"
#include "desk/testrun/frm_test.h"
#include "platform/xml/xml_safe_parse.h"
#include "runtime/error.h"

using hvx::remote_codec::CMsg;
using hvx::remote_codec::CComInfoRequestMsg;
using hvx::remote_codec::CExecRequestMsg;
using hvx::remote_codec::CResumeRequestMsg;
using hvx::remote_codec::CAbortRequestMsg;
using hvx::remote_codec::CFileInforequestMsg;
using hvx::remote_codec::CCleanupToolsRequest;
using hvx::remote_codec::CBatchTestRequestMsg;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

// Read through remoteMode(). It is set by setRemoteMode and reset to null by the destructor of the
// instance it points at.
RemoteMode* gRemoteMode = nullptr;

// Reports of a remote run, for the current test window while the run lasts.
class TestWindowReports final : public IRemoteTestReports {
 public:
  void TestStatusInformation(const std::string& name, const std::string& parameters, const std::string& log,
                             int32_t percent) override {
    // Each report is passed on only when a test window exists at that moment. Otherwise it is
    // dropped, so reports that arrive with no window open do nothing.
    if (frmTest* window = gfrmTest()) window->TestStatusInformation(name, parameters, log, percent);
  }
  void TestCompletion(const std::string& name, int32_t result) override {
    if (frmTest* window = gfrmTest()) window->TestCompletion(name, result);
  }
  void SetOverallProgress(int32_t value) override {
    if (frmTest* window = gfrmTest()) window->SetOverallProgress(value);
  }
  void BatchLogMissedLines(const remote_codec::BatchLogMissedLines& missed) override {
    // The missed-lines record is split into its path, reason and received line count for the
    // window.
    if (frmTest* window = gfrmTest()) window->TestedBatchLogMissedLines(missed.path, missed.reason, missed.gotLines);
  }
};

// HalvexDisc's component code of the sound cards (root SOUNDCARDS, one SOUNDCARD per card).
constexpr int32_t kSoundCardsComponent = 10;

// The SOUNDCARD children of a SOUNDCARDS description from the peer, read with the guarded
// parser; anything else counts none.
int32_t soundCardsIn(const std::string& xml) {
  const xml::ParseResult parsed = xml::parseText(xml);
  // A text that fails to parse leaves root null, so a malformed answer counts 0 instead of raising
  // an error.
  const xmlNode* root = parsed ? xml::documentElement(parsed.document.get()) : nullptr;
  if (root == nullptr || xml::nameOf(root) != "SOUNDCARDS") return 0;
  int32_t count = 0;
  // The walk goes only through direct children named SOUNDCARD, so a SOUNDCARDS root holding
  // SOUNDCARD, NOTE, SOUNDCARD counts 2.
  for (const xmlNode* card = xml::firstChildElement(root, "SOUNDCARD"); card != nullptr;
       card = xml::nextSiblingElement(card, "SOUNDCARD"))
    ++count;
  return count;
}

}  // namespace

RemoteMode* remoteMode() { return gRemoteMode; }
void setRemoteMode(RemoteMode* mode) { gRemoteMode = mode; }

// remote_ is given event_ while being constructed. This works because event_ is declared before
// remote_ and so is constructed first.
RemoteMode::RemoteMode() : remote_(event_) {}

RemoteMode::~RemoteMode() {
  // The global is cleared only if it still points here, so destroying another instance leaves the
  // registered one in place.
  if (gRemoteMode == this) gRemoteMode = nullptr;
}

std::optional<std::string> RemoteMode::requestXml(int32_t type, CMsg& msg, int32_t answerType) {
  // The stored XML is cleared first, so after a successful exchange the result is this answer's
  // text and never text left from an earlier request.
  remote_.ClearComponentXml();
  // If the send is refused or no answer of answerType arrives within kAnswerSeconds, the result is
  // nullopt.
  if (!remote_.Exchange(type, msg, answerType, 0, CRemote::kAnswerSeconds)) return std::nullopt;
  return remote_.ComponentXml();
}

std::optional<std::string> RemoteMode::RequestComponentXml(int32_t componentId) {
  CComInfoRequestMsg msg;
  msg.ComponentID(componentId);
  msg.ElementID(0);
  msg.Build();
  return requestXml(kMsgComInfoRequest, msg.Msg(), kMsgComInfoResponse);
}

void RemoteMode::GetSoundCardsCount(int32_t& lCount) {
  const std::optional<std::string> xml = RequestComponentXml(kSoundCardsComponent);
  // Both "no answer" and an answer that is not a SOUNDCARDS description give 0.
  lCount = xml ? soundCardsIn(*xml) : 0;
}

std::optional<std::string> RemoteMode::RequestFileXml(int32_t fileId) {
  CFileInforequestMsg msg;
  msg.FileID(fileId);
  msg.Build();
  return requestXml(kMsgFileInfoRequest, msg.Msg(), kMsgFileInfoResponse);
}

std::unique_ptr<IRemoteTestRequest> RemoteMode::newTestRequest() { return std::make_unique<RemoteTestRequest>(remote_); }

// Waits up to kAnswerSeconds for the test response after a starter has sent its request.
bool RemoteMode::waitForTestRequestAnswer() { return remote_.Await(kMsgTestResponse, 0, CRemote::kAnswerSeconds); }

void RemoteMode::runRemoteTests() {
  TestWindowReports reports;
  remote_.setTestReports(&reports);
  // reports lives in this frame. The guard resets the controller's pointer on return and on either
  // throw below, so the controller never keeps the address of a destroyed sink.
  struct Detach {
    CRemote& r;
    ~Detach() { r.setTestReports(nullptr); }
  } detach{remote_};
  remote_.RunTests();
  CExecRequestMsg msg;
  msg.Build();
  if (!remote_.Exchange(kMsgExecRequest, msg.Msg(), kMsgExecResponse, 0, CRemote::kAnswerSeconds))
    throw RuntimeError(5, "The tested computer did not start the test run.");
  // Ends with the tested computer's "run finished", with an abort that has been told, or
  // when the link drops (the wait is aborted then).
  if (!remote_.event().WaitForEvent(kMsgExecResponse, 1, CEvent::kNoLimit))
    throw RuntimeError(5, "The connection to the tested computer was lost before the test run ended.");
}

void RemoteMode::resumeTests() {
  remote_.ResumeTests();
  CResumeRequestMsg msg;
  msg.Build();
  // Only the resume request is sent; no answer is awaited for it.
  remote_.SendMsg(kMsgResumeRequest, msg.Msg());
}

void RemoteMode::abortTests(bool paused) {
  remote_.AbortTests();
  // A run that is not paused is only aborted locally and nothing is sent. A paused run is also
  // told through an abort request.
  if (!paused) return;
  CAbortRequestMsg msg;
  msg.Build();
  remote_.SendMsg(kMsgAbortRequest, msg.Msg());
}

bool RemoteMode::SendBatchRequest(CBatchTestRequestMsg& request) {
  // The message is built only if the caller has not built it yet, so a request already built by
  // the batch link goes out as it is.
  if (request.Msg() == nullptr) request.Build();
  return remote_.Exchange(kMsgBatchTestRequest, *request.Msg(), kMsgBatchTestResponse, 0, CRemote::kAnswerSeconds);
}

std::optional<std::string> RemoteMode::RequestCleanupList(int32_t code) {
  // Only codes 1 and 5 are accepted. Any other code returns nullopt without sending anything.
  if (code != 1 && code != 5) return std::nullopt;
  // The same code is stored as the controller's ButtonID and is also passed to Exchange.
  remote_.ButtonID(static_cast<uint8_t>(code));
  CCleanupToolsRequest msg;
  msg.XMLLongReq(code);
  msg.BuildReqXml();
  if (!remote_.Exchange(kMsgCleanupToolsRequest, msg.Msg(), kMsgCleanupToolsResponse, code, CRemote::kAnswerSeconds))
    return std::nullopt;
  // For code 1 the answer is read from strXML; for code 5 it is read from strSmXML.
  return code == 1 ? remote_.strXML() : remote_.strSmXML();
}

std::optional<int32_t> RemoteMode::RequestCleanupDelete(int32_t code, const std::string& what) {
  if (code != 2 && code != 6) return std::nullopt;
  remote_.ButtonID(static_cast<uint8_t>(code));
  CCleanupToolsRequest msg;
  // The delete text is the code's decimal digits followed by what. For example, code 6 with "abc"
  // gives "6abc".
  msg.MsgStrDelete(std::to_string(code) + what);
  msg.BuildReqRegDelete();
  // Deletes wait kDeleteSeconds rather than kAnswerSeconds.
  if (!remote_.Exchange(kMsgCleanupToolsRequest, msg.Msg(), kMsgCleanupToolsResponse, code, CRemote::kDeleteSeconds))
    return std::nullopt;
  return remote_.longMsgDelete();
}

std::optional<int32_t> RemoteMode::RequestCleanupDeleteAll() {
  // The fixed code 7 is used for ButtonID, for the message and for the exchange.
  remote_.ButtonID(7);
  CCleanupToolsRequest msg;
  msg.MsgLongDelete(7);
  msg.BuildReqLongRegDelete();
  if (!remote_.Exchange(kMsgCleanupToolsRequest, msg.Msg(), kMsgCleanupToolsResponse, 7, CRemote::kDeleteSeconds))
    return std::nullopt;
  return remote_.longMsgDelete();
}

}  // namespace hvx::desk::remote
