// The keyboard page's table of shortcut keys against the main window as built: every key an
// action of the window carries is named there beside its command, and every key named there is
// still that command's, so a key can be neither added unnamed nor removed and left in the table.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/text.h"
#include "tests/desk_main/main_window_fixture.h"

namespace hvx::desk {
namespace {

using namespace window_tests;

const char* const kKeyboardPage = "keyboard-and-screen-reader.md";
const char* const kShortcutHeading = "## Shortcut keys";

std::string docsFolder() { return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../docs"; }

// A menu's or command's caption as a reader of the docs sees it: no access-key mark, no blanks
// at the ends.
std::string shownCaption(const QString& text) {
  return trimBlanks(QString(text).remove(QLatin1Char('&')).toStdString());
}

// The table under the page's "Shortcut keys" heading: key → command ("Help > Contents"), as
// written; a key named twice keeps both commands, so the clash is seen.
std::multimap<std::string, std::string> documentedKeys(std::string& problem) {
  std::ifstream in(docsFolder() + "/" + kKeyboardPage);
  if (!in) {
    problem = std::string("docs/") + kKeyboardPage + " cannot be read";
    return {};
  }
  std::multimap<std::string, std::string> keys;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == kShortcutHeading;
    if (!inSection || line.rfind('|', 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimBlanks(cell));
    if (cells.size() < 3 || cells[0] == "key" || cells[0].rfind("---", 0) == 0) continue;
    keys.emplace(cells[0], cells[1]);
  }
  if (keys.empty()) problem = std::string("docs/") + kKeyboardPage + " has no table under \"" + kShortcutHeading + "\"";
  return keys;
}

// Every key of every action reached from the menu bar, with the menu path of its command.
void collectMenuKeys(const QList<QAction*>& actions, const std::string& path,
                     std::multimap<std::string, std::string>& keys, std::set<const QAction*>& seen) {
  for (QAction* action : actions) {
    if (action->isSeparator()) continue;
    seen.insert(action);
    const std::string here = path.empty() ? shownCaption(action->text()) : path + " > " + shownCaption(action->text());
    for (const QKeySequence& key : action->shortcuts())
      keys.emplace(key.toString(QKeySequence::PortableText).toStdString(), here);
    if (QMenu* sub = action->menu()) collectMenuKeys(sub->actions(), here, keys, seen);
  }
}

TEST_F(MainWindowTest, EveryShortcutKeyIsNamedInTheDocsBesideItsCommand) {
  auto window = makeWindow();
  std::multimap<std::string, std::string> built;
  std::set<const QAction*> inMenus;
  collectMenuKeys(window->menuBar()->actions(), "", built, inMenus);
  // A key on an action no menu shows (a toolbar's, the window's own) must be named too.
  for (const QAction* action : window->findChildren<QAction*>()) {
    if (inMenus.count(action) != 0) continue;
    for (const QKeySequence& key : action->shortcuts())
      built.emplace(key.toString(QKeySequence::PortableText).toStdString(), "(no menu) " + shownCaption(action->text()));
  }
  ASSERT_FALSE(built.empty()) << "the main window was built with no shortcut key at all";

  std::string problem;
  const std::multimap<std::string, std::string> documented = documentedKeys(problem);
  ASSERT_TRUE(problem.empty()) << problem;

  for (const auto& [key, command] : built) {
    SCOPED_TRACE(key + " (" + command + ")");
    const auto [first, last] = documented.equal_range(key);
    ASSERT_NE(first, last) << "docs/" << kKeyboardPage << " does not name " << key;
    EXPECT_EQ(std::distance(first, last), 1) << key << " is named for more than one command";
    EXPECT_EQ(first->second, command);
  }
  for (const auto& [key, command] : documented) {
    EXPECT_NE(built.count(key), 0u) << "docs/" << kKeyboardPage << " names " << key << " for " << command
                                    << ", which is no key of the main window";
  }
}

}  // namespace
}  // namespace hvx::desk
