#include "desk/pages/reading_keys.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace hvx::desk {

const char* readingKeysScript() {
  // An element gets tabindex -1 only when the focus first comes to it: focusable by the script,
  // never a Tab stop. Only shown elements with text count, so a reader never lands on a hidden
  // section or an empty row. Past the last line, Down scrolls as it always does.
  return R"JS(
(function () {
  if (window.__hvxReadingKeys) return;
  window.__hvxReadingKeys = true;
  var HEADINGS = 'h1,h2,h3,h4,h5,h6';
  var LINES = HEADINGS + ',caption,tr,p,li,dt,dd';
  var WORDS = 'caption,p,li,dt,dd';
  var FOLLOWING = 4, PRECEDING = 2;   // Node.DOCUMENT_POSITION_*
  function shown(e) { return e.getClientRects().length > 0 && (e.textContent || '').trim() !== ''; }
  function move(selector, step) {
    var list = Array.prototype.filter.call(document.body.querySelectorAll(selector), shown);
    var at = document.activeElement, i = list.indexOf(at), next;
    if (i >= 0) {
      next = list[i + step];
    } else if (!at || at === document.body) {
      next = step > 0 ? list[0] : undefined;
    } else {
      var side = step > 0 ? FOLLOWING : PRECEDING;
      var after = list.filter(function (e) { return at.compareDocumentPosition(e) & side; });
      next = step > 0 ? after[0] : after[after.length - 1];
    }
    if (!next) return false;
    if (!next.hasAttribute('tabindex')) next.setAttribute('tabindex', '-1');
    // A paragraph, a list item or a caption has no name of its own, and a reader names only
    // what the focus comes to: its words become its name.
    if (next.matches(WORDS) && !next.hasAttribute('aria-label'))
      next.setAttribute('aria-label', next.textContent.replace(/\s+/g, ' ').trim());
    next.focus();
    return true;
  }
  document.addEventListener('keydown', function (e) {
    if (!document.documentElement.hasAttribute('data-hvx-reading')) return;
    if (e.ctrlKey || e.altKey || e.metaKey || e.defaultPrevented) return;
    var t = e.target;
    if (t && (t.isContentEditable || /^(INPUT|SELECT|TEXTAREA|BUTTON|OPTION)$/.test(t.tagName))) return;
    var moved = false;
    if (e.key === 'h' || e.key === 'H') moved = move(HEADINGS, e.shiftKey ? -1 : 1);
    else if (e.key === 'ArrowDown') moved = move(LINES, 1);
    else if (e.key === 'ArrowUp') moved = move(LINES, -1);
    if (moved) e.preventDefault();
  });
})();
)JS";
}

QString scriptString(const QString& text) {
  // A JSON string literal is a valid JavaScript string literal.
  const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(json.mid(1, json.size() - 2));   // the array's one string
}

QString readingKeysSwitch(bool on) {
  // (between two documents there is no element to mark; the next document's load sets it again)
  return QStringLiteral("if (document.documentElement) document.documentElement.toggleAttribute('%1', %2);")
      .arg(QString::fromLatin1(kReadingKeysOn), on ? QStringLiteral("true") : QStringLiteral("false"));
}

QString readingFocusScript(const QString& element) {
  return QStringLiteral("(function(){var e=%1; if (!e) return; "
                        "if (!e.hasAttribute('tabindex')) e.setAttribute('tabindex','-1'); e.focus();})();")
      .arg(element);
}

}  // namespace hvx::desk
