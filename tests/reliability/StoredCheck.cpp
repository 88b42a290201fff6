/*
 * Checks a database file against the state replayed from the side log. StoredRows opens the file
 * through the program's own connection and reads, once, the contacts, the three log tables,
 * groups, tasks, attachments and memos into maps keyed by the tokens the script wrote. verdict
 * compares those maps with a StoredState, counting rows lost and deletes left half done or undone.
 * When a step was running at the end, checkAgainstSideLog judges the file both without that step
 * and with it, and keeps the reading that fits.
 */
#include "StoredCheck.h"

#include "FileCheck.h"

#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/DbError.h"

namespace reliability {

namespace {

// Runs `sql` and hands each row to `take`.
void readRows(data::Connection &connection, const QString &sql, const std::function<void(data::Dataset &)> &take)
{
    data::Dataset read(connection, data::WriteMode::Batch);
    read.addSql(sql);
    read.open();
    // Rows are visited from the first until eof, and take reads the current row's columns by
    // position.
    for (read.first(); !read.eof(); read.next())
        take(read);
}

} // namespace

StoredRows::StoredRows(const QString &folder)
{
    data::Connection connection;
    connection.open(data::buildConnectionString(folder));
    // Contacts are keyed by name, the token the script typed, and hold their code and memo; if two
    // rows share a name, the one read last is kept.
    readRows(connection, QStringLiteral("SELECT CUSHF_CDE, CUSHF_NAM, CUSHF_MEMO FROM CUSHF"), [&](data::Dataset &r) {
        contacts_.insert(r.asString(1), {r.asInteger(0), r.asString(2)});
    });
    // Each log table is keyed by the column the script filled (the note, or the file name for
    // CUSFLE) and maps it to the row's contact code.
    for (const auto &[table, column] : {std::pair{"CUSCAL", "CUSCAL_NOTE"}, std::pair{"CUSVST", "CUSVST_NOTE"},
                                        std::pair{"CUSFLE", "CUSFLE_FILE_NAM"}}) {
        auto &rows = logs_[QLatin1String(table)];
        readRows(connection, QStringLiteral("SELECT %1_CDE, %2 FROM %1").arg(QLatin1String(table), QLatin1String(column)),
                 [&](data::Dataset &r) { rows.insert(r.asString(1), r.asInteger(0)); });
    }
    readRows(connection, QStringLiteral("SELECT CUSGUP_ID FROM CUSGUP"),
             [&](data::Dataset &r) { groups_.insert(r.asInteger(0)); });
    // Tasks map their item token to their id, and attachments map their file name to their task
    // code, so verdict can compare the two.
    readRows(connection, QStringLiteral("SELECT WRKHF_ID, WRKHF_ITEM FROM WRKHF"),
             [&](data::Dataset &r) { tasks_.insert(r.asString(1), r.asInteger(0)); });
    readRows(connection, QStringLiteral("SELECT WRKFLE_CDE, WRKFLE_FILE_NAM FROM WRKFLE"),
             [&](data::Dataset &r) { attachments_.insert(r.asString(1), r.asInteger(0)); });
    readRows(connection, QStringLiteral("SELECT NTE_TITLE FROM NTE"), [&](data::Dataset &r) { memos_.insert(r.asString(0)); });
}

StoredVerdict StoredRows::verdict(const StoredState &expected) const
{
    StoredVerdict v;
    auto lost = [&](const QString &what) {
        ++v.rowsLost;
        v.findings << QStringLiteral("lost: ") + what;
    };
    // A contact whose memo differs from the last one stored counts as lost, because it holds an
    // older value.
    for (auto it = expected.contacts.begin(); it != expected.contacts.end(); ++it) {
        if (!contacts_.contains(it.key()))
            lost(QStringLiteral("contact ") + it.key());
        else if (contacts_.value(it.key()).second != it->memo)
            lost(QStringLiteral("contact %1 memo %2 (the file holds %3)")
                     .arg(it.key(), it->memo, contacts_.value(it.key()).second));
    }
    for (auto it = expected.logs.begin(); it != expected.logs.end(); ++it) {
        const auto &rows = logs_.value(it->table);
        // The owner is compared only when the expected contact is in the file; a missing contact
        // is already reported above.
        if (!rows.contains(it.key()))
            lost(it->table + QLatin1Char(' ') + it.key());
        else if (contacts_.contains(it->contact) && rows.value(it.key()) != contacts_.value(it->contact).first)
            lost(it->table + QLatin1Char(' ') + it.key() + QStringLiteral(" belongs to another contact"));
    }
    for (qint64 group : expected.groups) {
        if (!groups_.contains(group))
            lost(QStringLiteral("group ") + QString::number(group));
    }
    for (const QString &task : expected.tasks) {
        if (!tasks_.contains(task))
            lost(QStringLiteral("task ") + task);
    }
    for (auto it = expected.attachments.begin(); it != expected.attachments.end(); ++it) {
        // As with logs, the task is compared only when the expected task is in the file.
        if (!attachments_.contains(it.key()))
            lost(QStringLiteral("attachment ") + it.key());
        else if (tasks_.contains(it.value()) && attachments_.value(it.key()) != tasks_.value(it.value()))
            lost(QStringLiteral("attachment %1 belongs to another task").arg(it.key()));
    }
    for (const QString &memo : expected.memos) {
        if (!memos_.contains(memo))
            lost(QStringLiteral("memo ") + memo);
    }
    // A delete is whole when nothing it took is left; all of it back is a delete undone.
    auto judgeDelete = [&](const QString &what, int left, int taken) {
        // For a contact deleted with two logs, taken is 3. Nothing left passes, all 3 left is
        // undone, and 1 or 2 left is half done, e.g. "2 of 3 rows left".
        if (left == 0)
            return;
        if (left == taken) {
            ++v.undone;
            v.findings << QStringLiteral("undone: ") + what;
        } else {
            ++v.halfDone;
            v.findings << QStringLiteral("half done: %1 (%2 of %3 rows left)").arg(what).arg(left).arg(taken);
        }
    };
    for (auto it = expected.deletedContacts.begin(); it != expected.deletedContacts.end(); ++it) {
        int left = contacts_.contains(it.key()) ? 1 : 0;
        for (const QString &log : it.value()) {
            // A log token is looked for in all three tables, so it counts as left if it is in any
            // of them.
            for (const auto &rows : logs_)
                left += rows.contains(log) ? 1 : 0;
        }
        judgeDelete(QStringLiteral("delete of contact ") + it.key(), left, 1 + int(it->size()));
    }
    for (auto it = expected.deletedGroups.begin(); it != expected.deletedGroups.end(); ++it) {
        // A group delete counts the group row and its member contacts, not those contacts' logs.
        int left = groups_.contains(it.key()) ? 1 : 0;
        for (const QString &contact : it.value())
            left += contacts_.contains(contact) ? 1 : 0;
        judgeDelete(QStringLiteral("delete of group ") + QString::number(it.key()), left, 1 + int(it->size()));
    }
    return v;
}

CheckOutcome checkAgainstSideLog(const QString &folder, const SideLogReplay &replay)
{
    CheckOutcome outcome;
    // A file with a problem of its own gets no row verdict.
    outcome.fileProblem = fileProblem(folder);
    if (!outcome.fileProblem.isEmpty())
        return outcome;
    // Set before opening, so it is reported even when the open fails.
    outcome.rowsExpected = replay.state.rowCount();
    std::optional<StoredRows> rows;
    try {
        rows.emplace(folder);
    } catch (const data::DbError &e) {
        outcome.fileProblem = QStringLiteral("the file does not open for the check: ") + e.message();
        return outcome;
    }
    // The verdict when the running step is taken as not done.
    const StoredVerdict before = rows->verdict(replay.state);
    // The step that was running may be in the file or not, but whole either way. A
    // backup not confirmed is never restored from, so it counts as not made.
    if (!replay.pending || replay.pending->words.value(0) == QLatin1String("B")) {
        outcome.verdict = before;
        return outcome;
    }
    // Copies, so applying the pending step leaves the replay untouched.
    StoredState after = replay.state;
    QMap<QString, StoredState> backups = replay.backups;
    after.apply(replay.pending->words, backups);
    const StoredVerdict done = rows->verdict(after);
    // A pending D whose contact and logs are gone makes before lose those rows while done is
    // sound, so the step counts as done. If before weighs 3 and done weighs 1, done is kept as
    // well. A pending C whose row is absent leaves before sound, so the step counts as not done.
    outcome.pendingDone = done.sound() || (!before.sound() && done.weight() < before.weight());
    outcome.verdict = outcome.pendingDone ? done : before;
    return outcome;
}

} // namespace reliability
