#pragma once

namespace hvx::platform::qt {

// Installs the Qt message pump, user interface, screen and media player as the process-wide
// seams. Call once the QApplication exists, and removeQtSeams() before it is destroyed.
void installQtSeams();
void removeQtSeams();

}  // namespace hvx::platform::qt
