// Long work (copying, packing, checking a file) run off the user-interface thread, so
// the windows keep painting and the timers keep ticking. When it takes longer than half
// a second a progress dialog shows how far it is, with a button "取消" that asks the
// work to stop (Escape and closing the dialog ask the same); a request of the system to
// end the program asks it too.
#pragma once

#include "platform/ByteSource.h"

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// Runs `work` on a thread of its own and waits for it in a local event loop; the
// progress dialog, owned by `owner`, shows `label` and the meter's count. An exception
// of `work` is thrown again here: Cancelled when it stopped on request. `work` touches
// no widget and nothing the user-interface thread uses meanwhile; the caller keeps the
// user from starting anything else while it waits. When the event loops are made to
// end (the program is ending), the work is asked to stop and waited for.
void runInBackground(QWidget *owner, const QString &label, const std::function<void(ProgressMeter &)> &work);

} // namespace platform
