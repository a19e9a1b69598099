#include "desk/pages/snapshot/component_source.h"

#include "platform/xml/xml_safe_parse.h"

namespace hvx::desk {
namespace {
constexpr int32_t kConnected = 3;
}

bool LinkedComponentSource::asksTestedComputer() {
  return remote_ != nullptr && remote_->ConnectionStatus() == kConnected;
}

xml::DocumentPtr LinkedComponentSource::describe(int32_t componentId) {
  if (asksTestedComputer()) {
    auto answer = remote_->RequestComponentXml(componentId);
    if (!answer) return nullptr;
    // The peer's text is outside input: parsed with the guards; a text that does not parse
    // leaves an empty document, which still counts as an answer.
    auto parsed = xml::parseText(*answer);
    return parsed ? std::move(parsed.document) : xml::createDocument();
  }
  if (local_ == nullptr) return nullptr;
  xmlDocPtr written = nullptr;
  const int32_t result = local_->HXHW_GetXMLDescription(&written, componentId, 0);
  xml::DocumentPtr document(written);
  if (result != 1) return nullptr;
  return document ? std::move(document) : xml::createDocument();
}

}  // namespace hvx::desk
