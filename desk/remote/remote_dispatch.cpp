// What the controller does with each message the tested computer sends.
#include <optional>

#include "cleanup/cleanup_list_parser.h"
#include "desk/remote/cremote.h"
#include "platform/xml/xml_cut.h"
#include "remote_codec/messages.h"
#include "remote_codec/test_request.h"
#include "runtime/text.h"

using hvx::remote_codec::CServerResponseMsg;
using hvx::remote_codec::CRegistrationMsg;
using hvx::remote_codec::CConnectResponseMsg;
using hvx::remote_codec::CExecResponseMsg;
using hvx::remote_codec::CServerRequestMsg;
using hvx::remote_codec::CDriveResponseMsg;
using hvx::remote_codec::CCoreResponseMsg;
using hvx::remote_codec::CComInfoResponseMsg;
using hvx::remote_codec::CFileInfoResponseMsg;
using hvx::remote_codec::CNetcardResponseMsg;
using hvx::remote_codec::CCleanupToolsResponse;
using hvx::remote_codec::CTestResponseMsg;
using hvx::remote_codec::kControllerVersion;
using hvx::cleanup::FitProgramsListXml;
using hvx::cleanup::FitShortcutsListXml;
using enum hvx::remote_codec::RemoteMsgType;

namespace hvx::desk::remote {
namespace {

// A component's or a file's description as the pages take it. A file description holds up to
// 4 MiB of the file, a line an element; a component's is a few kilobytes even on a large server.
constexpr std::size_t kMaxDescriptionBytes = 8u << 20;
constexpr std::size_t kMaxDescriptionElements = 500'000;

// Whole entries of a component's description are kept, whole lines of a file's; the cut mark
// tells the page to say that the rest was cut.
std::string boundedDescription(const std::string& text, int32_t type) {
  const xml::CutLimits limits{kMaxDescriptionBytes, kMaxDescriptionElements, type == kMsgFileInfoResponse ? 3u : 2u};
  std::optional<std::string> cut = xml::cutToLimits(text, limits, xml::kCutMark);
  return cut ? std::move(*cut) : text;
}

}  // namespace

void CRemote::DispatchRemoteMsg(int32_t lType, const std::vector<uint8_t>& vPayload) {
  if (window_) window_->EnableStatusTimer(false);
  if (!vPayload.empty()) {
    switch (lType) {
      case kMsgConnected:
        if (socketRunMode_ == kServerMode) ConnectionStatus(kConnecting);
        else event_.SetEvent(kMsgConnected, 0);
        break;
      case kMsgDisconnected:
        event_.SetEvent(kMsgDisconnected, 0);
        // Whatever waited for the tested computer will get no answer now.
        event_.Abort();
        if (socketRunMode_ == kServerMode) {
          ConnectionStatus(kListening);
        } else {
          SetAction(1);
          if (window_) window_->ArmActionTimer();
        }
        break;
      case kMsgConnectResponse: {
        CConnectResponseMsg msg;
        msg.Parse(vPayload);
        if (acceptAnswer(kMsgConnectResponse, 0)) {
          // It becomes the caption and the tree's root: never longer than a computer's name.
          peerName_ = shownCapCharacters(msg.ServerName(), kMaxComputerNameChars);
          event_.SetEvent(kMsgConnectResponse, 0);
        }
        break;
      }
      case kMsgDisconnectResponse:
      case kMsgBatchTestResponse:
      case kMsgStatusResponse:
        if (acceptAnswer(lType, 0)) event_.SetEvent(lType, 0);
        break;
      case kMsgComInfoResponse:
      case kMsgFileInfoResponse: {
        std::string xml;
        if (lType == kMsgComInfoResponse) {
          CComInfoResponseMsg msg;
          msg.Parse(vPayload);
          xml = msg.XML();
        } else {
          CFileInfoResponseMsg msg;
          msg.Parse(vPayload);
          xml = msg.XML();
        }
        // Only the page that asked gets it; a late answer never reaches a newer page.
        if (acceptAnswer(lType, 0)) {
          xml = boundedDescription(xml, lType);
          componentXml_ = xml;
          if (window_) window_->SetComponentXml(xml);
          event_.SetEvent(lType, 0);
        }
        break;
      }
      case kMsgTestResponse:
        handleTestResponse(vPayload);
        break;
      case kMsgExecResponse: {
        CExecResponseMsg msg;
        msg.Parse(vPayload);
        if (msg.ActionStatus() == 0 || msg.ActionStatus() == 1) event_.SetEvent(kMsgExecResponse, msg.ActionStatus());
        break;
      }
      case kMsgServerRequest: {
        CServerRequestMsg msg;
        msg.Parse(vPayload);
        serverRequestSubType_ = msg.SubType();
        if (msg.SubType() >= 0 && msg.SubType() <= 2) {
          if (window_) window_->ArmServerRequestTimer();
        } else if (msg.SubType() == 3) {
          ReplyRunState();
        }
        break;
      }
      case kMsgDriveResponse: {
        CDriveResponseMsg msg;
        msg.Parse(vPayload);
        if (acceptAnswer(kMsgDriveResponse, 0)) {
          remoteDrives_ = msg.Drives();
          event_.SetEvent(kMsgDriveResponse, 0);
        }
        break;
      }
      case kMsgNetcardResponse: {
        CNetcardResponseMsg msg;
        msg.Parse(vPayload);
        if (acceptAnswer(kMsgNetcardResponse, 0)) {
          netCardCount_ = msg.Count();
          netCardNames_ = msg.Names();
          for (std::string& name : netCardNames_) name = shownCapCharacters(name, kMaxComputerNameChars);
          netCardTypes_ = msg.Types();
          event_.SetEvent(kMsgNetcardResponse, 0);
        }
        break;
      }
      case kMsgRegistration: {
        CRegistrationMsg msg;
        msg.Parse(vPayload);
        if (msg.SubType() == 1 && acceptAnswer(kMsgRegistration, 0)) {
          const int32_t version = msg.ClientVersion() & 0x7FFFFFFF;
          versionVerdict_ = version == kControllerVersion ? 0 : version < kControllerVersion ? 1 : 2;
          event_.SetEvent(kMsgRegistration, 0);
        }
        break;
      }
      case kMsgCleanupToolsResponse:
        handleCleanupResponse(vPayload);
        break;
      case kMsgCoreResponse: {
        CCoreResponseMsg msg;
        msg.Parse(vPayload);
        if (acceptAnswer(kMsgCoreResponse, 0)) {
          remoteCores_ = msg.Cores();
          event_.SetEvent(kMsgCoreResponse, 0);
        }
        break;
      }
      default:
        break;   // types the controller only sends, and unknown ones
    }
  }
  if (window_) window_->EnableStatusTimer(true);
}

void CRemote::handleTestResponse(const std::vector<uint8_t>& payload) {
  CTestResponseMsg msg;
  msg.Parse(payload);
  switch (msg.MsgSubType()) {
    case 0:
      if (acceptAnswer(kMsgTestResponse, 0)) event_.SetEvent(kMsgTestResponse, 0);
      return;
    // Each text becomes one line of the test window's log and of the session log, or one cell
    // of its table: never more than one.
    case 1:
      if (!reports_) return;
      reports_->TestStatusInformation(shownCapBytes(msg.StrParam1(), kMaxLogLineBytes),
                                      shownCapBytes(msg.StrParam2(), kMaxLogLineBytes),
                                      shownCapBytes(msg.StrParam3(), kMaxLogLineBytes), msg.LongParam());
      // Its path and reason go into the end-of-run message, each as one line's worth at most.
      if (const auto& missed = msg.MissedLines())
        reports_->BatchLogMissedLines({shownCapBytes(missed->path, kMaxLogLineBytes),
                                       shownCapBytes(missed->reason, kMaxLogLineBytes), missed->gotLines});
      return;
    case 2:
      if (reports_) reports_->TestCompletion(shownCapBytes(msg.StrParam1(), kMaxLogLineBytes), msg.LongParam());
      return;
    case 3:
      if (reports_) reports_->SetOverallProgress(msg.LongParam());
      return;
    default:
      return;
  }
}

void CRemote::handleCleanupResponse(const std::vector<uint8_t>& payload) {
  const int32_t code = buttonId_;
  if (code != 1 && code != 2 && code != 5 && code != 6 && code != 7) return;
  if (!acceptAnswer(kMsgCleanupToolsResponse, code)) return;
  CCleanupToolsResponse msg;
  if (code == 1 || code == 5) {
    msg.ParseXMLRes(payload);
    // Kept as far as the clean-up window's lists can hold it, with a last line when cut.
    if (code == 1) strXML_ = FitProgramsListXml(msg.XMLStrRes());
    else strSmXML_ = FitShortcutsListXml(msg.XMLStrRes());
  } else {
    msg.ParseRegDelRes(payload);
    longMsgDelete_ = msg.MsgDeleteLong();
  }
  event_.SetEvent(kMsgCleanupToolsResponse, code);
}

void CRemote::ReplyRunState() {
  CServerResponseMsg msg;
  msg.SubType(3);
  msg.Result(runState_);
  msg.Build();
  SendMsg(kMsgServerResponse, msg.Msg());
  if (runState_ == 4) runState_ = 2;
  // An abort that has been told ends the test window's wait for the run's end.
  if (runState_ == 5) event_.SetEvent(kMsgExecResponse, 1);
}

}  // namespace hvx::desk::remote
