// Every list, tree and table of the tools' and test windows is named for a screen reader by the
// caption a sighted user sees beside it: its label, the frame around it or the tab it lies on.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "desk/testrun/frm_test.h"
#include "desk/testrun/labelled_field.h"
#include "desk/tools/file_types.h"
#include "desk/tools/frm_cleanup_tools.h"
#include "desk/tools/frm_list_window.h"
#include "platform/fakes/recording_ui.h"

namespace hvx::desk {
namespace {

using platform::fakes::RecordingUi;
using platform::fakes::ScopedUi;

// The captions a sighted user reads in a window: its labels, frame titles and tabs.
QStringList captionsOf(const QWidget& window) {
  QStringList captions;
  for (const QLabel* label : window.findChildren<QLabel*>()) captions << captionWords(label->text());
  for (const QGroupBox* frame : window.findChildren<QGroupBox*>()) captions << captionWords(frame->title());
  for (const QTabBar* tabs : window.findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i) captions << captionWords(tabs->tabText(i));
  return captions;
}

// The window's own lists, trees and tables (not a list's column headers, nor the popup list
// inside a choice box).
std::vector<QAbstractItemView*> viewsOf(const QWidget& window) {
  std::vector<QAbstractItemView*> views;
  for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    bool inChoice = qobject_cast<QHeaderView*>(view) != nullptr;
    for (QObject* up = view->parent(); up; up = up->parent())
      if (qobject_cast<QComboBox*>(up)) inChoice = true;
    if (!inChoice) views.push_back(view);
  }
  return views;
}

struct WindowCase {
  const char* window;
  std::function<std::unique_ptr<QWidget>()> make;
  size_t lists;   // how many lists, trees and tables it holds
};

TEST(ListNames, EveryListIsNamedByTheCaptionBesideIt) {
  RecordingUi ui;
  ScopedUi scoped(ui);
  static char variable[] = "A=1";
  static char* environment[] = {variable, nullptr};
  static const FileTypeRegistry types = FileTypeRegistry::fromTexts({"50:text/plain:*.txt\n"}, {""});
  const WindowCase cases[] = {
      {"Environment Variables", [] { return std::make_unique<frmEnvironmentVars>(nullptr, environment); }, 1},
      {"File Extensions", [] { return std::make_unique<frmFileExtensions>(nullptr, &types); }, 1},
      {"Cleanup Tools", [] { return std::make_unique<frmCleanupTools>(frmCleanupTools::Services{}); }, 4},
      {"Test window", [] { return std::make_unique<frmTest>(); }, 1},
  };
  for (const WindowCase& c : cases) {
    std::unique_ptr<QWidget> window = c.make();
    const QStringList captions = captionsOf(*window);
    const std::vector<QAbstractItemView*> views = viewsOf(*window);
    EXPECT_EQ(views.size(), c.lists) << c.window;
    for (QAbstractItemView* view : views) {
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(view);
      ASSERT_NE(item, nullptr) << c.window;
      const QString name = item->text(QAccessible::Name);
      EXPECT_FALSE(name.isEmpty()) << c.window << ": " << view->objectName().toStdString();
      EXPECT_TRUE(captions.contains(name)) << c.window << ": " << view->objectName().toStdString() << " is named \""
                                           << name.toStdString() << "\", no caption of the window";
    }
  }
}

}  // namespace
}  // namespace hvx::desk
