#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "hwdesc/machine.h"

namespace hvx::hwdesc {

enum DescriptionError : int32_t {
  kDescriptionOk = 0,
  XMLDESC_ERR_NO_CLASSID = 5,
  XMLDESC_ERR_NO_INSTANCE = 6,
  // The system tree to describe is missing or has no proc/ or sys/ (a wrong HVX_SYSROOT):
  // the run time's "Path not found".
  XMLDESC_ERR_NO_SYSTEM_TREE = 76,
};

// The XML document service the library depends on. Its two failures are the only errors
// the library reports; tests put failing services in its place to reach them.
class XmlRuntime {
 public:
  virtual ~XmlRuntime() = default;
  // The XML library loaded into the process is one this library can work with.
  virtual bool available() = 0;
  // A new empty document; nullptr when none can be made.
  virtual xmlDoc* newDocument() = 0;
};

class LibxmlRuntime final : public XmlRuntime {
 public:
  bool available() override;
  xmlDoc* newDocument() override;
};

// The library's last error: a code (0, 5, 6 or 76) and its text.
class DescriptionLastError {
 public:
  void set(int32_t code, std::string description);
  int32_t code() const;
  std::string description() const;

 private:
  mutable std::mutex mutex_;
  int32_t code_ = 0;
  std::string description_;
};

// HXHW_GetXMLDescription with its seams: writes the class of `component` into *document
// (creating the document when *document is null) and keeps the last error in `error`.
// Returns 1 on success, 0 on failure.
int32_t getXmlDescription(xmlDoc** document, int32_t component, int32_t index, const Machine& machine,
                          XmlRuntime& runtime, DescriptionLastError& error);

// Cores per processor package, from the kernel's topology; 1 when it cannot be counted, 0
// (with the reason in `error`) when the system tree itself is missing.
int32_t numberOfCores(const platform::SysRoot& root, DescriptionLastError& error);

}  // namespace hvx::hwdesc
