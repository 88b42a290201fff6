// Routines the windows share: the Chinese texts of the grid, filter and date controls.
#pragma once

namespace common {

// Installs the Chinese (and a few short symbolic) replacements of the controls'
// built-in texts; called once while the main window is being created.
void SetChineseTexts();

} // namespace common
