#include "desk/testrun/launch/page_starters.h"

#include <algorithm>
#include <cctype>

#include "desk/pages/test_page_controls.h"
#include "runtime/error.h"
#include "runtime/numeric.h"

using hvx::remote_codec::ITestBuilder;

namespace hvx::desk {
namespace {

// The selection list a page reads, when it has one, and what its value is.
enum class ListCheck {
  kNone,
  kBeforeCount,   // drive and network pages: checked first
  kAfterCount,    // serial page: checked once the boxes are counted
};

// What a starter has read from the page for the tests it queues.
struct RunValues {
  int32_t lngCores = 0;
  std::vector<uint8_t> coreMask;
  int32_t listNumber = 0;   // drive index, adapter index or port number
  const GlobalSettingsRecord* globals = nullptr;
};

using QueueTest = void (*)(ITestBuilder& builder, int32_t position, int32_t code, const RunValues& values);

struct PageStarter {
  int32_t pageId;
  const char* name;
  TestPageKind kind;
  std::vector<int32_t> codes;   // test code per box position (ids: TestBoxIDs(kind))
  QueueTest queue;
  const char* listId = nullptr;
  ListCheck listCheck = ListCheck::kNone;
  const char* noSelection = nullptr;
  const char* numberName = nullptr;   // names the list's number in the text for a bad value
  int32_t leastNumber = 0;
  bool coreMask = false;
};

// Fixed parameters of the drive tests.
constexpr int32_t kRndTests = 50;
constexpr int32_t kFileMaxStep = 10;

const std::vector<PageStarter>& starters() {
  static const std::vector<PageStarter> table = {
      {201, "StartCPUTests", TestPageKind::kProcessor,
       {1, 2, 4, 8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x100000, 0x400000},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues& v) {
         b.AddCPUTest(id, code, 100000, v.lngCores, v.coreMask);
       },
       nullptr, ListCheck::kNone, nullptr, nullptr, 0, true},
      {202, "StartMemoryTests", TestPageKind::kMemory, {1, 2, 4, 8, 16, 32, 64, 128},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues&) { b.AddMemoryTest(id, code, 95); }},
      {203, "StartHDDTests", TestPageKind::kHardDisk, {1, 2, 4, 8, 16, 32},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues& v) {
         b.AddHDDTest(id, code, v.listNumber, kRndTests, kFileMaxStep, 64, 50);
       },
       "cmbDrive", ListCheck::kBeforeCount, "No HDD selected.", "drive index", 0},
      {204, "StartCDTests", TestPageKind::kCdDvd, {4, 8, 16, 32},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues& v) {
         b.AddCDTest(id, code, v.listNumber, kRndTests, kFileMaxStep, 64, 100);
       },
       "cmbDrive", ListCheck::kBeforeCount, "No CD selected.", "drive index", 0},
      {205, "StartFDDTests", TestPageKind::kFloppy, {1, 2, 4, 8, 16, 32},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues& v) {
         b.AddFDDTest(id, code, v.listNumber, kRndTests, kFileMaxStep, 1, 100);
       },
       "cmbDrive", ListCheck::kBeforeCount, "No FDD selected.", "drive index", 0},
      {206, "StartVideoTests", TestPageKind::kVideo, {1, 2, 3, 4},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues&) {
         // The three file tests take their code alone; the memory test its colours and pause.
         if (id < 3)
           b.AddVideoFileTest(code);
         else
           b.AddVideoMemoryTest(id, code, 16, VideoMemoryColours(), 1500);
       }},
      {207, "StartMonitorTests", TestPageKind::kMonitor, {1, 2, 4},
       [](ITestBuilder& b, int32_t id, int32_t code, const RunValues&) { b.AddMonitorTest(id, code, 1500); }},
      {208, "StartNetCardTests", TestPageKind::kNetwork, {1, 2, 3},
       [](ITestBuilder& b, int32_t, int32_t code, const RunValues& v) {
         const GlobalSettingsRecord& g = *v.globals;
         b.AddNETCARDSTest(code, 4, v.listNumber, g.NetcardReadIn, g.NetcardReadOut, g.NetcardWriteIn,
                           g.NetcardWriteOut);
       },
       "cmbNetcard", ListCheck::kBeforeCount, "No net card selected.", "net card index", 0},
      {210, "StartSoundTests", TestPageKind::kSound, {1, 2, 4, 8, 16, 32, 64},
       [](ITestBuilder& b, int32_t, int32_t code, const RunValues&) { b.AddSoundTest(code, code == 64 ? 50 : 1); }},
      {211, "StartKeyboardTests", TestPageKind::kKeyboard, {},
       [](ITestBuilder& b, int32_t, int32_t, const RunValues&) { b.AddKeyboardTest(); }},
      {212, "StartMouseTests", TestPageKind::kMouse, {1, 2, 4},
       [](ITestBuilder& b, int32_t, int32_t code, const RunValues&) { b.AddMouseTest(code); }},
      {213, "StartSerialTests", TestPageKind::kSerial, {1},
       [](ITestBuilder& b, int32_t, int32_t, const RunValues& v) { b.AddSerialTest(1, v.listNumber); },
       "cmbCOMPort", ListCheck::kAfterCount, "No COM port selected.", "COM port number", 1},
      {215, "StartUSBTests", TestPageKind::kUsb, {1},
       [](ITestBuilder& b, int32_t, int32_t, const RunValues&) { b.AddUSBTest(1); }},
  };
  return table;
}

const PageStarter* starterOf(int32_t pageId) {
  for (const PageStarter& s : starters())
    if (s.pageId == pageId) return &s;
  return nullptr;
}

// A page element the starter needs; a template without it fails the starter as the missing
// object would.
Element required(PageDocument& page, const std::string& id) {
  Element element = page.getElementById(id);
  if (!element) throw RuntimeError(91, "Object variable or With block variable not set");
  return element;
}

// The settings key of a box: the page's prefix and the box's name.
std::string settingsKey(const std::string& prefix, const Element& box) {
  std::string name = box.attribute("name").value_or("");
  if (name.empty()) name = box.id();   // a box without a name keeps its tick under its id
  return prefix + name;
}

void storeTick(ISettingsStore* settings, const std::string& key, bool ticked) {
  if (settings) settings->SaveSetting(kLastRunTestsSection, key, ticked ? "True" : "False");
}

bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' '; });
}

// Opens the Options dialog when the box is ticked and one of the two paths is blank.
void netcardBoxClicked(const Element& box, const std::string& in, const std::string& out,
                       const std::function<void()>& openNetcardOptions) {
  if ((blank(in) || blank(out)) && box.checked() && openNetcardOptions) openNetcardOptions();
}

class StarterFailure {
 public:
  explicit StarterFailure(std::string text) : text(std::move(text)) {}
  std::string text;
};

// One starter, as the table describes it.
void runStarter(const PageStarter& s, StarterContext& context) {
  if (context.page == nullptr) throw RuntimeError(91, "Object variable or With block variable not set");
  PageDocument& page = *context.page;
  const GlobalSettingsRecord& globals = context.globals ? *context.globals : GlobalSettings();
  auto linkUp = [&] { return context.remote != nullptr && context.remote->connected(); };
  std::unique_ptr<IRemoteTestRequest> request;
  auto newRequest = [&] {
    request = context.remote->newTestRequest();
    if (!request) throw RuntimeError(91, "Object variable or With block variable not set");
  };
  // Where a test goes: the request while the link is up, else the run's engine.
  auto builder = [&]() -> ITestBuilder& {
    if (request && linkUp()) return *request;
    if (context.engine == nullptr) throw RuntimeError(91, "Object variable or With block variable not set");
    return *context.engine;
  };

  RunValues values;
  values.globals = &globals;
  const std::vector<std::string>& ids = TestBoxIDs(s.kind);

  if (s.kind == TestPageKind::kKeyboard) {
    // No boxes, nothing stored: the one keyboard test.
    if (linkUp()) newRequest();
    s.queue(builder(), 0, 0, values);
  } else {
    // The network page prepares its request before it reads anything.
    if (s.kind == TestPageKind::kNetwork && linkUp()) newRequest();

    Element list;
    if (s.listId) list = required(page, s.listId);
    if (s.listCheck == ListCheck::kBeforeCount && list.selectedIndex() < 0) throw StarterFailure(s.noSelection);

    std::vector<Element> boxes;
    int ticked = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      boxes.push_back(required(page, ids[i]));
      // The network boxes' handlers run as each is bound, so the Options dialog comes up
      // before anything is counted.
      if (s.kind == TestPageKind::kNetwork && i == 1)
        NetcardReadBoxClicked(boxes.back(), globals, context.openNetcardOptions);
      if (s.kind == TestPageKind::kNetwork && i == 2)
        NetcardWriteBoxClicked(boxes.back(), globals, context.openNetcardOptions);
      if (boxes.back().checked()) ++ticked;
    }
    if (ticked == 0) throw StarterFailure(kNoTestSelected);

    if (s.coreMask) {
      // One byte per core and a last one that stays 0. Every core box's tick is stored, also
      // when none is ticked.
      values.lngCores = context.lngCores;
      const int32_t cores = std::max<int32_t>(context.lngCores, 0);
      values.coreMask.assign(static_cast<size_t>(cores) + 1, 0);
      bool anyCore = false;
      for (int32_t k = 1; k <= cores; ++k) {
        Element core = required(page, "chkCore" + std::to_string(k));
        const bool on = core.checked();
        storeTick(context.settings, settingsKey("", core), on);
        if (on) {
          values.coreMask[static_cast<size_t>(k - 1)] = 1;
          anyCore = true;
        }
      }
      if (!anyCore) throw StarterFailure(kNoCoreSelected);
    }
    if (s.listCheck == ListCheck::kAfterCount && list.selectedIndex() < 0) throw StarterFailure(s.noSelection);

    if (s.listId) {
      // The chosen entry's value is a number the program or the page file wrote; anything
      // else is refused rather than read as 0 (which would name drive A: or adapter 0).
      const std::string text = list.value();
      const std::optional<int32_t> number = ParsePageNumber(text);
      if (!number || *number < s.leastNumber)
        throw StarterFailure(std::string("Invalid ") + s.numberName + " \"" + text + "\" in the page's list.");
      values.listNumber = *number;
    }

    if (!request && linkUp()) newRequest();

    const std::string prefix = testBoxKeyPrefix(s.kind);
    for (size_t i = 0; i < boxes.size(); ++i) {
      const bool on = boxes[i].checked();
      storeTick(context.settings, settingsKey(prefix, boxes[i]), on);
      if (on) s.queue(builder(), static_cast<int32_t>(i), s.codes[i], values);
    }
  }

  // The request goes out while the link is up; its acceptance is awaited but not required:
  // the test window is shown either way and handles the run.
  if (request && linkUp()) SendTestRequest(*context.remote, *request);
  if (context.showTestWindow) context.showTestWindow();
}

}  // namespace

bool HasPageStarter(int32_t pageId) { return starterOf(pageId) != nullptr; }

std::string PageStarterName(int32_t pageId) {
  const PageStarter* s = starterOf(pageId);
  return s ? s->name : "";
}

bool StartPageTests(int32_t pageId, StarterContext& context, std::string& strError) {
  const PageStarter* s = starterOf(pageId);
  if (s == nullptr) return false;
  try {
    runStarter(*s, context);
    return true;
  } catch (const StarterFailure& failure) {
    strError = failure.text;
  } catch (...) {
    strError = currentErrorInfo().description;
  }
  return false;
}

void SelectAllTests(int32_t pageId, const std::vector<Element>& boxes) {
  const PageStarter* s = starterOf(pageId);
  if (s == nullptr || s->codes.empty()) return;
  for (Element box : boxes) box.setChecked(!box.disabled());
}

std::string SelectAllStatus(const std::vector<Element>& boxes) {
  int ticked = 0, off = 0;
  for (Element box : boxes) {
    if (!box) continue;
    if (box.disabled())
      ++off;
    else if (box.checked())
      ++ticked;
  }
  if (ticked + off == 0) return "";
  auto tests = [](int n) { return std::to_string(n) + (n == 1 ? " test" : " tests"); };
  std::string text = ticked == 0 ? "No test selected" : ticked == 1 ? "1 test selected" : "All " + tests(ticked) + " selected";
  if (off > 0) text += "; " + tests(off) + " cannot run on this computer";
  return text + ".";
}

void NetcardReadBoxClicked(const Element& box, const GlobalSettingsRecord& settings,
                           const std::function<void()>& openNetcardOptions) {
  netcardBoxClicked(box, settings.NetcardReadIn, settings.NetcardReadOut, openNetcardOptions);
}

void NetcardWriteBoxClicked(const Element& box, const GlobalSettingsRecord& settings,
                            const std::function<void()>& openNetcardOptions) {
  netcardBoxClicked(box, settings.NetcardWriteIn, settings.NetcardWriteOut, openNetcardOptions);
}

const std::vector<int32_t>& VideoMemoryColours() {
  static const std::vector<int32_t> colours = [] {
    struct Rgb {
      int32_t r, g, b;
    };
    const Rgb table[] = {{255, 255, 255}, {192, 192, 192}, {128, 128, 128}, {128, 255, 128},
                         {0, 128, 128},   {0, 64, 0},      {255, 255, 128}, {0, 128, 255},
                         {0, 64, 128},    {0, 0, 64},      {255, 0, 0},     {128, 64, 64},
                         {255, 128, 0},   {255, 128, 192}, {255, 0, 128},   {0, 0, 0}};
    std::vector<int32_t> values;
    for (const Rgb& c : table) values.push_back(c.r + 256 * c.g + 65536 * c.b);
    values.push_back(0);
    return values;
  }();
  return colours;
}

std::optional<int32_t> ParsePageNumber(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  try {
    const std::optional<double> value = parseNumericText(text);   // read in the C locale
    if (!value) return std::nullopt;
    return toInt32(*value);
  } catch (...) {
    return std::nullopt;   // too large for a whole 32-bit number
  }
}

}  // namespace hvx::desk
