/*
 * Asks HalvexDisc's HXHW_GetXMLDescription for a libxml2 document describing one component,
 * through native functions bound on first use. On success it evaluates each requested XPath
 * against that document, in order. On failure it collects the library's error code and text
 * instead. The deleter structs tie every libxml2 object to a unique_ptr, so each one is freed on
 * every return path.
 */
#include "testlib/testers/basTests/hardware_description.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdlib>
#include <memory>

#include "runtime/native_binding.h"

namespace hvxtest::basTests {
namespace {

constexpr char kHalvexDisc[] = "HalvexDisc";

// Deleters for std::unique_ptr, so that each libxml2 object is released with its own free
// function.
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextFree {
  void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
struct ObjectFree {
  void operator()(xmlXPathObject* object) const { xmlXPathFreeObject(object); }
};

// Evaluates one XPath expression in a fresh context and returns its string value. It returns
// nullopt when no context or no result could be made, or when the result is false as a boolean.
std::optional<std::string> ValueOf(xmlDoc* document, const std::string& xpath) {
  std::unique_ptr<xmlXPathContext, ContextFree> context(xmlXPathNewContext(document));
  if (!context) return std::nullopt;
  std::unique_ptr<xmlXPathObject, ObjectFree> result(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), context.get()));
  // Casting to boolean is false for an empty node-set, the number 0, NaN or an empty string, so a
  // node whose text is "" also yields nullopt, not "".
  if (!result || xmlXPathCastToBoolean(result.get()) == 0) return std::nullopt;
  xmlChar* text = xmlXPathCastToString(result.get());
  // A non-null result whose string cast fails still counts as found.
  if (text == nullptr) return std::string();
  std::string value(reinterpret_cast<const char*>(text));
  xmlFree(text);
  return value;
}

}  // namespace

DescriptionOutcome DescribeComponent(int32_t component, int32_t index, const std::vector<std::string>& xpaths) {
  // Bound once per process, the first time any component is described; the static is shared by all
  // later calls.
  static const hvx::NativeFunction<int32_t(xmlDoc**, int32_t, int32_t)> describe(kHalvexDisc,
                                                                                 "HXHW_GetXMLDescription");
  xmlDoc* made = nullptr;
  const int32_t result = describe(&made, component, index);
  // Takes ownership before the result is checked, so a document made alongside a failure is freed
  // as well.
  const std::unique_ptr<xmlDoc, DocumentFree> document(made);
  DescriptionOutcome outcome;
  if (result == 1) {
    outcome.described = true;
    for (const std::string& xpath : xpaths)
      outcome.values.push_back(document ? ValueOf(document.get(), xpath) : std::nullopt);
    return outcome;
  }
  static const hvx::NativeFunction<int32_t()> errorCode(kHalvexDisc, "HXHW_GetIntegerErrorCode");
  static const hvx::NativeFunction<char*()> errorText(kHalvexDisc, "HXHW_GetBSTRErrorDescription");
  outcome.errorCode = errorCode();
  // The library's error text is allocated for the caller and released here with std::free after it
  // is copied.
  if (char* text = errorText()) {
    outcome.errorText = text;
    std::free(text);
  }
  return outcome;
}

}  // namespace hvxtest::basTests
