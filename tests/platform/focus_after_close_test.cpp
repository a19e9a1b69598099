// Once a window closes and the window beneath is active again, a reader is told the item that
// holds the focus there, also where the focused control holds a focus of its own inside it (as a
// web view holds the focused element of its page).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/focus_after_close.h"
#include "tests/support/listening_bridge.h"

namespace {

void tellFocusOnce() {
  static const bool installed = (hvx::platform::qt::tellFocusAfterWindowsClose(*qApp), true);
  (void)installed;
}

// A control that keeps a focus of its own inside it, as a web view keeps its page's focused
// element: its accessible item answers that element as its focus child.
class Page : public QWidget {
 public:
  explicit Page(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    element.setObjectName("Run Tests");
    element.setParent(this);
  }
  QObject element;   // the page's focused element
};

class ElementItem : public QAccessibleObject {
 public:
  ElementItem(QObject* element, Page* page) : QAccessibleObject(element), page_(page) {}
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(page_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? object()->objectName() : QString(); }
  QAccessible::Role role() const override { return QAccessible::Button; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = true;
    state.focused = page_->hasFocus();
    return state;
  }

 private:
  Page* page_;
};

class PageItem : public QAccessibleWidget {
 public:
  explicit PageItem(Page* page) : QAccessibleWidget(page, QAccessible::Document, "Page") {}
  QAccessibleInterface* child(int index) const override { return index == 0 ? element() : nullptr; }
  int childCount() const override { return 1; }
  int indexOfChild(const QAccessibleInterface* child) const override { return child == element() ? 0 : -1; }
  QAccessibleInterface* focusChild() const override { return widget()->hasFocus() ? element() : nullptr; }

 private:
  QAccessibleInterface* element() const { return QAccessible::queryAccessibleInterface(&page()->element); }
  Page* page() const { return static_cast<Page*>(widget()); }
};

QAccessibleInterface* pageItems(const QString&, QObject* object) {
  if (auto* page = dynamic_cast<Page*>(object)) return new PageItem(page);
  if (auto* page = dynamic_cast<Page*>(object->parent()); page && &page->element == object)
    return new ElementItem(object, page);
  return nullptr;
}

// The names of the items a bridge is told hold the focus, in order.
std::vector<std::string>& focusTold() {
  static std::vector<std::string> names;
  return names;
}
void heard(QAccessibleEvent* event, QAccessibleInterface* item) {
  if (event->type() == QAccessible::Focus && item != nullptr)
    focusTold().push_back(item->text(QAccessible::Name).toStdString());
}

// How a window of each kind is opened over the owner and closed by the user.
struct Closing {
  const char* kind;
  std::function<void(QWidget* owner)> openAndClose;
};

// Shown modal over its owner and left by Escape, as a user leaves it.
void openModal(QDialog& dialog) {
  dialog.open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000));
  QTest::keyClick(&dialog, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
}

const Closing kClosings[] = {
    {"dialog left by Escape",
     [](QWidget* owner) {
       QDialog dialog(owner);
       QLineEdit field(&dialog);
       openModal(dialog);
     }},
    {"message box left by Escape",
     [](QWidget* owner) {
       QMessageBox box(QMessageBox::Information, "Note", "Done.", QMessageBox::Ok, owner);
       openModal(box);
     }},
    {"tool window closed",
     [](QWidget* owner) {
       QWidget tool(owner, Qt::Tool);
       QLineEdit field(&tool);
       tool.show();
       tool.activateWindow();
       ASSERT_TRUE(QTest::qWaitForWindowActive(&tool, 30000));
       tool.close();
     }},
    {"second window closed",
     [](QWidget*) {
       QWidget window;
       QLineEdit field(&window);
       window.show();
       window.activateWindow();
       ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
       window.close();
     }},
};

// An active owner window whose page holds the focus, watched by a bridge that hears what is told.
class OwnerWithPage : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.resize(300, 200);
    page.resize(200, 100);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner, 30000));
    page.setFocus();
    ASSERT_TRUE(page.hasFocus());
  }

  // Installed before the bridge is on and the page is made, so the page's items are ours.
  struct Installed {
    Installed() {
      tellFocusOnce();
      static const bool factory = (QAccessible::installFactory(&pageItems), true);
      (void)factory;
    }
  } installed;
  hvx::testing::ListeningBridge bridge{&heard};
  QWidget owner;
  Page page{&owner};
};

class FocusAfterClose : public OwnerWithPage, public ::testing::WithParamInterface<Closing> {};

// After each kind of window closes and the owner is active again (as a window manager makes it),
// the page's focused element is told as the focus, not only the view that holds it, and told
// once: the activation reaches the owner, its page and the owner's other window (a tool window
// that stays open), and each would have it told.
TEST_P(FocusAfterClose, TheFocusedElementOfTheWindowBeneathIsToldOnce) {
  QWidget palette(&owner, Qt::Tool);   // activated with its owner
  palette.show();
  GetParam().openAndClose(&owner);
  focusTold().clear();
  owner.windowHandle()->requestActivate();   // as the window manager does
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }, 30000));

  EXPECT_TRUE(QTest::qWaitFor([] { return !focusTold().empty() && focusTold().back() == "Run Tests"; }, 30000))
      << "told: " << ::testing::PrintToString(focusTold());
  QCoreApplication::sendPostedEvents();   // whatever else the activation queued is told now
  EXPECT_EQ(std::count(focusTold().begin(), focusTold().end(), "Run Tests"), 1)
      << "told: " << ::testing::PrintToString(focusTold());
  EXPECT_TRUE(page.hasFocus());
}

// Once the user has pressed a key after the close, an activation of the owner with no window
// closed in between (a menu opened by its letter does one) tells nothing over what the toolkit
// tells then. The key is sent as a screen reader's bridge sends the keys it held: not by the
// window system.
using FocusAfterCloseThenAKey = OwnerWithPage;

TEST_F(FocusAfterCloseThenAKey, ALaterActivationTellsNothingMore) {
  kClosings[0].openAndClose(&owner);
  focusTold().clear();
  owner.windowHandle()->requestActivate();
  ASSERT_TRUE(QTest::qWaitFor([] { return !focusTold().empty() && focusTold().back() == "Run Tests"; }, 30000));

  // Posted, as the bridge sends again a key it held (QTest's keys count as the window system's).
  QCoreApplication::postEvent(&page, new QKeyEvent(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier));
  QCoreApplication::sendPostedEvents(&page);
  QWidget other;   // shown and left open: no window closes
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 30000));
  focusTold().clear();
  owner.windowHandle()->requestActivate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }, 30000));
  QCoreApplication::sendPostedEvents();   // a tell is queued behind the activation
  QCoreApplication::processEvents();
  EXPECT_EQ(std::count(focusTold().begin(), focusTold().end(), "Run Tests"), 0)
      << "told: " << ::testing::PrintToString(focusTold());
}

INSTANTIATE_TEST_SUITE_P(Windows, FocusAfterClose, ::testing::ValuesIn(kClosings),
                         [](const ::testing::TestParamInfo<Closing>& info) {
                           std::string name;
                           for (const char* c = info.param.kind; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
