// What a request from the system to end the program does: it closes the windows as a
// user would, so rows being edited are written first, and then ends the program in any
// case: a window whose write failed says what it could not save
// (platform::terminationRequested() tells it not to wait for an answer) and closes.
#pragma once

class QObject;

namespace platform {

// Installs the handlers of the system's requests (see platform/Termination.h).
void closeWindowsOnTermination(QObject *parent);
// What a request does, on the user-interface thread: closes every window, then makes
// the event loop end (a request before it runs is seen through terminationRequested()).
void requestTermination();

} // namespace platform
