// A request from the system to end the program (SIGTERM, SIGINT, SIGHUP on Unix) closes
// the windows as a user would, so rows being edited are written first, and then ends
// the program in any case: a window whose write failed says what it could not save
// (terminationRequested() tells it not to wait for an answer) and closes.
#pragma once

class QObject;

namespace platform {

// Installs the handlers; the requests are handled on the user-interface thread.
void closeWindowsOnTermination(QObject *parent);
// Whether such a request came (for one that arrives before the event loop runs).
bool terminationRequested();
// What a request does, on the user-interface thread: closes every window, then makes
// the event loop end (a request before it runs is seen through terminationRequested()).
void requestTermination();

} // namespace platform
