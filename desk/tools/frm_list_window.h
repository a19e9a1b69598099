#pragma once
// The frame of the two read-only list windows of the Tools menu: a label, a two-column list
// and a Close button under a sunken line.
#include <QDialog>
#include <string>
#include <utility>
#include <vector>

class QTreeWidget;

namespace hvx::desk {

class ListWindow : public QDialog {
  Q_OBJECT
 public:
  // Sizes in twips.
  ListWindow(const char* objectName, const char* caption, const char* info, const char* listName,
             const char* column1, const char* column2, int widthTwips, int heightTwips, QWidget* owner);
  QTreeWidget* listView() const { return list_; }
  // The rows shown, in order.
  std::vector<std::pair<std::string, std::string>> rows() const;

 protected:
  void addRow(const std::string& first, const std::string& second);

 private:
  QTreeWidget* list_;
};

// This process's environment, in its stored order.
class frmEnvironmentVars final : public ListWindow {
  Q_OBJECT
 public:
  explicit frmEnvironmentVars(QWidget* owner = nullptr, char** environment = nullptr);
};

class FileTypeRegistry;

// The desktop's file extensions and the type each is bound to.
class frmFileExtensions final : public ListWindow {
  Q_OBJECT
 public:
  // `registry` null: the desktop's, read now.
  explicit frmFileExtensions(QWidget* owner = nullptr, const FileTypeRegistry* registry = nullptr);
};

}  // namespace hvx::desk
