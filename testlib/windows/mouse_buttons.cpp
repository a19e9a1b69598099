#include "testlib/windows/mouse_buttons.h"

#include <exception>

#include "runtime/error.h"
#include "runtime/native_binding.h"
#include "runtime/numeric.h"

namespace hvxtest::windows {
namespace {

constexpr char kHalvexDisc[] = "HalvexDisc";
constexpr int32_t kMice = 8;

// The XML library's functions, reached through HalvexDisc, which made the document.
template <typename Signature>
hvx::NativeFunction<Signature> Xml(const char* function) {
  return hvx::NativeFunction<Signature>(kHalvexDisc, function);
}

void XmlFree(void* memory) {
  if (memory == nullptr) return;
  // xmlFree is a variable of the XML library holding its release function.
  auto* slot = reinterpret_cast<void (**)(void*)>(hvx::NativeLibrary::symbol(kHalvexDisc, "xmlFree"));
  (*slot)(memory);
}

// The document and the XPath objects of one reading, released in every outcome.
class MiceDocument {
 public:
  MiceDocument() = default;
  ~MiceDocument() {
    try {
      if (result_ != nullptr) Xml<void(void*)>("xmlXPathFreeObject")(result_);
      if (context_ != nullptr) Xml<void(void*)>("xmlXPathFreeContext")(context_);
      if (document_ != nullptr) Xml<void(void*)>("xmlFreeDoc")(document_);
    } catch (...) {
      // The library that made them is loaded; were it not, leaking them is all that is left.
    }
  }
  MiceDocument(const MiceDocument&) = delete;
  MiceDocument& operator=(const MiceDocument&) = delete;

  bool Describe() {
    static const hvx::NativeFunction<int32_t(void**, int32_t, int32_t)> describe(kHalvexDisc,
                                                                                  "HXHW_GetXMLDescription");
    return describe(&document_, kMice, 0) == 1 && document_ != nullptr;
  }

  // The text of the last BUTTONSNO element among the children of the document's first node.
  std::optional<std::string> ButtonsText() {
    context_ = Xml<void*(void*)>("xmlXPathNewContext")(document_);
    if (context_ == nullptr) return std::nullopt;
    static const unsigned char kPath[] = "/node()[1]/*[local-name()='BUTTONSNO'][last()]";
    result_ = Xml<void*(const unsigned char*, void*)>("xmlXPathEvalExpression")(kPath, context_);
    if (result_ == nullptr || Xml<int(void*)>("xmlXPathCastToBoolean")(result_) == 0) return std::nullopt;
    unsigned char* text = Xml<unsigned char*(void*)>("xmlXPathCastToString")(result_);
    if (text == nullptr) return std::string();
    std::string value(reinterpret_cast<const char*>(text));
    XmlFree(text);
    return value;
  }

 private:
  void* document_ = nullptr;
  void* context_ = nullptr;
  void* result_ = nullptr;
};

}  // namespace

int32_t ButtonCountFromText(const std::optional<std::string>& text) {
  if (!text) return kAssumedMouseButtons;
  try {
    return hvx::CLng(*text);
  } catch (const hvx::RuntimeError&) {
    return kAssumedMouseButtons;
  }
}

int32_t DescribedMouseButtons() {
  try {
    MiceDocument mice;
    if (!mice.Describe()) return kAssumedMouseButtons;
    return ButtonCountFromText(mice.ButtonsText());
  } catch (const std::exception&) {
    // No hardware description (HalvexDisc or one of its functions missing): as if it failed.
    return kAssumedMouseButtons;
  }
}

}  // namespace hvxtest::windows
