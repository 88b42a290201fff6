// Where a click on a reminder takes the user: the main window brings the task or memo
// panel to the front holding just that one row. The reminder window knows no module.
#pragma once

#include <QtGlobal>

namespace reminders {

class ReminderTargets {
public:
    virtual ~ReminderTargets() = default;
    Q_DISABLE_COPY_MOVE(ReminderTargets)

    // Each throws what the database throws; the list is best fitted in every case.
    virtual void showTask(qint64 taskId) = 0;
    virtual void showMemo(qint64 memoId) = 0;

protected:
    ReminderTargets() = default;
};

} // namespace reminders
