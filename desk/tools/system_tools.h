#pragma once
// The system tools as the program opens them: the Options dialog, the start-up wizard, the
// clean-up window, the two list windows, the tip of the day and the About window.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "desk/main/main_commands.h"
#include "desk/pages/main_window_services.h"
#include "cleanup/cleanup_library.h"
#include "desk/tools/frm_tip.h"
#include "desk/tools/frm_wizard.h"
#include "desk/tools/tools_links.h"

namespace hvx::desk {

class frmOptions;

class SystemTools {
 public:
  struct Services {
    ISettingsStore* settings = nullptr;   // required
    std::string programFolder;
    ToolsLinks links;
    cleanup::ICleanupLibrary* library = nullptr;  // null: HVXUtils
  };
  explicit SystemTools(Services services);
  ~SystemTools();

  // Runs a Tools or Help command of the main window; false for a command that is not one of
  // the system tools.
  bool run(MainCommand command, QWidget* owner);

  void showOptions(QWidget* owner);          // all tabs, the User tab first (one shared dialog)
  void showNetcardOptions(QWidget* owner);   // a fresh dialog on its "Netcard tests" tab
  void showCleanupTools(QWidget* owner);
  void showEnvironmentVars(QWidget* owner);
  void showFileExtensions(QWidget* owner);
  void showTip(QWidget* owner, bool modal);
  void showAbout(QWidget* owner);

  // The wizard's pages, created at the first call with `owner` as their owner.
  WizardPages& wizard(QWidget* owner);
  Services& services() { return services_; }
  TipReaderHolder& tipReader() { return tips_; }

 private:
  Services services_;
  TipReaderHolder tips_;
  std::unique_ptr<frmOptions> options_;
  std::unique_ptr<WizardPages> wizard_;
};

}  // namespace hvx::desk
