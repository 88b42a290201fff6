// The reminder window: a topmost window of its own (yet below the program's modal
// boxes), hidden until a task or memo reminder falls due, that lists every reminder of
// the run and jumps to the item of a clicked row. Its timer asks the due reminders of
// the clock's current second (which seconds those cover is the store's rule).
#pragma once

#include "common/ReminderChecks.h"
#include "store/DueReminders.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace data {
class Connection;
}
namespace platform {
class Clock;
class MessageBoxes;
class TopmostWindow;
}
namespace controls {
class UnboundGrid;
}

namespace reminders {

class ReminderTargets;

// What the window uses; owned by the caller, alive as long as the window.
struct ReminderServices {
    data::Connection &connection; // the main window's one connection
    ReminderTargets &targets;
    platform::Clock &clock;
    platform::MessageBoxes &boxes;
    std::function<bool()> databaseOpen; // false in the main window's no-database state
};

class ReminderWindow : public QWidget, public common::ReminderChecks {
    Q_OBJECT

public:
    static inline const QString kTaskType = QStringLiteral("工作安排");
    static inline const QString kMemoType = QStringLiteral("备忘录");
    static constexpr int kInterval = 900; // ms

    // Created hidden; its timer runs from here on. Seconds before now are never checked.
    explicit ReminderWindow(ReminderServices services);
    ~ReminderWindow() override;

    controls::UnboundGrid *reminderList() const { return reminderList_; }
    QTimer &checkTimer() { return checkTimer_; }
    // A restore pauses the checks; the first check after it catches up the seconds paused.
    bool pause() override
    {
        const bool running = checkTimer_.isActive();
        checkTimer_.stop();
        return running;
    }
    void resume() override { checkTimer_.start(); }

    // The rows listed so far point into a database file that has been replaced: a
    // click on them no longer jumps.
    void databaseReplaced();

    // The handlers, callable as the timer and the grid call them.
    // Lists the reminders fallen due since the last check, and brings the window up
    // when there are any; a failed check is shown once, until a check succeeds.
    void listDueReminders();
    // Shows the task or memo of row `row` in its panel.
    void jumpToReminder(int row);

private:
    void reportFailure(const QString &message);

    ReminderServices services_;
    store::DueReminders dueReminders_;
    platform::TopmostWindow *topmost_; // owned by the window: above every window but the program's boxes
    controls::UnboundGrid *reminderList_ = nullptr;
    QTimer checkTimer_;
    int firstJumpableRow_ = 0;   // rows above it were listed from a replaced file
    QString reportedFailure_;    // the failure last shown, until a check succeeds
    bool reporting_ = false;     // its box is open
};

} // namespace reminders
