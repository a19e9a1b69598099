/*
 * Registers a window maker for each of the four input test kinds. Each maker returns a new
 * FormHost holding a callback that creates the form from its state and owner. The mouse clicks
 * form gets DescribedMouseButtons as its button count source, and the drag-drop form gets the
 * default system drag. A const static registrar runs the installation on the process-wide factory
 * during the library's static initialisation.
 */
#include "testlib/windows/install_input_windows.h"

#include <memory>

#include "testlib/windows/form_host.h"
#include "testlib/windows/frm_keyboard.h"
#include "testlib/windows/frm_mouse_clicks.h"
#include "testlib/windows/frm_mouse_drag_drop.h"
#include "testlib/windows/frm_mouse_movement.h"
#include "testlib/windows/mouse_buttons.h"

namespace hvxtest {

void InstallInputTestWindows(TesterFactory& factory) {
  using windows::FormHost;
  using windows::FormState;
  factory.setWindowMaker(TestWindowKind::Keyboard, [] {
    return std::make_shared<FormHost>(
        [](std::shared_ptr<FormState> state, QWidget* owner) { return new windows::KeyboardForm(state, owner); });
  });
  factory.setWindowMaker(TestWindowKind::MouseMovement, [] {
    return std::make_shared<FormHost>([](std::shared_ptr<FormState> state, QWidget* owner) {
      return new windows::MouseMovementForm(state, owner);
    });
  });
  factory.setWindowMaker(TestWindowKind::MouseClicks, [] {
    return std::make_shared<FormHost>([](std::shared_ptr<FormState> state, QWidget* owner) {
      // The constructor calls the count source, so each new clicks window reads the hardware
      // description again.
      return new windows::MouseClicksForm(state, owner, windows::DescribedMouseButtons);
    });
  });
  factory.setWindowMaker(TestWindowKind::MouseDragDrop, [] {
    return std::make_shared<FormHost>([](std::shared_ptr<FormState> state, QWidget* owner) {
      // With no runner given, the form's constructor substitutes SystemDrag.
      return new windows::MouseDragDropForm(state, owner);
    });
  });
}

namespace {

// Installs the windows into the process-wide factory when the library is loaded.
struct InputTestWindowsRegistrar {
  InputTestWindowsRegistrar() { InstallInputTestWindows(TesterFactory::instance()); }
} const registrar;

}  // namespace
}  // namespace hvxtest
