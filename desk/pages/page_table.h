#pragma once
// The pages the main window's page pane can show, by page id, and what each id stands for.
#include <cstdint>
#include <optional>
#include <string>

namespace hvx::desk {

// Tab family of a page (mlngPageFamily).
inline constexpr int32_t kFamilyProperties = 0;
inline constexpr int32_t kFamilyTests = 1;
inline constexpr int32_t kFamilyGeneralInfo = 2;

struct PageFile {
  std::string file;          // relative to the Pages folder, with "/" ("Test/TestCPU.htm")
  std::optional<int32_t> family;   // the family the page sets; nullopt leaves it unchanged
};

// The page file of a page id; nullopt for an id without a page.
std::optional<PageFile> pageFileOf(int32_t pageId);

// The word a component's page files carry ("CPU", "MEM", … "IDE") for component number 1-19;
// "" otherwise.
std::string componentWord(int32_t componentNumber);

// 101-119, 201-219, 301-319.
bool isComponentPage(int32_t pageId);

// The page that the hardware page's View image opens for rgHardware item 0-17 (-1 otherwise).
int32_t hardwareItemPage(int32_t item);

}  // namespace hvx::desk
