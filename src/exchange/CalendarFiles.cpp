/*
 * Converts tasks and memos between the records the iCalendar reader and writer use and the value
 * lists the store keeps, and runs whole imports and exports over them. An import reads the entire
 * calendar first, then hands each task and then each memo, with its group path, to
 * store::CalendarImport and commits once. A cancelled read throws before the import object exists.
 * An export gathers every stored task and memo into memory, renders them to bytes, and writes
 * those through QSaveFile, so the target is replaced only at commit.
 */
#include "CalendarFiles.h"

#include "ICalendar.h"
#include "ReadingRules.h"

#include "data/DateText.h"
#include "errors/Error.h"

#include <QSaveFile>

namespace exchange {

namespace {

// Empty text becomes a null value, so the column gets NULL rather than an empty string.
QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// An invalid date, as a record without one has, is stored as NULL.
QVariant dateOrNull(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

QVariant momentOrNull(const QDateTime &moment)
{
    return moment.isValid() ? QVariant(moment) : QVariant();
}

} // namespace

QVariantList storedValuesOf(const Task &task)
{
    // This order is the column order taskOf reads back by index: subject, completed, start, end,
    // importance, duration, notes, reminder flag, reminder moment; flags go as 1 or 0.
    return {textOrNull(task.subject), task.completed ? 1 : 0, dateOrNull(task.start), dateOrNull(task.end),
            textOrNull(task.importance), textOrNull(task.duration), textOrNull(task.notes), task.reminderOn ? 1 : 0,
            momentOrNull(task.reminder)};
}

QVariantList storedValuesOf(const Memo &memo)
{
    return {textOrNull(memo.title), textOrNull(memo.text), memo.reminderOn ? 1 : 0, momentOrNull(memo.reminder),
            dateOrNull(memo.entered)};
}

// QStringList::value gives an empty string for a missing index, so a short list leaves the
// remaining fields empty and the flags off.
Task taskOf(const QStringList &stored)
{
    Task task;
    task.subject = stored.value(0);
    // Any nonzero number sets the flag; empty or non-numeric text converts to 0 and leaves it
    // false.
    task.completed = stored.value(1).toInt() != 0;
    task.start = data::parseStoredDate(stored.value(2));
    task.end = data::parseStoredDate(stored.value(3));
    task.importance = stored.value(4);
    task.duration = stored.value(5);
    task.notes = stored.value(6);
    task.reminderOn = stored.value(7).toInt() != 0;
    task.reminder = data::parseStoredDateTime(stored.value(8));
    return task;
}

Memo memoOf(const QStringList &stored, const QStringList &path)
{
    Memo memo;
    memo.title = stored.value(0);
    memo.text = stored.value(1);
    memo.reminderOn = stored.value(2).toInt() != 0;
    memo.reminder = data::parseStoredDateTime(stored.value(3));
    memo.entered = data::parseStoredDate(stored.value(4));
    memo.group = path;
    return memo;
}

CalendarImportReport importCalendar(data::Connection &connection, QIODevice &file, const std::function<bool()> &cancelled)
{
    CalendarRead read = readICalendar(file, cancelled);
    // Thrown before the import object is made, so the database is never touched.
    if (read.cancelled)
        throwCancelled();
    store::CalendarImport import(connection);
    for (const Task &task : read.tasks)
        import.addTask(storedValuesOf(task));
    for (const Memo &memo : read.memos)
        import.addMemo(storedValuesOf(memo), memo.group);
    import.commit();
    return {import.counts(), std::move(read.problems)};
}

CalendarExportCounts exportCalendar(data::Connection &connection, const QString &path, const QDateTime &now)
{
    std::vector<Task> tasks;
    std::vector<Memo> memos;
    // Every record is read into memory before the file is opened, so a database error throws
    // before any byte is written.
    store::forEachTask(connection, [&](const QStringList &values) { tasks.push_back(taskOf(values)); });
    store::forEachMemo(connection, [&](const QStringList &values, const QStringList &group) {
        memos.push_back(memoOf(values, group));
    });
    QSaveFile out(path);
    const QByteArray bytes = writeICalendar(tasks, memos, now);
    // Any failed step throws with QSaveFile's own error text; without a commit QSaveFile discards
    // its temporary file and the old file at path stays as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw errors::Error(errors::ErrorContext{errors::ErrorKind::Other, errors::Operation::WriteFile, path, {}, 0, {},
                                                 out.errorString(), {}});
    // The counts are of records gathered from the store, all of which went into the written bytes.
    return {int(tasks.size()), int(memos.size())};
}

} // namespace exchange
