#pragma once
// The remote message catalogue: message types and one class per message body. A request
// writes its fields in body order and packs them (Build); an answer reads them from a fresh
// CMsg (Parse). A short body reads as zeros and empty strings.
#include <cstdint>
#include <string>
#include <vector>

#include "remote_codec/cmsg.h"
#include "remote_codec/program_version.h"

namespace hvx::remote_codec {

enum RemoteMsgType : int32_t {
  kMsgConnected = 0,
  kMsgDisconnected = 1,
  kMsgConnectRequest = 2,
  kMsgConnectResponse = 3,
  kMsgDisconnectRequest = 4,
  kMsgDisconnectResponse = 5,
  kMsgComInfoRequest = 6,
  kMsgComInfoResponse = 7,
  kMsgBatchTestRequest = 8,
  kMsgBatchTestResponse = 9,
  kMsgTestRequest = 10,
  kMsgTestResponse = 11,
  kMsgExecRequest = 12,
  kMsgExecResponse = 13,
  kMsgPauseRequest = 14,
  kMsgResumeRequest = 16,
  kMsgAbortRequest = 18,
  kMsgServerRequest = 20,
  kMsgServerResponse = 21,
  kMsgStatusRequest = 22,
  kMsgStatusResponse = 23,
  kMsgDriveRequest = 24,
  kMsgDriveResponse = 25,
  kMsgNetcardRequest = 26,
  kMsgNetcardResponse = 27,
  kMsgRegistration = 28,
  kMsgFileInfoRequest = 29,
  kMsgFileInfoResponse = 30,
  kMsgCleanupToolsRequest = 31,
  kMsgCleanupToolsResponse = 32,
  kMsgCoreRequest = 33,
  kMsgCoreResponse = 34,
};

// The program's version as the handshake compares it.
inline constexpr int32_t kControllerVersion = kVersionNumber;

// The most a computer really has of each thing an answer counts. An answer that claims more is
// malformed and reads as nothing, as a body too short for its fields does: no adapters, no
// drives, no cores.
inline constexpr int32_t kMaxNetworkAdapters = 1024;
inline constexpr int32_t kMaxProcessorCores = 4096;
inline constexpr int32_t kDriveLetterMask = 0x03FFFFFF;   // bit 0 A: to bit 25 Z:

// The longest bodies the handshake's messages can need, judged from a frame's header before its
// body is read: the tested computer's request to be connected (type 20) is its sub-type, a
// connect request (type 2) a name, its answer (type 3) three numbers and a name. A name is shown
// cut to a computer name's length, but one up to kMaxHandshakeNameBytes is still taken.
inline constexpr uint32_t kMaxHandshakeNameBytes = 1u << 20;
inline constexpr uint32_t kMaxServerRequestBody = 4;
inline constexpr uint32_t kMaxConnectRequestBody = 4 + kMaxHandshakeNameBytes;
inline constexpr uint32_t kMaxConnectResponseBody = 16 + kMaxHandshakeNameBytes;

// ---- requests ----------------------------------------------------------------------------

// The shape of every request: Msg and Build; subclasses write their fields.
class RequestMsg {
 public:
  virtual ~RequestMsg() = default;
  CMsg& Msg() { return msg_; }
  void Build() {
    write(msg_);
    msg_.PackMsg();
  }

 protected:
  virtual void write(CMsg&) {}

 private:
  CMsg msg_;
};

class CConnectRequestMsg final : public RequestMsg {
 public:
  void ClientName(const std::string& v) { clientName_ = v; }
 private:
  void write(CMsg& m) override { m.SerializeString(clientName_); }
  std::string clientName_;
};

class CDisconnectRequestMsg final : public RequestMsg {
 public:
  void Reason(int32_t v) { reason_ = v; }
 private:
  void write(CMsg& m) override { m.SerializeLong(reason_); }
  int32_t reason_ = 0;
};

class CComInfoRequestMsg final : public RequestMsg {
 public:
  void ComponentID(int32_t v) { componentId_ = v; }
  void ElementID(int32_t v) { elementId_ = v; }
 private:
  void write(CMsg& m) override {
    m.SerializeLong(componentId_);
    m.SerializeLong(elementId_);
  }
  int32_t componentId_ = 0;
  int32_t elementId_ = 0;
};

// Requests without fields: the one-byte empty body.
class CExecRequestMsg final : public RequestMsg {};
class CPauseRequestMsg final : public RequestMsg {};
class CResumeRequestMsg final : public RequestMsg {};
class CAbortRequestMsg final : public RequestMsg {};
class CNetcardRequestMsg final : public RequestMsg {};
class CCoreRequestMsg final : public RequestMsg {};

class CServerResponseMsg final : public RequestMsg {
 public:
  void SubType(int32_t v) { subType_ = v; }
  void Result(int32_t v) { result_ = v; }
 private:
  void write(CMsg& m) override {
    m.SerializeLong(subType_);
    m.SerializeLong(result_);
  }
  int32_t subType_ = 0;
  int32_t result_ = 0;
};

class CStatusRequestMsg final : public RequestMsg {
 public:
  void SubType(int32_t v) { subType_ = v; }
 private:
  void write(CMsg& m) override { m.SerializeLong(subType_); }
  int32_t subType_ = 0;
};

class CDriveRequestMsg final : public RequestMsg {
 public:
  void DriveType(int32_t v) { driveType_ = v; }
 private:
  void write(CMsg& m) override { m.SerializeLong(driveType_); }
  int32_t driveType_ = 0;
};

class CFileInforequestMsg final : public RequestMsg {
 public:
  void FileID(int32_t v) { fileId_ = v; }
 private:
  void write(CMsg& m) override { m.SerializeLong(fileId_); }
  int32_t fileId_ = 0;
};

// Type 31: one field set and its builder called once per object.
class CCleanupToolsRequest {
 public:
  CMsg& Msg() { return msg_; }
  void XMLLongReq(int32_t v) { xmlLongReq_ = v; }
  void MsgStrDelete(const std::string& v) { strDelete_ = v; }
  void MsgLongDelete(int32_t v) { longDelete_ = v; }
  void BuildReqXml() { msg_.SerializeLong(xmlLongReq_); msg_.PackMsg(); }
  void BuildReqRegDelete() { msg_.SerializeString(strDelete_); msg_.PackMsg(); }
  void BuildReqLongRegDelete() { msg_.SerializeLong(longDelete_); msg_.PackMsg(); }

 private:
  CMsg msg_;
  int32_t xmlLongReq_ = 0;
  std::string strDelete_;
  int32_t longDelete_ = 0;
};

// Type 28 serves both directions: SubType 0 asks for the version, SubType 1 carries it.
class CRegistrationMsg final : public RequestMsg {
 public:
  int32_t SubType() const { return subType_; }
  void SubType(int32_t v) { subType_ = v; }
  int32_t ClientVersion() const { return clientVersion_; }
  void ClientVersion(int32_t v) { clientVersion_ = v; }
  void Parse(const std::vector<uint8_t>& byPayload);
 private:
  void write(CMsg& m) override {
    m.SerializeLong(subType_);
    if (subType_ == 1) m.SerializeLong(clientVersion_);
  }
  int32_t subType_ = 0;
  int32_t clientVersion_ = 0;
};

// ---- answers -----------------------------------------------------------------------------

class CConnectResponseMsg {
 public:
  int32_t Result() const { return result_; }
  int32_t ServerIP() const { return serverIp_; }
  int32_t ServerPort() const { return serverPort_; }
  const std::string& ServerName() const { return serverName_; }
  void Parse(const std::vector<uint8_t>& byPayload);
 private:
  int32_t result_ = 0, serverIp_ = 0, serverPort_ = 0;
  std::string serverName_;
};

// Answers of one int32 field: types 5, 9, 13, 20, 23, 25, 34.
class CLongResponseMsg {
 public:
  void Parse(const std::vector<uint8_t>& byPayload);
 protected:
  int32_t value_ = 0;
};
class CDisconnectResponseMsg final : public CLongResponseMsg { public: int32_t Result() const { return value_; } };
class CBatchTestResponseMsg final : public CLongResponseMsg { public: int32_t Result() const { return value_; } };
class CExecResponseMsg final : public CLongResponseMsg { public: int32_t ActionStatus() const { return value_; } };
class CServerRequestMsg final : public CLongResponseMsg { public: int32_t SubType() const { return value_; } };
class CStatusResponseMsg final : public CLongResponseMsg { public: int32_t Result() const { return value_; } };
// A mask with a bit beyond Z:, and a core count below zero or above the most, read as none.
class CDriveResponseMsg final : public CLongResponseMsg {
 public:
  int32_t Drives() const { return (value_ & ~kDriveLetterMask) == 0 ? value_ : 0; }
};
class CCoreResponseMsg final : public CLongResponseMsg {
 public:
  int32_t Cores() const { return value_ >= 0 && value_ <= kMaxProcessorCores ? value_ : 0; }
};

// Type 7: two int32 not used, then the component's description.
class CComInfoResponseMsg {
 public:
  const std::string& XML() const { return xml_; }
  void Parse(const std::vector<uint8_t>& byPayload);
 private:
  std::string xml_;
};

// Type 30: one int32 not used, then the file's description.
class CFileInfoResponseMsg {
 public:
  const std::string& XML() const { return xml_; }
  void Parse(const std::vector<uint8_t>& byPayload);
 private:
  std::string xml_;
};

// Type 27: Count, Count names, Count types. A count below zero or above kMaxNetworkAdapters
// reads as none; otherwise it is clamped to what the body can hold (a name and a type take at
// least eight bytes), so a hostile count allocates nothing.
class CNetcardResponseMsg {
 public:
  int32_t Count() const { return count_; }
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<int32_t>& Types() const { return types_; }
  void Parse(const std::vector<uint8_t>& byPayload);
 private:
  int32_t count_ = 0;
  std::vector<std::string> names_;
  std::vector<int32_t> types_;
};

// Type 32, read by the code of the clean-up request in flight.
class CCleanupToolsResponse {
 public:
  const std::string& XMLStrRes() const { return xmlStrRes_; }
  int32_t MsgDeleteLong() const { return deleteLong_; }
  void ParseXMLRes(const std::vector<uint8_t>& byPayload);
  void ParseRegDelRes(const std::vector<uint8_t>& byPayload);
 private:
  std::string xmlStrRes_;
  int32_t deleteLong_ = 0;
};

}  // namespace hvx::remote_codec
