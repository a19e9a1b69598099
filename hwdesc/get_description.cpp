#include "hwdesc/get_description.h"

#include <libxml/parser.h>
#include <libxml/xmlversion.h>

#include <cstdlib>
#include <exception>

#include "hwdesc/class_writers.h"
#include "hwdesc/cpu_topology.h"
#include "platform/xml/xml_document.h"

namespace hvx::hwdesc {
namespace {

constexpr char kNoClassIdText[] = "Cannot find ClassID for \"Microsoft.XMLDOM\"";
constexpr char kNoInstanceText[] = "Cannot create instance of Dispatch";

}  // namespace

bool LibxmlRuntime::available() {
  // The documents cross into the caller's code, so both must speak the same major version
  // of the XML library.
  const int loaded = xmlParserVersion != nullptr ? std::atoi(xmlParserVersion) : 0;
  return loaded / 10000 == LIBXML_VERSION / 10000;
}

xmlDoc* LibxmlRuntime::newDocument() { return xml::createDocument().release(); }

void DescriptionLastError::set(int32_t code, std::string description) {
  std::lock_guard lock(mutex_);
  code_ = code;
  description_ = std::move(description);
}

int32_t DescriptionLastError::code() const {
  std::lock_guard lock(mutex_);
  return code_;
}

std::string DescriptionLastError::description() const {
  std::lock_guard lock(mutex_);
  return description_;
}

int32_t getXmlDescription(xmlDoc** document, int32_t component, int32_t index, const Machine& machine,
                          XmlRuntime& runtime, DescriptionLastError& error) {
  if (document == nullptr) return 0;
  // Describing a tree that is not there would give "1 core" and "- 0 MHz" as if true.
  if (auto reason = machine.root.unusableReason()) {
    error.set(XMLDESC_ERR_NO_SYSTEM_TREE, *reason);
    return 0;
  }
  if (!runtime.available()) {
    error.set(XMLDESC_ERR_NO_CLASSID, kNoClassIdText);
    return 0;
  }
  xmlDoc* doc = *document;
  if (doc == nullptr) {
    doc = runtime.newDocument();
    if (doc == nullptr) {
      error.set(XMLDESC_ERR_NO_INSTANCE, kNoInstanceText);
      return 0;
    }
    // From here on the document is the caller's, whatever the writer does.
    *document = doc;
  }
  try {
    if (const ClassWriter writer = writerFor(component)) writer(Description(doc), index, machine);
  } catch (const std::exception&) {
    // A writer that runs out of memory leaves what it wrote; the call reports failure
    // without an error code, as none is defined for it.
    return 0;
  }
  error.set(kDescriptionOk, {});
  return 1;
}

int32_t numberOfCores(const platform::SysRoot& root, DescriptionLastError& error) {
  if (auto reason = root.unusableReason()) {
    error.set(XMLDESC_ERR_NO_SYSTEM_TREE, *reason);
    return 0;
  }
  const CpuTopology topology = readCpuTopology(root);
  return topology.counted() ? topology.coresPerPackage() : 1;
}

}  // namespace hvx::hwdesc
