/*
 * Runs the drag-and-drop test. DragPicture turns a left press, followed by a move of at least the
 * platform's start-drag distance, into MouseDragDropForm::StartDrag. StartDrag builds text and
 * image MIME data and hands it to the DragRunner, which by default is a blocking QDrag.
 * DropPicture accepts anything dropped on it and calls Dropped. A drop that comes while this
 * form's drag is still running only records the result and sets unloadAfterDrag_, and StartDrag
 * unloads once the runner returns. A drop with no drag of this form running finishes at once.
 */
#include "testlib/windows/frm_mouse_drag_drop.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

namespace hvxtest::windows {
namespace {

// exec blocks until the drag ends. The pointer sits at the centre of the drag pixmap, and Copy is
// the default action.
void SystemDrag(QWidget* source, QMimeData* data) {
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  drag->setPixmap(source->grab());
  drag->setHotSpot(QPoint(source->width() / 2, source->height() / 2));
  drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

}  // namespace

DragPicture::DragPicture(MouseDragDropForm& form, QWidget* parent) : MousePicture(parent), form_(form) {
  setObjectName("imgDrag");
}

void DragPicture::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms a drag. pressedAt_ is the point from which the move distance is
  // measured.
  pressed_ = event->button() == Qt::LeftButton;
  pressedAt_ = event->position().toPoint();
  event->accept();
}

void DragPicture::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  // A move without the left button held, or after a drag has started, disarms the picture, so a
  // new press is needed before another drag.
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
    pressed_ = false;
    return;
  }
  // For example, with a start-drag distance of 10, a move from (5,5) to (9,8) has a Manhattan
  // length of 4 + 3 = 7 and does not start a drag.
  if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
  // Disarming first means one press starts at most one drag.
  pressed_ = false;
  form_.StartDrag();
}

DropPicture::DropPicture(MouseDragDropForm& form, QWidget* parent) : MousePicture(parent), form_(form) {
  setObjectName("imgDestination");
  setAcceptDrops(true);
}

void DropPicture::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

void DropPicture::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void DropPicture::dropEvent(QDropEvent* event) {
  event->acceptProposedAction();
  form_.Dropped();
}

MouseDragDropForm::MouseDragDropForm(std::shared_ptr<FormState> state, QWidget* owner, DragRunner runner)
    : MouseForm(std::move(state), "Mouse Drag Drop Test", 5895, 1965, owner),
      runner_(runner ? std::move(runner) : DragRunner(SystemDrag)) {
  setObjectName("frmMouseDragDropTest");
  imgDrag_ = new DragPicture(*this, this);
  imgDrag_->setGeometry(Px(60), Px(120), Px(435), Px(375));
  imgDestination_ = new DropPicture(*this, this);
  imgDestination_->setGeometry(Px(840), Px(120), Px(1215), Px(975));
  steps_.emplace(this, std::vector<int>{120},
                 std::vector<QString>{"- Please click and drag the smaller mouse over the bigger mouse image."});
}

void MouseDragDropForm::StartDrag() {
  if (unloaded() || dragging_) return;
  auto* data = new QMimeData;
  data->setText(QStringLiteral("Halvex mouse"));
  data->setImageData(imgDrag_->grab().toImage());
  // The drag runs its own event loop; the window must outlive it, so a drop during the drag
  // only notes the verdict and the window unloads once the drag has returned.
  QPointer<MouseDragDropForm> self(this);
  dragging_ = true;
  runner_(imgDrag_, data);
  // If the window was destroyed during the drag's event loop, no member may be touched, so the
  // method returns at once.
  if (self.isNull()) return;
  dragging_ = false;
  if (unloadAfterDrag_) Unload();
}

void MouseDragDropForm::Dropped() {
  // Once a verdict is noted during a drag, any further drop in that same drag is ignored.
  if (unloaded() || unloadAfterDrag_) return;
  if (dragging_) {
    // The verdict is in; the window goes once the drag's loop has returned.
    SetFormResult(kFormCompleted);
    unloadAfterDrag_ = true;
    return;
  }
  Finish(kFormCompleted);
}

}  // namespace hvxtest::windows
