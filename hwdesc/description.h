#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xml/xml_document.h"

namespace hvx::hwdesc {

// The caller's document during one call, with the attaching rule every class shares: a
// class root (or a single item) goes below the documentElement when there is one, and
// otherwise becomes the documentElement.
class Description {
 public:
  explicit Description(xmlDoc* document) : document_(document) {}
  xmlDoc* document() const { return document_; }

  xml::NodePtr create(std::string_view name) const { return xml::createElement(document_, name); }
  // Attaches node and hands it to the document; returns the attached node or nullptr.
  xmlNode* attach(xml::NodePtr& node) const;

 private:
  xmlDoc* document_;
};

// Children with element text; every value is written as the text of its own element.
xmlNode* addText(xmlNode* parent, std::string_view name, std::string_view text);
xmlNode* addNumber(xmlNode* parent, std::string_view name, uint64_t value);
xmlNode* addSignedNumber(xmlNode* parent, std::string_view name, int64_t value);
xmlNode* addYesNo(xmlNode* parent, std::string_view name, bool yes);
// A text that may be missing or blank: nothing is written then.
xmlNode* addIfPresent(xmlNode* parent, std::string_view name, std::string_view text);
xmlNode* addElement(xmlNode* parent, std::string_view name);

// The common shape of a class with items: for index 0 a root holding one item per device
// and a count element after them, attached only when there is an item; for index n only the
// n-th item, in the root's place.
class ItemClass {
 public:
  ItemClass(const Description& description, std::string_view rootName, int32_t index);

  int32_t index() const { return index_; }
  bool wants(int32_t ordinal) const { return index_ == 0 || ordinal == index_; }
  // Past the wanted item: a writer for index n may stop counting here.
  bool done(int32_t ordinal) const { return index_ != 0 && ordinal >= index_; }

  // Starts the item with the given ordinal (its first child is idName = ordinal); returns
  // it, or nullptr when this item is not wanted.
  xmlNode* beginItem(std::string_view itemName, int32_t ordinal, std::string_view idName = "ID");

  // Appends the count element (index 0) and attaches what was built when it holds an item;
  // returns the attached root (or single item), nullptr when nothing was attached.
  xmlNode* finish(std::string_view countName, int32_t count);

 private:
  const Description& description_;
  int32_t index_;
  xml::NodePtr root_;
  xml::NodePtr single_;
  bool wroteItem_ = false;
};

}  // namespace hvx::hwdesc
