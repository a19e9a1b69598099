#pragma once
// The summary report: owner data, rating thresholds, the sections wanted and the description of
// every hardware class, as one XML document (root `myroot`) that "snapshot.xsl" turns into the
// HTML of the report page. One builder serves the main window's page 4 and the snapshot window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desk/pages/main_window_services.h"
#include "desk/pages/page_document.h"
#include "desk/pages/snapshot/component_source.h"
#include "platform/xml/xml_document.h"

namespace hvx::desk {

// The three stored settings as GlobalSettings holds them at the time of a build.
struct SnapshotSettingsText {
  std::string SnapOwner, SnapRating, SnapContent;
};

// Component ids 0-18 in report order.
inline constexpr int32_t kSnapshotComponents = 19;
inline constexpr int32_t kHardDisksComponent = 3;

// The report sections in SnapContent order: position 1 is `header`.
const std::vector<std::string>& snapshotSectionElements();

// Total size of the hard disks in GiB as the report shows it: for each PHYSICALDRIVE child of
// the root that has a DISKSIZE, total = round(size / 1024^3 + total), ties to even, at every
// step. Throws hvx::RuntimeError 13 for a DISKSIZE that is not a number and 6 beyond 32 bits.
int32_t diskTotalGigabytes(xmlDoc* hardDisks);
// The total as its text: the number after one blank (" 120", " 0").
std::string diskTotalText(int32_t total);

// The `myroot` document without the class trees: `ownerinfo`, `headercomp` (with `totalspace`)
// and `complist`. The fields are those of splitSnapOwner / splitSnapRating.
xml::DocumentPtr snapshotHeaderDocument(const std::vector<std::string>& owner, const std::vector<std::string>& rating,
                                        const std::string& content, int32_t diskTotal);
// Appends a class description (its document element, whole) under `myroot`.
void appendClassDescription(xmlDoc* report, xmlDoc* description);
// The document as text without the XML declaration and without whitespace between elements.
std::string reportText(xmlDoc* report);

// The differences between the two places the report is shown.
struct SnapshotPlace {
  // The main window fails on a page without "divContent"; the snapshot window skips the
  // transformation then.
  bool contentRequired = true;
  // Snapshot window: the hard-disk description is appended to this file at every build ("" none);
  // what became of it is told after the report is shown (see hard_disk_dump.h).
  std::string hardDiskDumpPath;
};

class SnapshotReportBuilder {
 public:
  // `warn` shows a failure in a warning box titled "Halvex"; `settings` reads the three settings
  // afresh at every build.
  SnapshotReportBuilder(IComponentSource& source, std::function<void(const std::string&)> warn,
                        std::function<SnapshotSettingsText()> settings)
      : source_(source), warn_(std::move(warn)), settings_(std::move(settings)) {}

  // Builds the report into `page`. `stillShown` tells whether the page is still the one on
  // screen (a wait for the tested computer lets the user leave it or close the window); once
  // it is not, the build stops and writes nothing more.
  void Build(const std::shared_ptr<PageDocument>& page, const std::function<bool()>& stillShown,
             const std::string& title, const std::string& icon, const std::string& styleSheet,
             const SnapshotPlace& place);

  // Unanswered queries in a row after which the tested computer is taken as silent for the
  // rest of the build.
  static constexpr int kSilentAfter = 2;

 private:
  // The build itself; what became of the hard-disk dump is left in `dumpNotice` for Build to tell.
  void BuildReport(const std::shared_ptr<PageDocument>& page, const std::function<bool()>& shown,
                   const std::string& title, const std::string& icon, const std::string& styleSheet,
                   const SnapshotPlace& place, std::string& dumpNotice);

  IComponentSource& source_;
  std::function<void(const std::string&)> warn_;
  std::function<SnapshotSettingsText()> settings_;
};

}  // namespace hvx::desk
