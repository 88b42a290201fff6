/*
 * Converts one field's cells between their stored form and the program's values, choosing by the
 * field's kind. typed and text read a cell of a packed row for code and for display, integer reads
 * it as a whole number, and stored turns a value the program sets into what the write statements
 * bind. A date or time that does not parse is passed on as its stored text rather than dropped.
 */
#include "ValueConversion.h"

#include "DateText.h"
#include "DbError.h"
#include "JetFunctions.h"

#include <QDateTime>

namespace data {

QVariant ValueConversion::typed(PackedRow data, int column) const
{
    const StoredType type = data.type(column);
    // A null cell is an invalid variant for every kind, before the kind is looked at.
    if (type == StoredType::Null)
        return {};
    switch (field_.kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        return data.text(column);
    case FieldKind::Boolean:
        // Yes/no stored as a number is true for any nonzero value, 2 or 0.5 alike; stored as text
        // or a blob it falls through to the value as stored.
        if (type == StoredType::Integer)
            return data.integer(column) != 0;
        if (type == StoredType::Real)
            return data.real(column) != 0;
        break;
    case FieldKind::Date: {
        const QString text = data.text(column);
        const QDate d = parseStoredDate(text);
        // A date text that does not parse comes back as that text, so nothing the file holds is
        // lost.
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case FieldKind::DateTime: {
        const QString text = data.text(column);
        const QDateTime m = parseStoredDateTime(text);
        return m.isValid() ? QVariant(m) : QVariant(text);
    }
    case FieldKind::Time: {
        const QString text = data.text(column);
        const QTime t = parseStoredTime(text);
        return t.isValid() ? QVariant(t) : QVariant(text);
    }
    default:
        break;
    }
    return data.stored(column); // numbers and untyped values as stored
}

QString ValueConversion::text(PackedRow data, int column) const
{
    const StoredCell cell = data.cell(column);
    // Dates and yes/no are read from the cell itself, not through a variant: a grid
    // asks this of every cell it draws or sorts.
    switch (field_.kind) {
    case FieldKind::Date: case FieldKind::DateTime: case FieldKind::Time: {
        if (cell.type == StoredType::Null)
            return {};
        const QString stored = data.text(column);
        if (field_.kind == FieldKind::Date) {
            const QDate d = parseStoredDate(stored);
            return d.isValid() ? programDate(d) : stored;
        }
        if (field_.kind == FieldKind::DateTime) {
            const QDateTime m = parseStoredDateTime(stored);
            return m.isValid() ? programDateTime(m) : stored;
        }
        const QTime t = parseStoredTime(stored);
        return t.isValid() ? programTime(t) : stored;
    }
    case FieldKind::Boolean:
        // A stored yes/no shows as "True" for any nonzero number; a text in a yes/no column is
        // shown as stored.
        if (cell.type == StoredType::Integer || cell.type == StoredType::Real)
            return (cell.type == StoredType::Integer ? cell.integer != 0 : cell.real != 0) ? QStringLiteral("True")
                                                                                            : QStringLiteral("False");
        break;
    default:
        break;
    }
    return data.text(column); // texts and numbers read as stored
}

qint64 ValueConversion::integer(PackedRow data, int column) const
{
    switch (data.type(column)) {
    case StoredType::Null: return 0;
    case StoredType::Integer: return data.integer(column);
    // Reals are rounded: 2.4 gives 2, 2.6 gives 3.
    case StoredType::Real: return qRound64(data.real(column));
    default: break;
    }
    bool ok = false;
    // Text is trimmed first, so " 42 " gives 42, while "4.2" or "abc" throws, naming the field and
    // the text.
    const qint64 v = data.text(column).trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("字段“%1”的值“%2”不是有效的整数。").arg(field_.name, data.text(column)));
    return v;
}

QVariant ValueConversion::stored(const QVariant &value) const
{
    const Field &f = field_;
    if (!value.isValid() || value.isNull())
        return f.kind == FieldKind::Boolean ? QVariant(qlonglong(0)) : QVariant(); // yes/no is never null
    // Only a string is trimmed and checked for emptiness; an empty or blank string in a number,
    // date or time field stores null.
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    // refuse is declared to return QVariant so that it fits the conditional expressions below, but
    // it always throws, naming the value, the kind expected and the field.
    auto refuse = [&](const QString &what) -> QVariant {
        throw DbError(QStringLiteral("“%1”不是有效的%2（字段“%3”）。").arg(value.toString(), what, f.name), ErrorKind::Refused);
    };
    switch (f.kind) {
    case FieldKind::Integer: {
        if (isText && text.isEmpty())
            return {};
        bool ok = false;
        // A string is parsed after trimming, so " 12 " stores 12; other variants convert as
        // QVariant does, and a failure is refused.
        const qlonglong v = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        return ok ? QVariant(v) : refuse(QStringLiteral("整数"));
    }
    case FieldKind::Real: {
        if (isText && text.isEmpty())
            return {};
        bool ok = false;
        // The real is read from the value as given, not from the trimmed text.
        const double v = value.toDouble(&ok);
        return ok ? QVariant(v) : refuse(QStringLiteral("数字"));
    }
    case FieldKind::Boolean:
        // A string converts as QVariant::toBool does: empty, "0" and "false" give 0, any other
        // text gives 1.
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    case FieldKind::Date:
    case FieldKind::DateTime: {
        QDateTime moment;
        if (value.typeId() == QMetaType::QDate)
            moment = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            moment = value.toDateTime();
        else if (isText && text.isEmpty())
            return {};
        else
            moment = parseProgramDateTime(value.toString());
        if (!moment.isValid())
            return refuse(QStringLiteral("日期"));
        return f.kind == FieldKind::Date ? storedDate(moment.date()) : storedDateTime(moment);
    }
    case FieldKind::Time: {
        QTime time;
        if (value.typeId() == QMetaType::QTime)
            time = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            time = value.toDateTime().time();
        else if (isText && text.isEmpty())
            return {};
        else
            time = parseStoredTime(value.toString());
        return time.isValid() ? QVariant(storedTime(time)) : refuse(QStringLiteral("时间"));
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        // Texts are stored untrimmed, exactly as given.
        return value.toString();
    default:
        // Other kinds store numbers and texts unchanged; dates, times and booleans get their
        // stored text form.
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime
            || value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::Bool)
            return storedParameterText(value);
        return value;
    }
}

} // namespace data
