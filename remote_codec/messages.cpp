/*
 * Reads each answer body from a fresh CMsg in field order, so a body too short for its fields
 * leaves zeros and empty strings instead of failing. Fields not used are still read to move the
 * cursor past them.
 */
#include "remote_codec/messages.h"

#include <algorithm>

namespace hvx::remote_codec {

void CRegistrationMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  subType_ = m.DeserializeLong();
  // The version follows only in the sub-type 1 form, matching what write puts out.
  if (subType_ == 1) clientVersion_ = m.DeserializeLong();
}

void CConnectResponseMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  result_ = m.DeserializeLong();
  serverIp_ = m.DeserializeLong();
  serverPort_ = m.DeserializeLong();
  serverName_ = m.DeserializeString();
}

void CLongResponseMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  value_ = m.DeserializeLong();
}

void CComInfoResponseMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  m.DeserializeLong();
  m.DeserializeLong();
  xml_ = m.DeserializeString();
}

void CFileInfoResponseMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  m.DeserializeLong();
  xml_ = m.DeserializeString();
}

void CNetcardResponseMsg::Parse(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  const int32_t declared = m.DeserializeLong();
  names_.clear();
  types_.clear();
  // Each adapter takes at least a four-byte name count and a four-byte type, so a declared 5 with
  // 20 bytes left gives a count of 2.
  count_ = declared < 0 || declared > kMaxNetworkAdapters ? 0 : std::min(declared, m.Remaining() / 8);
  if (count_ <= 0) return;
  names_.reserve(static_cast<std::size_t>(count_));
  types_.reserve(static_cast<std::size_t>(count_));
  // All names come before all types in the body, so the two loops must stay in this order.
  for (int32_t i = 0; i < count_; ++i) names_.push_back(m.DeserializeString());
  for (int32_t i = 0; i < count_; ++i) types_.push_back(m.DeserializeLong());
}

void CCleanupToolsResponse::ParseXMLRes(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  xmlStrRes_ = m.DeserializeString();
}

void CCleanupToolsResponse::ParseRegDelRes(const std::vector<uint8_t>& byPayload) {
  CMsg m;
  m.SetPayload(byPayload);
  deleteLong_ = m.DeserializeLong();
}

}  // namespace hvx::remote_codec
