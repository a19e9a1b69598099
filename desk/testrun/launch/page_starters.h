#pragma once
// The starters of the test pages: one routine driven by a table that says, per page, which
// boxes it has, what each ticked box queues and with which parameters, and which selection
// list it reads. A starter reads the page, stores every box's tick in "LastRunTests", queues
// one test per ticked box (in the engine, or in a request for the tested computer while the
// remote link is up) and shows the run's test window.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/main/global_settings.h"
#include "desk/pages/main_window_services.h"
#include "desk/pages/page_document.h"
#include "desk/testrun/launch/remote_starter_link.h"
#include "desk/testrun/launch/test_builder.h"

namespace hvx::desk {

// What a starter works with. The pointers must outlive the call.
struct StarterContext {
  PageDocument* page = nullptr;          // the page shown; its elements are looked up by id
  int32_t lngCores = 0;                  // the processor page's core count (frmMain.lngCores)
  ISettingsStore* settings = nullptr;    // receives the "LastRunTests" ticks
  remote_codec::ITestBuilder* engine = nullptr;  // the run's engine
  IRemoteStarterLink* remote = nullptr;  // null: every run is local
  // The network tests' file paths; read when the tests are queued, after the Options dialog
  // may have changed them. Null: the process-wide GlobalSettings().
  const GlobalSettingsRecord* globals = nullptr;
  // Opens the Options dialog modally on its "Netcard tests" tab.
  std::function<void()> openNetcardOptions;
  // Shows the run's test window modally; returns once the user has closed it.
  std::function<void()> showTestWindow;
};

// The failure texts of the starters.
inline constexpr const char* kNoTestSelected = "You have to select at least one test";
inline constexpr const char* kNoCoreSelected = "You have to select at least one core";

// True for the pages that have a starter (201-208, 210-213, 215).
bool HasPageStarter(int32_t pageId);
// The starter's name ("StartCPUTests" …); "" for a page without one.
std::string PageStarterName(int32_t pageId);

// Runs the starter of pageId. True when the test window was shown and has been closed again;
// false when nothing was run, with the reason in strError (every error of the starter's own
// steps, including a number on the page that is not a valid index or port, ends here).
bool StartPageTests(int32_t pageId, StarterContext& context, std::string& strError);

// Select All: on a page with test boxes every enabled box is ticked and every disabled one is
// unticked. boxes are the page's bound test boxes; nothing is stored.
void SelectAllTests(int32_t pageId, const std::vector<Element>& boxes);

// What Select All did to the boxes, as the page's status line tells a reader: "All 8 tests
// selected.", with the tests this computer cannot run counted apart ("All 10 tests selected;
// 2 tests cannot run on this computer."); "" for a page without boxes.
std::string SelectAllStatus(const std::vector<Element>& boxes);

// The network page's read and write boxes: when the box is ticked and one of the test's two
// paths is blank, the Options dialog is opened on its "Netcard tests" tab.
void NetcardReadBoxClicked(const Element& box, const GlobalSettingsRecord& settings,
                           const std::function<void()>& openNetcardOptions);
void NetcardWriteBoxClicked(const Element& box, const GlobalSettingsRecord& settings,
                            const std::function<void()>& openNetcardOptions);

// The colour values of the video-memory test: 17 entries, the last one 0.
const std::vector<int32_t>& VideoMemoryColours();

// A number read from the page (an option's value): a decimal number, blanks around it allowed,
// rounded half to even to a whole 32-bit number; nullopt for anything else.
std::optional<int32_t> ParsePageNumber(std::string_view text);

}  // namespace hvx::desk
