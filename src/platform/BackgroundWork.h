// Long work (copying, packing, checking a file) run off the user-interface thread, so
// the windows keep painting and the timers keep ticking. When it takes longer than half
// a second a progress dialog without a close button shows how far it is.
#pragma once

#include "ByteSource.h"

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Runs `work` on a thread of its own and waits for it in a local event loop; the
// progress dialog, owned by `owner`, shows `label` and the meter's count. An exception
// of `work` is thrown again here. `work` touches no widget and nothing the
// user-interface thread uses meanwhile; the caller keeps the user from starting
// anything else while it waits.
void runInBackground(QWidget *owner, const QString &label, const std::function<void(ProgressMeter &)> &work);

} // namespace platform
