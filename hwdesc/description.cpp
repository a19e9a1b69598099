/*
 * Adds XML elements to the caller's document. With index 0, ItemClass creates a class root in its
 * constructor and beginItem appends each item to it. finish then appends the count and attaches
 * the root. With index n, only the n-th item is kept in single_, and finish attaches it alone. If
 * no item began, nothing is attached.
 */
#include "hwdesc/description.h"

#include <algorithm>
#include <cctype>

namespace hvx::hwdesc {

// A null node attaches nothing and returns nullptr.
xmlNode* Description::attach(xml::NodePtr& node) const {
  if (!node) return nullptr;
  if (xmlNode* root = xml::documentElement(document_); root != nullptr) return xml::appendChild(root, node);
  return xml::appendToDocument(document_, node);
}

xmlNode* addText(xmlNode* parent, std::string_view name, std::string_view text) {
  return xml::appendTextElement(parent, name, text);
}

xmlNode* addNumber(xmlNode* parent, std::string_view name, uint64_t value) {
  return addText(parent, name, std::to_string(value));
}

xmlNode* addSignedNumber(xmlNode* parent, std::string_view name, int64_t value) {
  return addText(parent, name, std::to_string(value));
}

xmlNode* addYesNo(xmlNode* parent, std::string_view name, bool yes) {
  return addText(parent, name, yes ? "Yes" : "No");
}

xmlNode* addIfPresent(xmlNode* parent, std::string_view name, std::string_view text) {
  // Empty text also counts as blank, since all_of over nothing is true.
  const bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  return blank ? nullptr : addText(parent, name, text);
}

xmlNode* addElement(xmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  xml::NodePtr element = xml::createElement(parent->doc, name);
  return xml::appendChild(parent, element);
}

ItemClass::ItemClass(const Description& description, std::string_view rootName, int32_t index)
    : description_(description), index_(index) {
  if (index_ == 0) root_ = description_.create(rootName);
}

xmlNode* ItemClass::beginItem(std::string_view itemName, int32_t ordinal, std::string_view idName) {
  if (!wants(ordinal)) return nullptr;
  xml::NodePtr item = description_.create(itemName);
  if (!item) return nullptr;
  addNumber(item.get(), idName, static_cast<uint64_t>(ordinal));
  wroteItem_ = true;
  // The root is not in the document until finish attaches it, so items built for a class without
  // finish never appear.
  if (index_ == 0) return xml::appendChild(root_.get(), item);
  single_ = std::move(item);
  return single_.get();
}

xmlNode* ItemClass::finish(std::string_view countName, int32_t count) {
  if (!wroteItem_) return nullptr;
  if (index_ == 0) {
    addSignedNumber(root_.get(), countName, count);
    return description_.attach(root_);
  }
  return description_.attach(single_);
}

}  // namespace hvx::hwdesc
