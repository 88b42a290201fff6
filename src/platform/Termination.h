// A request from the system to end the program (SIGTERM, SIGINT, SIGHUP on Unix) closes
// the windows as a user would, so rows being edited are written first; a window that
// cannot close (its write failed) stays open with its error shown.
#pragma once

class QObject;

namespace platform {

// Installs the handlers; the requests are handled on the user-interface thread.
void closeWindowsOnTermination(QObject *parent);
// Whether such a request came (for one that arrives before the event loop runs).
bool terminationRequested();

} // namespace platform
