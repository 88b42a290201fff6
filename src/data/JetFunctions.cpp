/*
 * Registers the SQL function format() on an engine connection and gives the text that date and
 * time parameters are bound as. format() reads the stored value as a date-time, or else as a bare
 * time. It then walks the lower-cased pattern one run of the same letter at a time.
 */
#include "JetFunctions.h"

#include "DateText.h"
#include "DbError.h"
#include "Statement.h"

#include <QDateTime>
#include <sqlcipher/sqlite3.h>

namespace data {

QString formatStoredValue(const QString &stored, const QString &pattern)
{
    // A date-only text also parses here, as midnight of that date.
    QDateTime moment = parseStoredDateTime(stored);
    if (!moment.isValid()) {
        const QTime time = parseStoredTime(stored);
        if (!time.isValid())
            return stored;
        moment = QDateTime(QDate(1899, 12, 30), time); // a bare time sits on the zero day
    }
    const QString p = pattern.toLower();
    QString out;
    bool afterHour = false; // "mm" right after an hour means minutes
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (qsizetype i = 0; i < p.size();) {
        auto run = [&](QChar c) { qsizetype j = i; while (j < p.size() && p.at(j) == c) ++j; return j - i; };
        const QChar c = p.at(i);
        // A run of y, m, d, h, n or s is consumed whole; any other character counts as one. For
        // example, "yyyy" gives 2026, while "yy" and even "y" give 26.
        const qsizetype len = (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's') ? run(c) : 1;
        if (c == 'y') {
            out += len >= 3 ? QString::number(moment.date().year()) : two(moment.date().year() % 100);
        } else if (c == 'm') {
            // With 09:05 on 12 December, "hh:mm" gives 09:05 but "mm/dd" gives 12/12. The flag
            // survives a ':' but is cleared by any other character except 'h'.
            const int v = afterHour ? moment.time().minute() : moment.date().month();
            out += len >= 2 ? two(v) : QString::number(v);
        } else if (c == 'd') {
            out += len >= 2 ? two(moment.date().day()) : QString::number(moment.date().day());
        } else if (c == 'h') {
            out += len >= 2 ? two(moment.time().hour()) : QString::number(moment.time().hour());
        } else if (c == 'n') {
            out += len >= 2 ? two(moment.time().minute()) : QString::number(moment.time().minute());
        } else if (c == 's') {
            out += len >= 2 ? two(moment.time().second()) : QString::number(moment.time().second());
        } else {
            // The character is taken from the pattern as given, not from the lowered copy, so
            // literal letters keep their case.
            out += pattern.at(i);
        }
        if (c == 'h')
            afterHour = true;
        else if (c != ':')
            afterHour = false;
        i += len;
    }
    return out;
}

static void formatFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A null pattern is not caught here: it reads as empty text, so a valid date gives an empty
    // result.
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto text = [](sqlite3_value *v) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return QString::fromUtf8(bytes ? bytes : "", sqlite3_value_bytes(v));
    };
    const QByteArray result = formatStoredValue(text(argv[0]), text(argv[1])).toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes before `result` is freed at the end of this
    // function.
    sqlite3_result_text(ctx, result.constData(), int(result.size()), SQLITE_TRANSIENT);
}

void registerJetFunctions(sqlite3 *db)
{
    if (sqlite3_create_function_v2(db, "format", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   formatFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(engineFailure(db));
}

QString storedParameterText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return storedDate(value.toDate());
    case QMetaType::QTime:
        return storedTime(value.toTime());
    case QMetaType::QDateTime:
        return storedDateTime(value.toDateTime());
    default:
        break;
    }
    return value.toString();
}

} // namespace data
