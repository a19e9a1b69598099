#pragma once
// The mouse drag-and-drop test: the user drags the small mouse picture onto the big one. Any
// drop on the big picture, also of something dragged from another program, completes the test
// and the window closes itself (FormResult 1).
#include <QPoint>
#include <functional>

#include "testlib/windows/mouse_parts.h"

class QMimeData;

namespace hvxtest::windows {

class MouseDragDropForm;

// imgDrag: a drag starts when the pointer moves far enough with the left button held.
class HVX_EXPORT DragPicture : public MousePicture {
  Q_OBJECT
 public:
  DragPicture(MouseDragDropForm& form, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  MouseDragDropForm& form_;
  QPoint pressedAt_;
  bool pressed_ = false;
};

// imgDestination: takes drops of anything.
class HVX_EXPORT DropPicture : public MousePicture {
  Q_OBJECT
 public:
  DropPicture(MouseDragDropForm& form, QWidget* parent);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  MouseDragDropForm& form_;
};

class HVX_EXPORT MouseDragDropForm : public MouseForm {
  Q_OBJECT
 public:
  // Runs one drag of the given data from the source and returns when it is over (a drop or
  // not); it takes over the data. The window system's drag by default; tests put a scripted
  // one in its place.
  using DragRunner = std::function<void(QWidget* source, QMimeData* data)>;

  MouseDragDropForm(std::shared_ptr<FormState> state, QWidget* owner, DragRunner runner = {});

  // A drag from imgDrag begins; returns when it has ended.
  void StartDrag();
  // imgDestination_OLEDragDrop.
  void Dropped();

  QWidget* dragPicture() const { return imgDrag_; }
  QWidget* destinationPicture() const { return imgDestination_; }
  const StepLabels& steps() const { return *steps_; }

 private:
  DragPicture* imgDrag_ = nullptr;
  DropPicture* imgDestination_ = nullptr;
  std::optional<StepLabels> steps_;
  DragRunner runner_;
  bool dragging_ = false;
  bool unloadAfterDrag_ = false;
};

}  // namespace hvxtest::windows
