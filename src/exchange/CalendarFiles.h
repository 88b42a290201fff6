// Tasks and memos moved between the file and an iCalendar file: an import reads the
// calendar and stores its tasks and memos in one transaction (cancelled or failed:
// nothing stored); an export writes every task and memo into a new file in place of the
// old only once it is complete.
#pragma once

#include "Records.h"

#include "store/CalendarTransfer.h"

#include <QString>

#include <functional>
#include <vector>

class QIODevice;

namespace data {
class Connection;
}

namespace exchange {

struct CalendarImportReport {
    store::CalendarImport::Counts counts;
    std::vector<Problem> problems; // what could not be read, by line
};

// Reads `file` and stores its tasks, and its memos in their memo groups (made where
// missing). Throws what the database throws, and errors::Error of kind Cancelled when
// `cancelled` says so; either way nothing is stored.
CalendarImportReport importCalendar(data::Connection &connection, QIODevice &file,
                                    const std::function<bool()> &cancelled = {});

struct CalendarExportCounts {
    int tasks = 0;
    int memos = 0;
};

// Writes every task and memo into the file at `path`, written at `now`. Throws what the
// database throws, and errors::Error when the file cannot be written.
CalendarExportCounts exportCalendar(data::Connection &connection, const QString &path, const QDateTime &now);

// A record as the tables hold it, and back.
QVariantList storedValuesOf(const Task &task);
QVariantList storedValuesOf(const Memo &memo);
Task taskOf(const QStringList &stored);
Memo memoOf(const QStringList &stored, const QStringList &path);

} // namespace exchange
