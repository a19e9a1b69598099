// The Files tab's two lines of more information, offscreen: the chosen file's path is shown
// whole (scrolled when it is longer than its box) and never runs under the line with the count,
// and the count is the number of files still listed after a removal.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include "desk/tools/frm_cleanup_tools.h"
#include "platform/fakes/recording_ui.h"
#include "tests/support/temp_folder.h"

namespace hvx::desk {
namespace {

namespace fs = std::filesystem;

// Where a widget is drawn in the window's coordinates, cut to what its parents let show.
QRect shownIn(const QWidget& window, const QWidget& widget) {
  QRect shown(widget.mapTo(&window, QPoint(0, 0)), widget.size());
  for (const QWidget* p = widget.parentWidget(); p != nullptr && p != &window; p = p->parentWidget())
    shown &= QRect(p->mapTo(&window, QPoint(0, 0)), p->size());
  return shown;
}

TEST(FilesTabInfo, ThePathIsShownWholeAboveTheCountAndTheCountFollowsARemoval) {
  platform::fakes::RecordingUi ui;
  platform::fakes::ScopedUi scoped{ui};
  const struct {
    const char* what;
    std::string folders;   // under the search folder
  } cases[] = {
      {"a path of a few lines", "/projects/reports/2026/december/drafts"},
      {"a path longer than the box", "/projects/reports/2026/december/drafts/and/then/many/more/folders/below/them/"
                                     "each/one/with/a/name/of/its/own/until/the/path/is/very/long/indeed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempFolder tree("hvx-files-info");
    const std::string folder = tree.path() + c.folders;
    for (const char* f : {"a.tmp", "b.tmp", "c.tmp", "d.tmp", "e.tmp"}) testsupport::WriteFile(folder + "/" + f, "x");
    const std::vector<std::string> allowed{tree.path()};
    frmCleanupTools::Services services;
    services.cleanupFolders = [&allowed] { return allowed; };
    frmCleanupTools window(services);
    window.tabCleanupTools_Click(3);
    window.show();
    window.txtSearchPath()->setText(QString::fromStdString(tree.path()));
    window.imgSearch_Click();
    ASSERT_EQ(window.lstFiles()->count(), 5);
    EXPECT_EQ(window.lblFilesMoreInfo2()->text().toStdString(), " 5 file(s) found");

    window.lstFiles()->setCurrentRow(1);
    window.lstFiles_Click();
    QCoreApplication::processEvents();
    const QLabel& path = *window.lblFilesMoreInfo1();
    const QLabel& count = *window.lblFilesMoreInfo2();
    ASSERT_EQ(path.text().toStdString(), "Path:\n" + folder + "/b.tmp");
    // The path label is as tall as its wrapped text, so no line of it is cut off; the count
    // has the height of its one line.
    EXPECT_GE(path.height(), path.heightForWidth(path.width()));
    EXPECT_GE(count.height(), count.sizeHint().height());
    const QRect pathShown = shownIn(window, path), countShown = shownIn(window, count);
    EXPECT_FALSE(pathShown.isEmpty());
    EXPECT_FALSE(pathShown.intersects(countShown));

    window.imgRemove_Click();
    EXPECT_FALSE(fs::exists(folder + "/b.tmp"));
    EXPECT_EQ(window.lstFiles()->count(), 4);
    EXPECT_EQ(count.text().toStdString(), " 4 file(s) found");
    window.close();
  }
}

}  // namespace
}  // namespace hvx::desk
