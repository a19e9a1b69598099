/*
 * Builds the summary report as one XML tree and writes its HTML into a page. BuildReport asks the
 * component source for each of the 19 class descriptions, takes the disk total and the hard-disk
 * dump from component 3, then reads the three settings, builds the header document and appends
 * each description it got before the style sheet fills divContent. Build wraps it with a test that
 * follows both the page's lifetime and the caller's own check, and shows any dump notice only
 * after the report is in place. Every failure goes through one local handler.
 */
#include "desk/pages/snapshot/snapshot_report.h"

#include <libxml/tree.h>

#include <cmath>
#include <optional>

#include "desk/pages/snapshot/hard_disk_dump.h"
#include "desk/pages/snapshot/snapshot_settings.h"
#include "desk/pages/xslt_transform.h"
#include "runtime/error.h"
#include "runtime/numeric.h"

namespace hvx::desk {
namespace {

// The five rating rows: element name and the first SnapRating field (0-based) of its four.
struct RatingRow {
  const char* element;
  size_t first;
};
// Each row takes four consecutive SnapRating fields, so the five rows cover fields 0 to 19,
// exactly the 20 that splitSnapRating returns; memory, for instance, reads fields 8 to 11.
constexpr RatingRow kRatingRows[] = {
    {"cputype", 0}, {"cpuspeed", 4}, {"memory", 8}, {"diskspace", 12}, {"videomemory", 16},
};

// Always writes `count` children named value1, value2 and so on; an index past the end of `fields`
// gives an empty element.
void appendValues(xmlNode* parent, const std::vector<std::string>& fields, size_t first, size_t count) {
  for (size_t i = 0; i < count; ++i)
    xml::appendTextElement(parent, "value" + std::to_string(i + 1), first + i < fields.size() ? fields[first + i] : "");
}

// Why a settings list cannot be read, in words a user can act on.
std::string missingSeparators(const char* key, const std::string& stored, size_t fields) {
  // Counts the separators actually stored, so a SnapOwner holding 10 reads as 10 where 14 are
  // needed.
  return "The summary-report setting " + std::string(key) + " is incomplete: it holds " +
         std::to_string(countSnapSeparators(stored)) + " separators (\u00B7) where " + std::to_string(fields + 1) +
         " are needed for its " + std::to_string(fields) +
         " fields. Open Tools > Options and save the report settings again.";
}

}  // namespace

const std::vector<std::string>& snapshotSectionElements() {
  static const std::vector<std::string> sections = {
      "header", "system", "processor", "memory", "hdd",    "cd",     "floppy", "videocard", "monitor",    "netcard",
      "modem",  "sound",  "keyboard",  "mouse",  "serial", "parallel", "usb",  "pci",       "sysdevices", "ide",
  };
  return sections;
}

int32_t diskTotalGigabytes(xmlDoc* hardDisks) {
  int32_t total = 0;
  xmlNode* root = hardDisks ? xml::documentElement(hardDisks) : nullptr;
  if (!root) return 0;
  for (xmlNode* drive = xml::firstChildElement(root, "PHYSICALDRIVE"); drive;
       drive = xml::nextSiblingElement(drive, "PHYSICALDRIVE")) {
    xmlNode* size = xml::firstChildElement(drive, "DISKSIZE");
    if (!size) continue;
    const double bytes = CDbl(xml::textOf(size));   // 13 when it is no number
    // Rounding at every step drops fractions: two drives of 0.4 GiB give round(0.4) = 0, then
    // round(0.4 + 0) = 0, so the total is 0 though the sum is 0.8.
    total = toInt32(bytes / 1024 / 1024 / 1024 + total);   // rounds half to even; 6 beyond 32 bits
  }
  return total;
}

std::string diskTotalText(int32_t total) { return Str(total); }

xml::DocumentPtr snapshotHeaderDocument(const std::vector<std::string>& owner, const std::vector<std::string>& rating,
                                        const std::string& content, int32_t diskTotal) {
  xml::DocumentPtr doc = xml::createDocument();
  xml::NodePtr rootNode = xml::createElement(doc.get(), "myroot");
  xmlNode* root = xml::appendToDocument(doc.get(), rootNode);

  xmlNode* ownerInfo = xml::appendTextElement(root, "ownerinfo", "");
  appendValues(ownerInfo, owner, 0, kSnapOwnerFields);

  xmlNode* header = xml::appendTextElement(root, "headercomp", "");
  for (const RatingRow& row : kRatingRows) {
    xmlNode* element = xml::appendTextElement(header, row.element, "");
    if (std::string_view(row.element) == "diskspace")
      xml::appendTextElement(element, "totalspace", diskTotalText(diskTotal));
    appendValues(element, rating, row.first, 4);
  }

  xmlNode* sections = xml::appendTextElement(root, "complist", "");
  const auto& names = snapshotSectionElements();
  // A SnapContent shorter than twenty characters leaves the later section elements empty, since
  // snapContentFlag returns "" past its end.
  for (size_t i = 0; i < names.size(); ++i) xml::appendTextElement(sections, names[i], snapContentFlag(content, i + 1));
  return doc;
}

void appendClassDescription(xmlDoc* report, xmlDoc* description) {
  xmlNode* root = xml::documentElement(report);
  xmlNode* component = description ? xml::documentElement(description) : nullptr;
  if (!root || !component) return;
  // A deep copy made in the report's own document; when attaching fails, the copy is freed here
  // because nothing else holds it.
  xmlNode* copy = xmlDocCopyNode(component, report, 1);
  if (copy && !xmlAddChild(root, copy)) xmlFreeNode(copy);
}

std::string reportText(xmlDoc* report) {
  xmlNode* root = report ? xml::documentElement(report) : nullptr;
  if (!root) return {};
  xmlBufferPtr buffer = xmlBufferCreate();
  // Dumping the root node, not the document, leaves out the XML declaration; format 0 adds no
  // whitespace.
  xmlNodeDump(buffer, report, root, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

void SnapshotReportBuilder::Build(const std::shared_ptr<PageDocument>& page, const std::function<bool()>& stillShown,
                                  const std::string& title, const std::string& icon, const std::string& styleSheet,
                                  const SnapshotPlace& place) {
  if (!page) return;
  // Watching the page through a weak pointer makes `shown` false once it is destroyed; with no
  // `stillShown`, its lifetime is the only test.
  std::weak_ptr<PageDocument> weak = page;
  auto shown = [&] { return !weak.expired() && (!stillShown || stillShown()); };
  std::string dumpNotice;
  // BuildReport may stop early; the dump notice is still checked against shown() below, so it
  // never appears over a page that has gone.
  BuildReport(page, shown, title, icon, styleSheet, place, dumpNotice);
  // Told once the report is on screen: the dump is no part of it.
  if (!dumpNotice.empty() && shown() && warn_) warn_(dumpNotice);
}

void SnapshotReportBuilder::BuildReport(const std::shared_ptr<PageDocument>& page, const std::function<bool()>& shown,
                                        const std::string& title, const std::string& icon,
                                        const std::string& styleSheet, const SnapshotPlace& place,
                                        std::string& dumpNotice) {
  Element titleText = page->getElementById("tdTitleText");
  // A page without the title cell gets no report and no warning.
  if (!titleText) return;
  Element content = page->getElementById("divContent");
  const std::string contentBefore = content ? content.innerHTML() : std::string();
  bool progressShown = false;
  // A build that fails says why. The main window's page gets back what it held; the snapshot
  // window's page holds nothing but its placeholder ("Reading the hardware description…"),
  // which would read as a build still going on, so the reason takes its place.
  const auto fail = [&](const std::string& why) {
    // In the snapshot window the reason replaces the content; in the main window the content is
    // put back only if the progress line overwrote it.
    if (content && !place.contentRequired) {
      content.setInnerText("The report could not be built: " + why);
    } else if (progressShown && content) {
      content.setInnerHTML(contentBefore);
    }
    if (warn_) warn_(why);
  };
  try {
    titleText.setInnerHTML(title + " Information");
    Element titleImage = page->getElementById("tdTitleImage");
    if (!titleImage) throw RuntimeError(kErrInvalidCall, "The report page has no title image cell (tdTitleImage).");
    titleImage.setInnerHTML("<img src='" + icon + "'>");

    std::vector<xml::DocumentPtr> descriptions;
    int32_t diskTotal = 0;
    int unanswered = 0;
    for (int32_t id = 0; id < kSnapshotComponents; ++id) {
      const bool remote = source_.asksTestedComputer();
      // When asking the tested computer, if components 5 and 6 both go unanswered, components 7 to
      // 18 are skipped without asking and the build goes on.
      if (remote && unanswered >= kSilentAfter) continue;   // a silent peer costs two time-outs, not nineteen
      if (remote && content) {
        progressShown = true;
        content.setInnerHTML("<p class=\"loading\">Reading the tested computer: component " + std::to_string(id + 1) +
                             " of " + std::to_string(kSnapshotComponents) + "&#8230;</p>");
      }
      xml::DocumentPtr description = source_.describe(id);
      // Checked after each query because describe may wait on the tested computer.
      if (!shown()) return;   // the page was left or the window closed while we waited
      if (!description) {
        if (remote) ++unanswered;
        continue;
      }
      unanswered = 0;
      if (id == kHardDisksComponent) {
        diskTotal = diskTotalGigabytes(description.get());
        if (!place.hardDiskDumpPath.empty())
          dumpNotice = appendHardDiskDump(place.hardDiskDumpPath, xml::serialize(description.get())).notice;
      }
      descriptions.push_back(std::move(description));
    }

    // Without a settings function all three strings are empty, which fails the owner split and
    // gives the SnapOwner warning.
    const SnapshotSettingsText settings = settings_ ? settings_() : SnapshotSettingsText{};
    auto owner = splitSnapOwner(settings.SnapOwner);
    // Rating is split only once owner succeeded, so the warning names a single setting, SnapOwner
    // first.
    auto rating = owner ? splitSnapRating(settings.SnapRating) : std::nullopt;
    if (!owner || !rating) {
      fail(!owner ? missingSeparators("SnapOwner", settings.SnapOwner, kSnapOwnerFields)
                  : missingSeparators("SnapRating", settings.SnapRating, kSnapRatingFields));
      return;
    }

    xml::DocumentPtr report = snapshotHeaderDocument(*owner, *rating, settings.SnapContent, diskTotal);
    for (const auto& description : descriptions) appendClassDescription(report.get(), description.get());

    // With no content area the snapshot window stops here without a transformation or a warning;
    // the main window throws into the catch.
    if (!content) {
      if (place.contentRequired) throw RuntimeError(kErrInvalidCall, "The report page has no content area (divContent).");
      return;
    }
    std::string html;
    XSLTTransform(report.get(), styleSheet, html);
    if (shown()) content.setInnerHTML(html);
  } catch (const std::exception& e) {
    if (!shown()) return;
    const std::string why = errorInfoOf(e).description;
    fail(why.empty() ? "The summary report could not be built." : why);
  }
}

}  // namespace hvx::desk
