/*
 * Test helpers that run the description writer for one component on a machine and then read the
 * resulting XML back. describe() makes the document, or adds to one passed in, and hands ownership
 * to a DocumentPtr. at() and textAt() find an element by a slash-separated path of names, and
 * children() and childNames() list the element children.
 */
#pragma once
// Runs the description writers on a machine and reads the result back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwdesc/get_description.h"
#include "platform/xml/xml_document.h"

namespace hvx::hwdesc::testing {

// A wrong return value or a nonzero error code is reported without stopping the test, and the
// document is still returned for further checks.
inline xml::DocumentPtr describe(const Machine& machine, int32_t component, int32_t index = 0,
                                 xmlDoc* existing = nullptr) {
  LibxmlRuntime runtime;
  DescriptionLastError error;
  xmlDoc* doc = existing;
  EXPECT_EQ(getXmlDescription(&doc, component, index, machine, runtime, error), 1);
  EXPECT_EQ(error.code(), 0);
  return xml::DocumentPtr(doc);
}

// The element at a path of names below node ("PROCESSOR/FEATURES/HT"); nullptr when absent.
inline xmlNode* at(xmlNode* node, const std::string& path) {
  size_t start = 0;
  // Each name in the path selects the first child element with that name under the node before it,
  // and the loop stops when a name is not found.
  while (node != nullptr && start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    node = xml::firstChildElement(node, name);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return node;
}

inline std::string textAt(xmlNode* node, const std::string& path) {
  xmlNode* found = at(node, path);
  // "<absent>" lets a check tell a missing element from one with empty text.
  return found != nullptr ? xml::textOf(found) : std::string("<absent>");
}

inline std::vector<xmlNode*> children(xmlNode* parent, const std::string& name) {
  std::vector<xmlNode*> out;
  for (xmlNode* child = xml::firstChildElement(parent, name); child != nullptr; child = xml::nextSiblingElement(child, name)) {
    out.push_back(child);
  }
  return out;
}

inline std::vector<std::string> childNames(xmlNode* parent) {
  std::vector<std::string> out;
  for (xmlNode* child = xml::firstChildElement(parent); child != nullptr; child = xml::nextSiblingElement(child)) {
    out.emplace_back(xml::nameOf(child));
  }
  return out;
}

}  // namespace hvx::hwdesc::testing
