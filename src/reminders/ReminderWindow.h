// The reminder window: a topmost window of its own (yet below the program's modal
// boxes), hidden until a task or memo reminder falls due, that lists every reminder of
// the run and jumps to the item of a clicked row. Its timer checks each second of the
// clock once, catching up seconds a busy thread, a failed check or a paused timer left
// behind.
#pragma once

#include "common/ReminderChecks.h"
#include "data/Dataset.h"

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

class TFRM_NTE : public QWidget, public common::ReminderChecks {
    Q_OBJECT

public:
    static inline const QString kTaskType = QStringLiteral("工作安排");
    static inline const QString kMemoType = QStringLiteral("备忘录");
    static constexpr int kInterval = 900; // ms

    // Created hidden; its timer runs from here on. Seconds before now are never checked.
    explicit TFRM_NTE(ReminderServices services);
    ~TFRM_NTE() override;

    controls::UnboundGrid *reminderList() const { return gt_Note_; }
    QTimer &Timer1() { return timer1_; }
    // A restore pauses the checks; the first check after it catches up the seconds paused.
    bool pause() override
    {
        const bool running = timer1_.isActive();
        timer1_.stop();
        return running;
    }
    void resume() override { timer1_.start(); }

    // The rows listed so far point into a database file that has been replaced: a
    // click on them no longer jumps.
    void databaseReplaced();

    // The handlers, callable as the timer and the grid call them.
    void Timer1Timer();
    void gt_NoteCellClick(int row);

private:
    struct Reminder {
        QString type;
        QString title;
        QDateTime moment;
        qint64 id;
    };
    std::vector<Reminder> dueAfter(const QDateTime &after, const QDateTime &upTo);
    void reportFailure(const QString &message);

    ReminderServices services_;
    data::Dataset nteQuy_; // Nte_Quy: read only, reset on every check
    platform::TopmostWindow *topmost_; // owned by the window: above every window but the program's boxes
    controls::UnboundGrid *gt_Note_ = nullptr;
    QTimer timer1_;
    QDateTime lastChecked_;      // the last second whose check succeeded
    int firstJumpableRow_ = 0;   // rows above it were listed from a replaced file
    QString reportedFailure_;    // the failure last shown, until a check succeeds
    bool reporting_ = false;     // its box is open
};

} // namespace reminders
