/*
 * Wraps libxml2 tree building and reading behind owning pointers. createDocument and createElement
 * hand out owned objects, and appendChild and appendToDocument move a node into the tree only once
 * libxml2 has accepted it. setText fills an element with sanitized, literal text. The reading
 * helpers walk sibling lists, skipping any node that is not an element, and copy strings that
 * libxml2 allocated into std::string before freeing them.
 */
#include "platform/xml/xml_document.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include "platform/xml/xml_text.h"

namespace hvx::xml {
namespace {

const xmlChar* asXml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

bool isElement(const xmlNode* node, std::string_view name) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && (name.empty() || nameOf(node) == name);
}

}  // namespace

void NodeFree::operator()(xmlNode* node) const {
  if (node == nullptr) return;
  // Unlinking first means a node that was already placed in a tree does not leave its parent
  // pointing at freed memory.
  xmlUnlinkNode(node);
  xmlFreeNode(node);
}

DocumentPtr createDocument() {
  xmlInitParser();
  return DocumentPtr(xmlNewDoc(BAD_CAST "1.0"));
}

NodePtr createElement(xmlDoc* doc, std::string_view name) {
  if (doc == nullptr || name.empty()) return nullptr;
  // The copy is needed because xmlChar strings must be NUL-terminated, and a string_view need not
  // be.
  const std::string owned(name);
  // Element names are ours, but a wrong one must not produce a document that cannot be read.
  if (xmlValidateName(asXml(owned), 0) != 0) return nullptr;
  return NodePtr(xmlNewDocNode(doc, nullptr, asXml(owned), nullptr));
}

xmlNode* appendChild(xmlNode* parent, NodePtr& child) {
  if (parent == nullptr || !child || parent->type != XML_ELEMENT_NODE) return nullptr;
  xmlNode* added = xmlAddChild(parent, child.get());
  if (added == nullptr) return nullptr;
  // Ownership is released only after xmlAddChild succeeded, so a failed append leaves the caller's
  // pointer still owning the node.
  child.release();
  return added;
}

xmlNode* appendToDocument(xmlDoc* doc, NodePtr& child) {
  if (doc == nullptr || !child || xmlDocGetRootElement(doc) != nullptr) return nullptr;
  xmlDocSetRootElement(doc, child.get());
  return child.release();
}

void setText(xmlNode* element, std::string_view text) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return;
  // Drop the old content first; xmlNodeSetContent would parse "&name;" as references.
  while (element->children != nullptr) {
    xmlNode* old = element->children;
    xmlUnlinkNode(old);
    xmlFreeNode(old);
  }
  // Sanitising can shrink the text to nothing, for example when it holds only control bytes; the
  // element is then left with no children.
  const std::string clean = sanitizeText(text);
  if (clean.empty()) return;
  xmlNode* node = xmlNewDocTextLen(element->doc, asXml(clean), static_cast<int>(clean.size()));
  // If the add fails, the new node is freed here, because nothing else owns it.
  if (node != nullptr && xmlAddChild(element, node) == nullptr) xmlFreeNode(node);
}

xmlNode* documentElement(xmlDoc* doc) { return doc == nullptr ? nullptr : xmlDocGetRootElement(doc); }

xmlNode* appendTextElement(xmlNode* parent, std::string_view name, std::string_view text) {
  if (parent == nullptr) return nullptr;
  NodePtr element = createElement(parent->doc, name);
  if (!element) return nullptr;
  setText(element.get(), text);
  return appendChild(parent, element);
}

std::string serialize(xmlDoc* doc) {
  if (doc == nullptr) return {};
  xmlChar* buffer = nullptr;
  int size = 0;
  // The final 1 asks libxml2 for indented output.
  xmlDocDumpFormatMemoryEnc(doc, &buffer, &size, "UTF-8", 1);
  std::string out;
  if (buffer != nullptr) out.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
  xmlFree(buffer);
  return out;
}

std::string textOf(const xmlNode* node) {
  if (node == nullptr) return {};
  xmlChar* content = xmlNodeGetContent(node);
  // A node with no content yields an empty string instead of reading a null pointer.
  std::string out = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return out;
}

xmlNode* firstChildElement(const xmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (xmlNode* child = parent->children; child != nullptr; child = child->next) {
    // An empty name matches any element.
    if (isElement(child, name)) return child;
  }
  return nullptr;
}

xmlNode* nextSiblingElement(const xmlNode* node, std::string_view name) {
  if (node == nullptr) return nullptr;
  for (xmlNode* next = node->next; next != nullptr; next = next->next) {
    if (isElement(next, name)) return next;
  }
  return nullptr;
}

std::string_view nameOf(const xmlNode* node) {
  if (node == nullptr || node->name == nullptr) return {};
  return reinterpret_cast<const char*>(node->name);
}

}  // namespace hvx::xml
