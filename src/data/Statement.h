// A prepared statement on a connection's handle: binds named parameters, steps, and
// finalises itself. Every engine result code is checked; a failure raises DbError
// with the engine's message, explained where the code says what it means for the user.
#pragma once

#include "DbError.h"

#include <QMap>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace data {

using Params = QMap<QString, QVariant>; // parameter name without its ':' -> value

class Statement {
public:
    // Prepares exactly one statement; trailing text other than white space or a
    // final ';' is refused, so a joined value can never add a second statement.
    Statement(sqlite3 *db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const QVariant &value);     // 1-based; text exactly as given
    // Every :NAME of the text must be given, each bound as bind() binds it: a text as
    // that very text (also one that looks like a date), a date or time in stored form.
    void bindNamed(const Params &params);
    bool step();                                     // true while a row is there
    void reset();
    sqlite3_stmt *handle() const { return stmt_; }
    int columnCount() const;
    // The current row's column as text (UTF-8 read as such); null for a null.
    QString text(int column) const;

private:
    [[noreturn]] void fail(int rc) const;
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// What the engine's result `code` (primary or extended) means for the user, in Chinese;
// empty for a code whose engine text speaks of the statement itself (a syntax error, a
// constraint, a message of the program's own functions) rather than of the file, the
// disk or the machine.
QString engineCodeMeaning(int code);

// The kind of failure the engine's result `code` (primary or extended) is.
ErrorKind engineErrorKind(int code);

// The failure the engine reported with result `code` and its own text `engineText`:
// its kind, the code, the text, and as the reason engineCodeMessage()'s words.
ErrorContext engineFailure(int code, const QString &engineText);

// The failure of result `code` with the engine's own text for the code.
ErrorContext engineFailure(int code);

// The failure of the handle's last error, as engineFailure() words it.
ErrorContext engineFailure(sqlite3 *db);

// The engine's words for result `code`: what it means for the user where it says
// something, then the engine's own text in parentheses.
QString engineCodeMessage(int code);

// The engine's message for the handle's last error, worded as engineCodeMessage() does.
QString engineMessage(sqlite3 *db);

} // namespace data
