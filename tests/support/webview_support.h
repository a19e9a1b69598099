#pragma once
// Helpers for test programs that show pages in a real web view under the offscreen platform.
// A program using them lists tests/support/webview_support.cpp among its sources: it holds the
// one widget application the web engine needs, kept until the process ends.
#include <QString>

#include <functional>
#include <string>

namespace hvx::desk {
class WebPageView;
}

namespace hvx::testsupport {

// Pumps events until done() holds or the time is up; false when the time ran out.
bool waitFor(const std::function<bool()>& done, int milliseconds = 30000);

// The result of a script in the page the view shows, as text.
QString evaluate(desk::WebPageView& view, const QString& script);

}  // namespace hvx::testsupport
