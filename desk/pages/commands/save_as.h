#pragma once
// File > Save as of a page: the stand-alone page is written to a temporary file in the per-user
// data folder and loaded into a small browser of its own. The file the user chooses is judged
// like every save of a user's file; the browser writes the page (a single-file web archive, or
// the page alone) into a fresh folder of the program's own, and that result is put in place
// through the one whole-file write, never by the browser itself.
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <string>

#include "desk/pages/page_document.h"

class QWebEngineView;
class QWidget;

namespace hvx::desk {

// What the user is asked and told during Save as.
class ISaveAsDialogs {
 public:
  virtual ~ISaveAsDialogs() = default;
  struct Target {
    std::string path;
    bool webArchive = true;   // single file with its pictures; false: the HTML alone
  };
  // The modal advice box (OK button, no icon, title "Halvex").
  virtual void advise(const std::string& text) = 0;
  // The save dialog; nullopt when the user cancels.
  virtual std::optional<Target> chooseFile() = 0;
  // A failure (title "Halvex").
  virtual void warn(const std::string& text) = 0;
};

// The dialogs of a real window.
class QtSaveAsDialogs : public ISaveAsDialogs {
 public:
  explicit QtSaveAsDialogs(QWidget* owner) : owner_(owner) {}
  void advise(const std::string& text) override;
  std::optional<Target> chooseFile() override;
  void warn(const std::string& text) override;

 private:
  QPointer<QWidget> owner_;
};

inline constexpr const char* kCannotRetrieveDocument = "Cannot retrieve document";
inline constexpr const char* kSaveAdvice =
    "It is recomended to save this file using the \"Web Archive, single file (*.mht)\" option. Images will be "
    "included in this case. If you save as HTM or HTML, images will not be included.";

// Whether the file `path` is written as a web archive: its extension decides (".mht" and
// ".mhtml" an archive, ".htm" and ".html" the page alone, in any case); a name with another
// extension or none follows the type chosen in the dialog (`archiveChosen`).
bool savesAsWebArchive(const std::string& path, bool archiveChosen);

// The temporary page: "HalvexInfo.htm" in the per-user data folder.
std::string standAloneTempPath();

class StandAloneSaver {
 public:
  // pagesFolder: the program's Pages folder; the temporary page's links resolve as they would
  // for a page file in "Pages/General Info". saveBrowser: the hidden browser that writes the
  // file (made on first use under `owner` when null).
  StandAloneSaver(std::string pagesFolder, std::string tempPath, QWidget* owner);
  ~StandAloneSaver();

  // Runs the whole command for `page` (null: "Cannot retrieve document"). True when a file was
  // written.
  bool SaveAs(PageDocument* page, ISaveAsDialogs& dialogs);

  QWebEngineView* saveBrowser();   // wbBrowserSave, made on first use
  QWebEngineView* existingBrowser() const;
  // Milliseconds to wait for the temporary page to load and for the file to be written.
  void setTimeout(int milliseconds) { timeout_ = milliseconds; }

 private:
  bool loadTemporaryPage(const std::string& text);
  bool writeTarget(const ISaveAsDialogs::Target& target, std::string& error);

  std::string pagesFolder_;
  std::string tempPath_;
  QPointer<QWidget> owner_;
  QPointer<QWebEngineView> browser_;
  bool loaded_ = false;
  int timeout_ = 30000;
};

}  // namespace hvx::desk
