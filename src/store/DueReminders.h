// Which task and memo reminders fall due as the clock moves on: each second of the
// clock is checked once, from the second the check starts in. Seconds a busy thread, a
// failed check or a paused timer left behind are caught up in one query; a check in a
// second already checked finds nothing; a clock set back goes on from its new second.
// Reads NOTE_VIEW through a query of its own on a connection it uses (never owns),
// which must outlive it.
#pragma once

#include "data/Dataset.h"

#include <QDateTime>

#include <vector>

namespace store {

struct DueReminder {
    QString type; // NOTE_VIEW's TYP: the task or memo type text
    QString title;
    QDateTime moment;
    qint64 id; // the task's or memo's id
};

class DueReminders {
public:
    // The second of `start` is the first one checked; the seconds before it never are.
    DueReminders(data::Connection &connection, const QDateTime &start);
    DueReminders(const DueReminders &) = delete;
    DueReminders &operator=(const DueReminders &) = delete;

    // The reminders due in the seconds after the last checked one up to the second of
    // `now`, in the order of their moments (the view's order within one second); empty
    // when that second was checked already. Throws what the database throws, and then
    // the seconds stay unchecked: the next call checks them again.
    std::vector<DueReminder> dueUpTo(const QDateTime &now);

private:
    std::vector<DueReminder> dueBetween(const QDateTime &after, const QDateTime &upTo);

    data::Dataset query_;   // read only, reset on every check
    QDateTime lastChecked_; // the last second whose check succeeded
};

} // namespace store
