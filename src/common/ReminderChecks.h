// The reminder checks as a restore sees them: no check may read the database file while
// it is replaced, so the restore pauses them and resumes them after, however it ends.
#pragma once

#include <QtGlobal>

namespace common {

class ReminderChecks {
public:
    virtual ~ReminderChecks() = default;
    Q_DISABLE_COPY_MOVE(ReminderChecks)

    // Stops the checks; returns whether they were running (only then does the restore
    // resume them).
    virtual bool pause() = 0;
    // Starts the checks again.
    virtual void resume() = 0;

protected:
    ReminderChecks() = default;
};

} // namespace common
