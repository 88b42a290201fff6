// Where the program keeps the settings of the user who runs it: a file in the user's
// configuration folder (on Linux $XDG_CONFIG_HOME, else ~/.config; on Windows the
// user's application data), the same for every copy of the program the user starts.
#pragma once

#include <QString>

namespace platform {

// The path of the user's settings file of this program.
QString userSettingsFile();

} // namespace platform
