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

// year sep month sep day, then optionally hour:minute[:second]; sep is "-" or "/".
static QDateTime parseDateTimeWith(const QString &text, QChar dateSep)
{
    static const QRegularExpression dash(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?\s*$)"));
    static const QRegularExpression slash(QStringLiteral(
        R"(^\s*(\d{4})/(\d{1,2})/(\d{1,2})(?: +(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const QRegularExpressionMatch m = (dateSep == QLatin1Char('-') ? dash : slash).match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time = m.capturedLength(4)
        ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
        : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QDateTime parseStoredDateTime(const QString &text)
{
    return parseDateTimeWith(text, QLatin1Char('-'));
}

QDate parseStoredDate(const QString &text)
{
    return parseStoredDateTime(text).date();
}

QTime parseStoredTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch())
        return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QDateTime moment = parseStoredDateTime(text); // a full date-time also gives its time
    return moment.isValid() ? moment.time() : QTime();
}

QDateTime parseProgramDateTime(const QString &text)
{
    const QDateTime moment = parseDateTimeWith(text, QLatin1Char('/'));
    return moment.isValid() ? moment : parseStoredDateTime(text);
}

} // namespace data
