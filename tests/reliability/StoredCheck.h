// The check of a file against what a scripted run was told is stored: every row
// reported stored is there with its last value, and every delete is whole (a contact
// with all of its logs, a group with all of its contacts).
#pragma once

#include "SideLog.h"

#include <QString>
#include <QStringList>

namespace reliability {

struct StoredVerdict {
    long rowsLost = 0;  // rows reported stored that are missing, or hold an older value
    long halfDone = 0;  // deletes that left a part of what they took
    long undone = 0;    // deletes reported done whose rows are all back
    QStringList findings;

    bool sound() const { return rowsLost + halfDone + undone == 0; }
    long weight() const { return rowsLost + halfDone + undone; }
};

// The rows of the database in `folder`, read once (it is opened as the program opens it).
class StoredRows {
public:
    explicit StoredRows(const QString &folder); // throws data::DbError when it does not open
    StoredVerdict verdict(const StoredState &expected) const;

private:
    QMap<QString, QPair<qint64, QString>> contacts_; // name -> (code, memo)
    QMap<QString, QMap<QString, qint64>> logs_;      // table -> token -> contact code
    QSet<qint64> groups_;
    QMap<QString, qint64> tasks_;       // token -> id
    QMap<QString, qint64> attachments_; // token -> task id
    QSet<QString> memos_;
};

// What the check decides after a run ended: the verdict on the file, and whether the
// step that was running (if any) is in it.
struct CheckOutcome {
    QString fileProblem; // from fileProblem(): integrity, schema, journal, next start
    StoredVerdict verdict;
    bool pendingDone = false;
    long rowsExpected = 0;
};
CheckOutcome checkAgainstSideLog(const QString &folder, const SideLogReplay &replay);

} // namespace reliability
