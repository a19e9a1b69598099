// The tables of shortcut keys a user reads, on the keyboard page of the docs and in the program's
// own help, against the main window as built: every key an action of the window carries is named
// in each beside its command, and every key named there is still that command's, so a key can be
// neither added unnamed nor removed and left in a table. The two tables say the same of each key.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "desk/pages/page_document.h"
#include "runtime/text.h"
#include "tests/desk_main/main_window_fixture.h"

namespace hvx::desk {
namespace {

using namespace window_tests;

const char* const kKeyboardPage = "docs/keyboard-and-screen-reader.md";
const char* const kShortcutHeading = "## Shortcut keys";
const char* const kHelpFile = "data/Help/HalvexController.html";

std::string repositoryFile(const std::string& path) {
  return std::string(std::getenv("HVX_TEST_FIXTURES")) + "/../../" + path;
}

// A cell as a reader sees it: no code marks, each run of blanks and line breaks one blank, none at
// the ends.
std::string shownText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '`') continue;
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return trimBlanks(out);
}

// A menu's or command's caption as a reader sees it: no access-key mark, no blanks at the ends.
std::string shownCaption(const QString& text) {
  return trimBlanks(QString(text).remove(QLatin1Char('&')).toStdString());
}

// A table as read, its header row first; each cell as shownText gives it.
using Rows = std::vector<std::vector<std::string>>;

// Where a header row names one of `names` (in any case); the row's width when it names none.
size_t columnOf(const std::vector<std::string>& header, std::initializer_list<const char*> names) {
  for (size_t i = 0; i < header.size(); ++i) {
    std::string name = header[i];
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* wanted : names)
      if (name == wanted) return i;
  }
  return header.size();
}

const std::initializer_list<const char*> kKeyColumn = {"key", "keys"};

// The rows of the table under `heading` of a Markdown page; the rule under the header is no row.
Rows markdownTable(const std::string& file, const std::string& heading, std::string& problem) {
  std::ifstream in(repositoryFile(file));
  if (!in) {
    problem = file + " cannot be read";
    return {};
  }
  Rows rows;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == heading;
    if (!inSection || line.rfind('|', 0) != 0 || line.rfind("|---", 0) == 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(shownText(cell));
    rows.push_back(std::move(cells));
  }
  if (rows.empty()) problem = file + " has no table under \"" + heading + "\"";
  return rows;
}

// The rows of the table of an HTML page whose header names a key column (header and data cells
// alike, in order).
Rows htmlKeyTable(const std::string& file, std::string& problem) {
  const std::shared_ptr<PageDocument> page = PageDocument::loadFile(repositoryFile(file));
  if (!page) {
    problem = file + " cannot be read";
    return {};
  }
  for (Element& table : page->getElementsByTagName("table")) {
    Rows rows;
    std::function<void(const Element&)> collect = [&](const Element& element) {
      for (const Element& child : element.children()) {
        if (child.tagName() != "tr") {
          if (child.tagName() != "table") collect(child);   // through tbody, never into a table inside
          continue;
        }
        std::vector<std::string> cells;
        for (const Element& cell : child.children()) cells.push_back(shownText(cell.innerText()));
        rows.push_back(std::move(cells));
      }
    };
    collect(table);
    if (!rows.empty() && columnOf(rows[0], kKeyColumn) != rows[0].size()) return rows;
  }
  problem = file + " has no table with a column of keys";
  return {};
}

// What a table says of one key.
struct NamedKey {
  std::string command;   // "Help > Contents"
  std::string does;
};

// The keys of a table whose header names its columns (key or keys, command, what it does, in any
// case and order): key → what the row says; a key named twice keeps both rows, so the clash is seen.
std::multimap<std::string, NamedKey> keysOf(const Rows& rows, const std::string& where, std::string& problem) {
  if (rows.empty()) return {};
  const std::vector<std::string>& header = rows[0];
  const size_t key = columnOf(header, kKeyColumn), command = columnOf(header, {"command"}),
               does = columnOf(header, {"what it does"});
  const size_t width = header.size();
  if (key == width || command == width || does == width) {
    problem = where + ": the key table's header lacks a key, command or \"what it does\" column";
    return {};
  }
  std::multimap<std::string, NamedKey> keys;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() != width) {
      problem = where + ": row " + std::to_string(i) + " of the key table has " + std::to_string(rows[i].size()) +
                " cells, its header " + std::to_string(width);
      return {};
    }
    keys.emplace(rows[i][key], NamedKey{rows[i][command], rows[i][does]});
  }
  if (keys.empty()) problem = where + ": the key table names no key";
  return keys;
}

std::multimap<std::string, NamedKey> docsKeys(std::string& problem) {
  return keysOf(markdownTable(kKeyboardPage, kShortcutHeading, problem), kKeyboardPage, problem);
}

std::multimap<std::string, NamedKey> helpKeys(std::string& problem) {
  return keysOf(htmlKeyTable(kHelpFile, problem), kHelpFile, problem);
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

TEST_F(MainWindowTest, EveryShortcutKeyIsNamedInTheDocsAndTheHelpBesideItsCommand) {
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

  const struct {
    const char* where;
    std::multimap<std::string, NamedKey> (*read)(std::string&);
  } tables[] = {{kKeyboardPage, docsKeys}, {kHelpFile, helpKeys}};
  for (const auto& table : tables) {
    SCOPED_TRACE(table.where);
    std::string problem;
    const std::multimap<std::string, NamedKey> documented = table.read(problem);
    ASSERT_TRUE(problem.empty()) << problem;
    for (const auto& [key, command] : built) {
      SCOPED_TRACE(key + " (" + command + ")");
      const auto [first, last] = documented.equal_range(key);
      ASSERT_NE(first, last) << table.where << " does not name " << key;
      EXPECT_EQ(std::distance(first, last), 1) << key << " is named for more than one command";
      EXPECT_EQ(first->second.command, command);
    }
    for (const auto& [key, named] : documented) {
      EXPECT_NE(built.count(key), 0u) << table.where << " names " << key << " for " << named.command
                                      << ", which is no key of the main window";
    }
  }
}

// The help is the user's copy of the docs' table: each key does there what the docs say it does.
TEST(ShortcutKeyTables, TheHelpSaysOfEachKeyWhatTheDocsSay) {
  std::string problem;
  const std::multimap<std::string, NamedKey> docs = docsKeys(problem);
  ASSERT_TRUE(problem.empty()) << problem;
  const std::multimap<std::string, NamedKey> help = helpKeys(problem);
  ASSERT_TRUE(problem.empty()) << problem;
  for (const auto& [key, named] : docs) {
    SCOPED_TRACE(key);
    const auto found = help.find(key);
    ASSERT_NE(found, help.end()) << kHelpFile << " does not name " << key;
    EXPECT_EQ(found->second.command, named.command);
    EXPECT_EQ(found->second.does, named.does);
  }
  EXPECT_EQ(help.size(), docs.size()) << "the help names keys the docs do not";
}

}  // namespace
}  // namespace hvx::desk
