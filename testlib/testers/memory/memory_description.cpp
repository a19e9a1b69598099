#include "testlib/testers/memory/memory_description.h"

#include <cstdlib>

#include "runtime/native_binding.h"

namespace hvxtest {
namespace {

constexpr char kHalvexDisc[] = "HalvexDisc";
constexpr int32_t kMemoryComponent = 1;

// The XML library's functions as HalvexDisc sees them. Its documents, nodes and XPath
// objects stay opaque here.
using XmlFreeFn = void (*)(void*);

template <typename Signature>
hvx::NativeFunction<Signature> Xml(const char* function) {
  return hvx::NativeFunction<Signature>(kHalvexDisc, function);
}

// xmlFree is a variable of the XML library holding its release function.
void XmlFree(void* memory) {
  if (memory == nullptr) return;
  auto* slot = reinterpret_cast<XmlFreeFn*>(hvx::NativeLibrary::symbol(kHalvexDisc, "xmlFree"));
  (*slot)(memory);
}

// An XPath context and result, released in every outcome.
class XPathQuery {
 public:
  XPathQuery(void* document, const std::string& expression) {
    context_ = Xml<void*(void*)>("xmlXPathNewContext")(document);
    if (context_ == nullptr) return;
    result_ = Xml<void*(const unsigned char*, void*)>("xmlXPathEvalExpression")(
        reinterpret_cast<const unsigned char*>(expression.c_str()), context_);
  }
  ~XPathQuery() {
    if (result_ != nullptr) Xml<void(void*)>("xmlXPathFreeObject")(result_);
    if (context_ != nullptr) Xml<void(void*)>("xmlXPathFreeContext")(context_);
  }
  XPathQuery(const XPathQuery&) = delete;
  XPathQuery& operator=(const XPathQuery&) = delete;

  // The string value of the first node found; nullopt when nothing was found.
  std::optional<std::string> FirstNodeText() const {
    if (result_ == nullptr || Xml<int(void*)>("xmlXPathCastToBoolean")(result_) == 0) return std::nullopt;
    unsigned char* text = Xml<unsigned char*(void*)>("xmlXPathCastToString")(result_);
    if (text == nullptr) return std::string();
    std::string value(reinterpret_cast<const char*>(text));
    XmlFree(text);
    return value;
  }

 private:
  void* context_ = nullptr;
  void* result_ = nullptr;
};

}  // namespace

MemoryDescription::MemoryDescription() {
  static const hvx::NativeFunction<int32_t(void**, int32_t, int32_t)> describe(kHalvexDisc, "HXHW_GetXMLDescription");
  if (describe(&document_, kMemoryComponent, 0) == 1) return;
  failed_ = true;
  static const hvx::NativeFunction<int32_t()> errorCode(kHalvexDisc, "HXHW_GetIntegerErrorCode");
  static const hvx::NativeFunction<char*()> errorText(kHalvexDisc, "HXHW_GetBSTRErrorDescription");
  errorCode_ = errorCode();
  if (char* text = errorText()) {
    errorText_ = text;
    std::free(text);
  }
}

MemoryDescription::~MemoryDescription() {
  if (document_ == nullptr) return;
  try {
    Xml<void(void*)>("xmlFreeDoc")(document_);
  } catch (...) {
    // The library that made the document is loaded, so its release function is there; if it
    // were not, leaking the document is all that is left to do.
  }
}

std::optional<std::string> MemoryDescription::FirstValue(const std::string& name) const {
  if (document_ == nullptr) return std::nullopt;
  // Element names are the tester's own constants, never outside text.
  return XPathQuery(document_, "(//" + name + ")[1]/node()[1]").FirstNodeText();
}

}  // namespace hvxtest
