#pragma once
// Helpers for test programs that show pages in a real web view under the offscreen platform.
// A program using them lists tests/support/webview_support.cpp among its sources: it holds the
// one widget application the web engine needs, made before the first test and deleted after
// the last, before the process ends.
#include <QString>
#include <qnamespace.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desk/pages/commands/save_as.h"

class QWebEnginePage;

namespace hvx::desk {
class WebPageView;
}

namespace hvx::testsupport {

// Save as without a user: records the advice and warnings, answers the save dialog with `target`.
class ScriptedSaveDialogs : public desk::ISaveAsDialogs {
 public:
  void advise(const std::string& text) override { advice.push_back(text); }
  std::optional<Target> chooseFile() override { return target; }
  void warn(const std::string& text) override { warnings.push_back(text); }
  std::optional<Target> target;
  std::vector<std::string> advice, warnings;
};

// Pumps events until done() holds or the time is up; false when the time ran out.
bool waitFor(const std::function<bool()>& done, int milliseconds = 30000);

// The result of a script in the page the view shows, as text.
QString evaluate(desk::WebPageView& view, const QString& script);

// The element that holds the page's keyboard focus: its tag and its first words ("BODY" on none),
// asked in the script world `world` (a page that runs no script of its own answers in the
// program's world only).
QString focusedElement(QWebEnginePage& page, quint32 world = 0 /* the main world */);

// A reader's key on a page and the element it must put the focus on ("H3 Computer").
struct ReadingMove {
  Qt::Key key;
  const char* text;
  Qt::KeyboardModifiers modifiers;
  const char* focused;
};

// A key pressed and released as the keyboard gives it to whatever has the focus (which must be
// something).
void press(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace hvx::testsupport
