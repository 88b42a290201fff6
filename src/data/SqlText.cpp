/*
 * Helpers that build SQL text: quoting a text value, refusing a value that holds NUL, and joining
 * a dataset's lines into one statement.
 */
#include "SqlText.h"

#include "DbError.h"

namespace data {

QString sqlQuoted(const QString &value)
{
    QString quoted = value;
    // Doubling is all the quoting needs, since inside single quotes SQL reads '' as one
    // apostrophe.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void refuseNul(const QString &value, const QString &what)
{
    if (value.contains(QChar(0)))
        throw DbError(QStringLiteral("%1中含有空字符（NUL），不能使用。请删除这个字符后再试。").arg(what), ErrorKind::Refused);
}

QString joinSqlLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace data
