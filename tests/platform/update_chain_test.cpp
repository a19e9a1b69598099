// Handlers of accessibility updates in a chain, each put in front of the one before it.
#include <gtest/gtest.h>
#include <QAccessible>
#include <QWidget>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <string>

#include "platform/qt/update_chain.h"

namespace hvx::platform::qt {
namespace {

std::string seen;
QAccessible::UpdateHandler beforeFirst = nullptr, beforeSecond = nullptr;
void first(QAccessibleEvent* event) {
  seen += '1';
  handOnUpdate(event, beforeFirst);
}
void second(QAccessibleEvent* event) {
  seen += '2';
  handOnUpdate(event, beforeSecond);
}

// Every update passes every handler of the chain, however many come: the first of the chain, which
// hands on to the toolkit's own dispatch, leaves the one in front of it in front (it once put
// itself there, and the handler before it, a test window's pacing, saw only the first update).
TEST(UpdateChain, EveryUpdatePassesEveryHandlerPutInFront) {
  QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
  ASSERT_NE(platform, nullptr);
  const bool wasActive = platform->isActive();
  platform->setActive(true);
  const QAccessible::UpdateHandler outside = QAccessible::installUpdateHandler(nullptr);
  beforeFirst = QAccessible::installUpdateHandler(&first);
  beforeSecond = QAccessible::installUpdateHandler(&second);
  QWidget widget;
  for (int i = 0; i < 3; ++i) {
    QAccessibleEvent event(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  EXPECT_EQ(seen, "212121");
  EXPECT_EQ(QAccessible::installUpdateHandler(outside), &second) << "the handler put in front last is in front";
  platform->setActive(wasActive);
}

}  // namespace
}  // namespace hvx::platform::qt
