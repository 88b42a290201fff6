/*
 * Builds the insert, update, delete and reread statements for one base table from the dataset's
 * fields, and binds their parameters in the column order the statements list. Choosing columns
 * drops the key and every field with no origin column; table and column names are double-quoted.
 */
#include "WriteStatements.h"

#include "Statement.h"

#include <QStringList>

namespace data {

static QString quotedName(const QString &name)
{
    // Embedded double quotes are doubled: my"col becomes "my""col".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

WriteStatements::WriteStatements(std::vector<Field> fields, int keyColumn)
    : fields_(std::move(fields)), keyColumn_(keyColumn),
      table_(quotedName(fields_.at(size_t(keyColumn)).originTable)),
      key_(quotedName(fields_.at(size_t(keyColumn)).originColumn))
{
}

std::vector<int> WriteStatements::writtenColumns(uint64_t changed) const
{
    std::vector<int> columns;
    for (int c = 0; c < int(fields_.size()); ++c)
        if (c != keyColumn_ && !fields_[size_t(c)].originColumn.isEmpty() && (changed & columnBit(c)))
            columns.push_back(c);
    return columns;
}

QStringList WriteStatements::namesOf(const std::vector<int> &columns) const
{
    QStringList names;
    for (int c : columns)
        names << quotedName(fields_[size_t(c)].originColumn);
    return names;
}

WriteStatements::Write WriteStatements::insert(uint64_t changed) const
{
    Write write{Kind::Insert, {}, writtenColumns(changed)};
    const QStringList names = namesOf(write.columns);
    // With no column set the row takes every default; otherwise columns a and b give INSERT INTO
    // "t" ("a","b") VALUES (?,?).
    write.sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(table_, names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
    return write;
}

WriteStatements::Write WriteStatements::update(uint64_t changed) const
{
    Write write{Kind::Update, {}, writtenColumns(changed)};
    const QStringList names = namesOf(write.columns);
    if (!names.isEmpty())
        write.sql = QStringLiteral("UPDATE %1 SET %2=? WHERE %3=? AND %4 IS ?")
                        .arg(table_, names.join(QStringLiteral("=?,")), key_, names.join(QStringLiteral(" IS ? AND ")));
    return write;
}

WriteStatements::Write WriteStatements::remove() const
{
    return Write{Kind::Delete, QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table_, key_), {}};
}

void WriteStatements::bind(Statement &statement, const Write &write, PackedRow values, PackedRow asRead) const
{
    int at = 1;
    // Parameters are numbered from 1 in the order the SQL lists them: written values, then the
    // key, then the values as read.
    for (int c : write.columns)
        statement.bind(at++, values.stored(c));
    if (write.kind != Kind::Insert)
        statement.bind(at++, values.stored(keyColumn_));
    if (write.kind == Kind::Update)
        for (int c : write.columns)
            statement.bind(at++, asRead.stored(c));
}

QString WriteStatements::existsSql() const
{
    return QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(table_, key_);
}

WriteStatements::Write WriteStatements::reread() const
{
    Write read{Kind::Reread, {}, {}};
    // Every base column is read back, the key included, so the row can be refreshed from what the
    // file now holds.
    for (int c = 0; c < int(fields_.size()); ++c)
        if (!fields_[size_t(c)].originColumn.isEmpty())
            read.columns.push_back(c);
    read.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3=?").arg(namesOf(read.columns).join(QLatin1Char(',')), table_, key_);
    return read;
}

} // namespace data
