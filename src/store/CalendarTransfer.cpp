/*
 * Moves tasks and memos between the file and import or export code, using one shared list of
 * columns per table and the same column order in both directions. An import opens its transaction
 * first, prepares its two insert statements on first use and reuses them. It resolves each memo's
 * group from a path of names before the row is written. Export walks each table in key order and
 * passes every row to a callback as texts, with memos also getting their group path rebuilt from a
 * group table read once.
 */
#include "CalendarTransfer.h"

#include "GroupPaths.h"

#include "data/Connection.h"
#include "data/Statement.h"

#include <QSet>

#include <sqlite3.h>

namespace store {

// The same list names the columns in addTask's insert and forEachTask's select, so a value's place
// in the list is its column in both.
const QStringList kTransferredTaskColumns = {
    QStringLiteral("WRKHF_ITEM"), QStringLiteral("WRKHF_CMP"),  QStringLiteral("WRKHF_STA_DTE"),
    QStringLiteral("WRKHF_END_DTE"), QStringLiteral("WRKHF_IMP"), QStringLiteral("WRKHF_TIME"),
    QStringLiteral("WRKHF_MEMO"), QStringLiteral("WRKHF_NOTE"), QStringLiteral("WRKHF_NOTE_DTE")};

const QStringList kTransferredMemoColumns = {QStringLiteral("NTE_TITLE"), QStringLiteral("NTE_MEMO"),
                                             QStringLiteral("NTE_NOT"), QStringLiteral("NTE_NOT_DTE"),
                                             QStringLiteral("NTE_INP_DTE")};

namespace {

// Builds a statement with one "?" for each column. For example, table T with columns A and B gives
// "INSERT INTO T (A, B) VALUES (?, ?)".
std::unique_ptr<data::Statement> insertInto(data::Connection &connection, const QString &table, QStringList columns)
{
    const QStringList marks(columns.size(), QStringLiteral("?"));
    return std::make_unique<data::Statement>(connection.handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                      .arg(table, columns.join(QStringLiteral(", ")),
                                                                           marks.join(QStringLiteral(", "))));
}

} // namespace

// The transaction is declared before groups_, so it has begun before the group lookup is built.
CalendarImport::CalendarImport(data::Connection &connection)
    : connection_(connection), transaction_(connection), groups_(connection, QStringLiteral("NTEGUP"), 1)
{
}

CalendarImport::~CalendarImport() = default;

void CalendarImport::addTask(const QVariantList &values)
{
    // The statement is prepared once, on the first task, and reused for the rest of the import.
    if (!insertTask_)
        insertTask_ = insertInto(connection_, QStringLiteral("WRKHF"), kTransferredTaskColumns);
    insertTask_->reset();
    // Parameters count from 1. A list shorter than the columns yields default QVariants for the
    // missing ones.
    for (int column = 0; column < kTransferredTaskColumns.size(); ++column)
        insertTask_->bind(column + 1, values.value(column));
    insertTask_->step();
    // Counted only after step returns, so a row whose write throws is not counted.
    ++counts_.tasks;
}

void CalendarImport::addMemo(const QVariantList &values, const QStringList &path)
{
    // The group is resolved before the insert, because the memo row needs the group's key as its
    // first parameter.
    const qint64 group = groups_.groupOf(path);
    if (!insertMemo_)
        insertMemo_ = insertInto(connection_, QStringLiteral("NTE"), QStringList{QStringLiteral("NTE_GUP_ID")} + kTransferredMemoColumns);
    insertMemo_->reset();
    insertMemo_->bind(1, group);
    for (int column = 0; column < kTransferredMemoColumns.size(); ++column)
        insertMemo_->bind(column + 2, values.value(column));
    insertMemo_->step();
    ++counts_.memos;
}

void CalendarImport::commit()
{
    transaction_.commit();
}

void forEachTask(data::Connection &connection, const std::function<void(const QStringList &values)> &take)
{
    // The select lists the same columns as the insert, so each row's texts come out in the order
    // addTask takes them.
    data::Statement rows(connection.handle(), QStringLiteral("SELECT %1 FROM WRKHF ORDER BY WRKHF_ID")
                                                  .arg(kTransferredTaskColumns.join(QStringLiteral(", "))));
    // One list is reused and cleared for each row, so a callback that wants to keep the values
    // must copy them.
    QStringList values;
    while (rows.step()) {
        values.clear();
        for (int column = 0; column < rows.columnCount(); ++column)
            values << rows.text(column);
        take(values);
    }
}

void forEachMemo(data::Connection &connection,
                 const std::function<void(const QStringList &values, const QStringList &path)> &take)
{
    const GroupTable groups = readGroupTable(connection, QStringLiteral("NTEGUP"));
    data::Statement rows(connection.handle(), QStringLiteral("SELECT NTE_GUP_ID, %1 FROM NTE ORDER BY NTE_ID")
                                                  .arg(kTransferredMemoColumns.join(QStringLiteral(", "))));
    QStringList values;
    while (rows.step()) {
        values.clear();
        // Column 0 is the group key. It is left out of the values and read as a number to rebuild
        // the path.
        for (int column = 1; column < rows.columnCount(); ++column)
            values << rows.text(column);
        take(values, groupPath(groups, sqlite3_column_int64(rows.handle(), 0)));
    }
}

} // namespace store
