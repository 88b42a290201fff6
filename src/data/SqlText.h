// Building SQL texts: the program joins fixed texts with values; text values go
// through sqlQuoted so they are stored exactly as typed and never change the statement.
#pragma once

#include <QString>
#include <QStringList>

namespace data {

// The value between single quotes, every apostrophe doubled: "O'Neil" -> 'O''Neil'.
QString sqlQuoted(const QString &value);

// Refuses a value that holds a NUL character, which would cut the SQL text it is
// joined into: throws DbError naming `what` (the value's label) before anything runs.
void refuseNul(const QString &value, const QString &what);

// The lines of a dataset's SQL text as one statement, each line followed by CR LF.
QString joinSqlLines(const QStringList &lines);

} // namespace data
