/*
 * Turns stored values into the form each column kind compares and lists, and decides what counts
 * as blank for the filter. columnText goes through filterValueText, so the drop-down's items and
 * the filter text share one date and time form.
 */
#include "GridColumn.h"

#include "FilterCriteria.h"

#include <QDateTime>

namespace controls {

QVariant columnValue(ColumnKind kind, const QVariant &value)
{
    // A check column never gives null: an invalid or null value becomes false.
    if (kind == ColumnKind::Check)
        return value.isValid() && !value.isNull() && value.toBool();
    if (!value.isValid() || value.isNull())
        return {};
    const int type = value.typeId();
    switch (kind) {
    case ColumnKind::Date:
        if (type == QMetaType::QDateTime)
            return value.toDateTime().date();
        return value;
    case ColumnKind::Time:
        if (type == QMetaType::QDateTime)
            return value.toDateTime().time();
        return value;
    case ColumnKind::DateTime:
        // A bare date becomes that day at 00:00:00.
        if (type == QMetaType::QDate)
            return QDateTime(value.toDate(), QTime(0, 0));
        return value;
    case ColumnKind::Text:
    case ColumnKind::Memo:
    case ColumnKind::Check:
        break;
    }
    return value;
}

QString columnText(ColumnKind kind, const QVariant &value)
{
    if (kind == ColumnKind::Check)
        return value.toBool() ? QStringLiteral("\u2611") : QStringLiteral("\u2610"); // ☑ ☐
    return filterValueText(value);
}

bool isBlankValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // Past null, only a text can be blank; a 0 or false is not.
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

} // namespace controls
