/*
 * Runs every one-off read or statement on one batch dataset, closing it and refilling its text
 * first; newGroupId reads a table's highest id through that same dataset.
 */
#include "ScratchQuery.h"

namespace data {

ScratchQuery::ScratchQuery(Connection &connection) : query_(connection, WriteMode::Batch, QStringLiteral("Temp_Quy")) {}

Dataset &ScratchQuery::read(const QString &sql)
{
    query_.close();
    query_.clearSql();
    query_.addSql(sql);
    query_.open();
    return query_;
}

void ScratchQuery::execute(const QString &sql)
{
    query_.close();
    query_.clearSql();
    query_.addSql(sql);
    query_.execSql();
}

qint64 ScratchQuery::newGroupId(const QString &table)
{
    const QString id = table + QStringLiteral("_ID");
    // The column is aliased to its own name so that asInteger can find it by that name.
    return read(QStringLiteral("SELECT MAX(%1) AS %1 FROM %2").arg(id, table)).asInteger(id);
}

} // namespace data
