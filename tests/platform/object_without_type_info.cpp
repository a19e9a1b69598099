// Built with -fno-rtti (see CMakeLists.txt): the class's virtual table carries no type information.
#include "tests/platform/object_without_type_info.h"

#include <QEvent>

namespace hvx::platform::qt::testing {
namespace {

class CountsEvents final : public QObject {
 public:
  CountsEvents(QObject* owner, int* seen) : QObject(owner), seen_(seen) {}
  bool event(QEvent* event) override {
    ++*seen_;
    return QObject::event(event);
  }

 private:
  int* seen_;
};

}  // namespace

QObject* newObjectWithoutTypeInfo(QObject* owner, int* seen) { return new CountsEvents(owner, seen); }

}  // namespace hvx::platform::qt::testing
