// One of the programs that edit the same rows at once: it opens the database file as the
// program does and, until its time is up, edits a few rows' text fields at random
// through the datasets the panels use (a list that writes after each post, or a record
// dialog's table saved with its button), each edit a new token. Each outcome goes to the
// shared log as the edit's user would have learnt it.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace reliability {

// A table the programs edit, the rows they edit and the fields, with the captions the
// panels' editors give them (a refusal names the fields by them).
struct EditedTable {
    QString table;
    QString keyField;
    QStringList listSql; // how the panel's list reads the rows
    QString groupField;  // the group the list shows, or empty
    std::vector<std::pair<QString, QString>> fields; // name, caption
};

const std::vector<EditedTable> &editedTables();
// The keys of the rows edited in every table.
const std::vector<qint64> &editedKeys();
// The group the edited rows are in, where the list shows one group.
inline constexpr qint64 kEditedGroup = 2;
// A field's value before any program edits it.
QString initialValue(const QString &table, qint64 key, const QString &field);

// The conflict message the program shows for an edit of these captions.
QString conflictMessage(const QStringList &captions);

struct EditingRun {
    QString folder;     // holds the database file
    QString logPath;    // the shared log, appended to
    int program = 0;    // 0 or 1: part of every token
    int busyTimeoutMs = 0;
    double seconds = 0;
    std::uint64_t seed = 0;
};

// Edits until the time is up; returns the exit code (non-zero when the file could not
// even be opened).
int runEditingProgram(const EditingRun &run);

} // namespace reliability
