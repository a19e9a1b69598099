#include "desk/pages/control_keys.h"

namespace hvx::desk {

const char* controlKeysScript() {
  // Taken before the page's other key handlers (capture on the window), so a key that clicks a
  // control does nothing else. A held key clicks once: a second Run Tests is never meant.
  return R"JS(
(function () {
  if (window.__hvxControlKeys) return;
  window.__hvxControlKeys = true;
  window.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.altKey || e.metaKey || e.defaultPrevented) return;
    if (e.key !== 'Enter' && e.key !== ' ') return;
    var t = e.target;
    if (!t || !t.matches || !t.matches('[role=button],[role=link],a[href]')) return;
    if (t.getAttribute('aria-disabled') === 'true') return;
    if (e.key === 'Enter' && t.matches('a[href]')) return;   // the browser clicks it already
    e.preventDefault();
    if (!e.repeat) t.click();
  }, true);
})();
)JS";
}

}  // namespace hvx::desk
