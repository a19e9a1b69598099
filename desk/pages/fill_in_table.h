#pragma once
// What the fill-in does for each page id once its page has loaded.
#include <cstdint>
#include <string>

namespace hvx::desk {

enum class FillInKind {
  kNone,            // common steps only
  kComponent,       // hardware description of a class through its style sheet
  kConfigFile,      // one system text file through FileContent.xsl
  kTitleCells,      // title cells written directly
  kSnapshot,        // the summary report
  kTestPage,        // title, then the test-page preparation
  kGeneralInfo,     // title only
};

struct FillIn {
  FillInKind kind = FillInKind::kNone;
  int32_t componentCode = -1;   // kComponent: hardware-description code; kConfigFile: file id
  std::string name;             // title text (kComponent: the name before " Information")
  std::string image;            // title image path relative to the page, or image HTML (kTitleCells)
  std::string styleSheet;       // file in Pages/Properties
  bool bindViewImage = false;   // kTitleCells on pages 1 and 2
  std::string content;          // kTitleCells: HTML for divContent, "" to keep the template's
};

// What a component page shows when nothing is known of the component: the text the class style
// sheets give for an empty description.
inline constexpr const char* kNoInformationHtml =
    "<div class=\"report\"><p class=\"empty\">No information about this component is available on this "
    "computer.</p></div>";

FillIn fillInOf(int32_t pageId);

}  // namespace hvx::desk
