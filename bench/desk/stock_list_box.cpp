// stock_list_box FILE: a window titled "Stock list box" holding Qt's own list box (QListWidget)
// with one item for each line of FILE, the list focused and its last line current, unselected and
// in view, as the test window's list is after a run. bench/desk/orca_speech.sh presses the same
// keys on it as on the test window and prints what a screen reader says of each.
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: stock_list_box FILE\n");
    return 2;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "stock_list_box: cannot read %s\n", argv[1]);
    return 1;
  }
  QStringList lines;
  QTextStream in(&file);
  while (!in.atEnd()) lines.append(in.readLine());

  QListWidget list;
  list.setWindowTitle("Stock list box");
  list.addItems(lines);
  list.resize(900, 600);
  list.show();
  if (!lines.isEmpty()) {
    const QModelIndex last = list.model()->index(lines.size() - 1, 0);
    list.selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
    list.scrollTo(last);
  }
  list.activateWindow();
  list.setFocus();
  return application.exec();
}
