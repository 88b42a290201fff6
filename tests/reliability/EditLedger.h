// What two programs editing the same rows say of each edit, and the check of those words
// against the file. Each program appends one line per field it edited: the row, the
// field, the value it showed before, the new value (a token used once) and what became
// of it. The check follows each field's stored edits as one chain from its first value
// to the value in the file; a stored edit off that chain was overwritten without a word.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace reliability {

enum class EditOutcome {
    Stored,    // the program returned without an error
    Refused,   // refused with the conflict message
    Error,     // an error the user was shown; the edit stays pending and is tried again
    Dropped,   // no longer pending after an error that was not the conflict message
    Abandoned, // still failing after the retries: the user closed the list, dropping it
};

struct EditLine {
    int program = 0;
    long edit = 0; // the program's own count of its edits; two fields posted at once share it
    QString table;
    qint64 key = 0;
    QString field;
    QString before; // the value the program showed before the edit
    QString token;  // the new value
    EditOutcome outcome = EditOutcome::Stored;
    QString message; // what the user was told, for every outcome but Stored
};

// One line of the log, newline included; tabs and newlines in the texts become spaces.
QByteArray ledgerLine(const EditLine &line);
// Every well-formed line of `log`.
std::vector<EditLine> parseLedger(const QByteArray &log);

// A field of one row, as named in the log.
struct FieldOfRow {
    QString table;
    qint64 key = 0;
    QString field;
    bool operator==(const FieldOfRow &other) const = default;
};
size_t qHash(const FieldOfRow &f, size_t seed = 0);

struct LedgerVerdict {
    long edits = 0;          // edits posted (two fields posted at once are one)
    QHash<int, long> editsByProgram;
    long stored = 0;
    long refused = 0;
    long errorsShown = 0;    // errors shown on the way (busy ones among them)
    long busyShown = 0;
    QHash<QString, long> otherErrors; // the errors shown that were not busy ones, by message
    long abandoned = 0;      // given up after errors (the user was told each time)
    long overwrittenSilently = 0; // stored edits the file lost without a word, refusals that were stored
    long droppedWithoutConflictMessage = 0;
    long rowsLost = 0;
    QStringList problems;    // one sentence per failure, for the log
};

// Checks the log against the file: `initial` holds every field's first value, `final`
// the values the file holds at the end (a row missing from the file has no entries).
LedgerVerdict checkLedger(const std::vector<EditLine> &lines, const QHash<FieldOfRow, QString> &initial,
                          const QHash<FieldOfRow, QString> &final);

// How the program words a busy file, within the message it shows.
QString busyWording();

} // namespace reliability
