#pragma once
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace hvx::xml {

struct DocumentFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocumentPtr = std::unique_ptr<xmlDoc, DocumentFree>;

// Frees an element that never reached a document tree (or was taken out of it again).
struct NodeFree {
  void operator()(xmlNode* node) const;
};
using NodePtr = std::unique_ptr<xmlNode, NodeFree>;

// The four document operations the description writers use, plus what tests and readers
// need around them. All take and give libxml2 pointers so documents cross library
// boundaries unchanged.

// A new, empty XML 1.0 document (no root element); nullptr when out of memory.
DocumentPtr createDocument();

// A new element that belongs to doc but is not yet in its tree. nullptr when name is not
// a valid XML name or memory runs out.
NodePtr createElement(xmlDoc* doc, std::string_view name);

// Appends child as the last child of parent (an element) and hands ownership to the tree.
// Returns the appended node, or nullptr (child then stays owned by the caller's pointer).
xmlNode* appendChild(xmlNode* parent, NodePtr& child);

// Appends child to the document itself; it becomes the documentElement. A document that
// already has one refuses a second (nullptr, child stays with the caller).
xmlNode* appendToDocument(xmlDoc* doc, NodePtr& child);

// Replaces the element's content with one text node. The text is taken literally (an "&"
// stays an ampersand, never an entity reference) and passed through sanitizeText, so the
// serialised document always parses again.
void setText(xmlNode* element, std::string_view text);

// The root element, or nullptr.
xmlNode* documentElement(xmlDoc* doc);

// Convenience for writers: create name under parent with the given text; returns the
// element or nullptr.
xmlNode* appendTextElement(xmlNode* parent, std::string_view name, std::string_view text);

// Readers' helpers.
std::string serialize(xmlDoc* doc);                            // UTF-8, with declaration
std::string textOf(const xmlNode* node);                       // all text below node
xmlNode* firstChildElement(const xmlNode* parent, std::string_view name = {});
xmlNode* nextSiblingElement(const xmlNode* node, std::string_view name = {});
std::string_view nameOf(const xmlNode* node);

}  // namespace hvx::xml
