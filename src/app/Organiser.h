// The organiser's run, from the application object to the end of its event loop: the
// application's texts and font, the main window (which opens the database) and the
// hidden reminder window, until the main window closes or the system asks the program
// to end.
#pragma once

namespace platform {
class ExecutableFolder;
}

// Needs the application object to exist; `folder` holds the database file and the
// backup folder. Returns the program's exit code.
int runOrganiser(platform::ExecutableFolder &folder);
