#include "DateText.h"

#include <QRegularExpression>

namespace data {

QString storedDate(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }
QString storedTime(const QTime &time) { return time.toString(QStringLiteral("HH:mm:ss")); }
QString storedDateTime(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString programDate(const QDate &date) { return date.toString(QStringLiteral("yyyy/MM/dd")); }
QString programTime(const QTime &time) { return time.toString(QStringLiteral("HH:mm:ss")); }
QString programDateTime(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

namespace {

// A date with its time of day as written, not yet a moment: turning it into one asks
// the system for the local time zone, which a grid reading thousands of dates cannot
// afford when it only wants the date.
struct DateAndTime {
    QDate date;
    QTime time;
    bool isValid() const { return date.isValid() && time.isValid(); }
};

// year sep month sep day, then optionally hour:minute[:second]; sep is "-" or "/".
DateAndTime parseDateAndTime(const QString &text, QChar dateSep)
{
    static const QRegularExpression dash(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*$)"));
    static const QRegularExpression slash(QStringLiteral(
        R"(^\s*(\d{4})/(\d{1,2})/(\d{1,2})(?: +(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch m = (dateSep == QLatin1Char('-') ? dash : slash).match(text);
    if (!m.hasMatch())
        return {};
    const DateAndTime parsed{QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                             m.capturedLength(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                                                 : QTime(0, 0)};
    return parsed.isValid() ? parsed : DateAndTime{};
}

QDateTime momentOf(const DateAndTime &parsed)
{
    return parsed.isValid() ? QDateTime(parsed.date, parsed.time) : QDateTime();
}

} // namespace

QDateTime parseStoredDateTime(const QString &text)
{
    return momentOf(parseDateAndTime(text, QLatin1Char('-')));
}

QDate parseStoredDate(const QString &text)
{
    return parseDateAndTime(text, QLatin1Char('-')).date;
}

QTime parseStoredTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch())
        return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return parseDateAndTime(text, QLatin1Char('-')).time; // a full date-time also gives its time
}

QDateTime parseProgramDateTime(const QString &text)
{
    const QDateTime moment = momentOf(parseDateAndTime(text, QLatin1Char('/')));
    return moment.isValid() ? moment : parseStoredDateTime(text);
}

} // namespace data
