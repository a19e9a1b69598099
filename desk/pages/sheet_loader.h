#pragma once
// The one way style sheets and everything they include, import or read with document() are
// loaded: from inside one folder only (the Pages folder the sheet comes from), never from the
// network, links resolved inside that folder, and every document read by the guarded parser
// (no DTD, no entities, size and element budget).
#include <libxml/tree.h>

#include <string>

namespace hvx::desk {

// While a SheetFolder is alive on a thread, libxslt loads documents on that thread only from
// `folder`; without one it loads nothing. The loader is installed once per process.
class SheetFolder {
 public:
  explicit SheetFolder(const std::string& folder);
  ~SheetFolder();
  SheetFolder(const SheetFolder&) = delete;
  SheetFolder& operator=(const SheetFolder&) = delete;

  // Why the last load on this thread was refused; empty when none was.
  static std::string lastRefusal();
};

// Loads `path` through the same loader (the sheet itself); nullptr with lastRefusal() set.
xmlDocPtr loadSheetDocument(const std::string& path);

}  // namespace hvx::desk
