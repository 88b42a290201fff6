// A request from the system to end the program (SIGTERM, SIGINT, SIGHUP on Unix), heard on
// the user-interface thread and remembered: boxes, long work and the close ask
// terminationRequested() so that nothing waits for an answer nobody may give. What a
// request does to the windows is desktop/TerminationRequest.h's.
#pragma once

#include <functional>

class QObject;

namespace platform {

// Installs the handlers; `request` runs on the user-interface thread, in `parent`'s
// context, for each request.
void onTerminationRequest(QObject *parent, std::function<void()> request);
// Whether such a request came (for one that arrives before the event loop runs).
bool terminationRequested();
// Remembers that a request came; terminationRequested() says so from then on.
void noteTerminationRequested();

} // namespace platform
