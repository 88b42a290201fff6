// What the program's SQL texts expect of the engine beyond plain SQL: the function
// format(value, pattern) over stored dates, and dates and times as parameters.
#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;

namespace data {

// Registers format(value, pattern) on the connection; throws DbError on failure.
void registerJetFunctions(sqlite3 *db);

// format(): renders a stored date, time or date-time with a pattern of yyyy, yy, mm
// (the month, or the minute after h/hh), m, dd, d, hh, h, nn, ss; "/" and ":" are
// the program's separators and any other character stands for itself. A value that
// is no date comes back as its text unchanged.
QString formatStoredValue(const QString &stored, const QString &pattern);

// The text a parameter value is bound as: a QDate, QDateTime or QTime in its stored
// form, any other value as its text.
QString storedParameterText(const QVariant &value);

} // namespace data
