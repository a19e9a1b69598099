/*
 * Opens the Tools and Help windows for the main window: run maps each command to a show method.
 * Every modal window goes through services_.links.showModal, which the constructor fills with
 * execModal when it is left empty. The Options dialog and the wizard pages are built once and
 * kept. The other windows are made on each call and end when the modal call returns, except the
 * non-modal tip, which deletes itself on close.
 */
#include "desk/tools/system_tools.h"

#include "desk/tools/frm_about.h"
#include "desk/tools/frm_cleanup_tools.h"
#include "desk/tools/frm_list_window.h"
#include "desk/tools/frm_options.h"

namespace hvx::desk {

void execModal(QWidget& dialog) {
  // A widget that is not a QDialog is not shown at all.
  if (auto* d = qobject_cast<QDialog*>(&dialog)) d->exec();
}

SystemTools::SystemTools(Services services) : services_(std::move(services)) {
  // An empty std::function here would throw std::bad_function_call at the first show call.
  if (!services_.links.showModal) services_.links.showModal = execModal;
}

SystemTools::~SystemTools() = default;

bool SystemTools::run(MainCommand command, QWidget* owner) {
  switch (command) {
    case MainCommand::kToolsOptions:
      showOptions(owner);
      return true;
    case MainCommand::kToolsCleanup:
      showCleanupTools(owner);
      return true;
    case MainCommand::kToolsEnvironmentVars:
      showEnvironmentVars(owner);
      return true;
    case MainCommand::kToolsFileExtensions:
      showFileExtensions(owner);
      return true;
    case MainCommand::kHelpTip:
      showTip(owner, false);
      return true;
    case MainCommand::kHelpAbout:
      showAbout(owner);
      return true;
    default:
      return false;
  }
}

void SystemTools::showOptions(QWidget* owner) {
  // The dialog keeps the owner given on the first call, and Form_Load runs again before every
  // showing.
  if (!options_) options_ = std::make_unique<frmOptions>(*services_.settings, owner);
  options_->Form_Load();
  services_.links.showModal(*options_);
}

void SystemTools::showNetcardOptions(QWidget* owner) {
  frmOptions dialog(*services_.settings, owner);
  dialog.selectTab(1);
  services_.links.showModal(dialog);
}

void SystemTools::showCleanupTools(QWidget* owner) {
  frmCleanupTools::Services s;
  s.remote = services_.links.remote;
  s.library = services_.library;
  s.programFolder = services_.programFolder;
  frmCleanupTools window(std::move(s), owner);
  services_.links.showModal(window);
}

void SystemTools::showEnvironmentVars(QWidget* owner) {
  frmEnvironmentVars window(owner);
  services_.links.showModal(window);
}

void SystemTools::showFileExtensions(QWidget* owner) {
  frmFileExtensions window(owner);
  services_.links.showModal(window);
}

void SystemTools::showTip(QWidget* owner, bool modal) {
  if (modal) {
    frmTip window(*services_.settings, tips_, services_.programFolder, owner);
    // A tip window whose Form_Load fails is never shown.
    if (window.Form_Load()) services_.links.showModal(window);
    return;
  }
  auto* window = new frmTip(*services_.settings, tips_, services_.programFolder, owner);
  // Qt deletes the window once the user closes it. A failed load is freed with deleteLater
  // instead, since such a window is never shown and so never closed.
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (!window->Form_Load()) {
    window->deleteLater();
    return;
  }
  window->show();
}

void SystemTools::showAbout(QWidget* owner) {
  frmAbout window(owner);
  services_.links.showModal(window);
}

WizardPages& SystemTools::wizard(QWidget* owner) {
  // Later calls return the same pages and ignore their `owner`.
  if (!wizard_) {
    WizardContext context;
    context.settings = services_.settings;
    context.programFolder = services_.programFolder;
    context.links = services_.links;
    wizard_ = std::make_unique<WizardPages>(std::move(context), owner);
  }
  return *wizard_;
}

}  // namespace hvx::desk
