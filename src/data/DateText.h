// Dates and times as text: the stored forms (ISO 8601, what the engine's own date
// functions read) and the program's patterns "yyyy/MM/dd" and "hh:mm:ss", whose "/"
// and ":" are the program's date and time separators.
#pragma once

#include <QDateTime>
#include <QString>

namespace data {

QString storedDate(const QDate &date);              // 2026-12-12
QString storedTime(const QTime &time);              // 09:05:00
QString storedDateTime(const QDateTime &moment);    // 2026-12-12 09:05:00 (seconds, no fraction)

// Stored text back to a value; an invalid result when the text is not of that form.
// A date-time text also reads as a date, and a date text as a date-time at midnight.
QDate parseStoredDate(const QString &text);
QTime parseStoredTime(const QString &text);
QDateTime parseStoredDateTime(const QString &text);

QString programDate(const QDate &date);             // 2026/12/12
QString programTime(const QTime &time);             // 09:05:00
QString programDateTime(const QDateTime &moment);   // 2026/12/12 09:05:00

// The program's date or date-time text back to a value (also the stored forms and
// one-digit months, days and hours); invalid when it is neither.
QDateTime parseProgramDateTime(const QString &text);

} // namespace data
