// The Chinese texts of the grid, filter and date controls, shared by every window.
#pragma once

namespace common {

// Installs the Chinese (and a few short symbolic) replacements of the controls'
// built-in texts; called once while the main window is being created.
void installChineseTexts();

} // namespace common
