/*
 * Builds SQL text for one group tree from the three names in GroupTables and runs it through a
 * shared scratch query. Reads return the scratch query's dataset, so a later call replaces what an
 * earlier read returned. Deleting a group puts the delete of its rows and the delete of its own
 * row in one transaction.
 */
#include "GroupStore.h"

#include "data/ScratchQuery.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

namespace store {

GroupTables GroupTables::contactGroups()
{
    return {QStringLiteral("CUSGUP"), QStringLiteral("CUSHF"), QStringLiteral("CUSHF_GUP_ID")};
}

GroupTables GroupTables::memoGroups()
{
    return {QStringLiteral("NTEGUP"), QStringLiteral("NTE"), QStringLiteral("NTE_GUP_ID")};
}

GroupStore::GroupStore(data::ScratchQuery &scratch, GroupTables tables) : scratch_(scratch), tables_(std::move(tables))
{
}

const data::Dataset &GroupStore::allGroups()
{
    return scratch_.read(QStringLiteral("SELECT * FROM ") + tables_.groupTable);
}

qint64 GroupStore::addGroup(qint64 parentId, const QString &name)
{
    const QString &table = tables_.groupTable;
    // The parent id goes in as number text and the name as data::sqlQuoted produces it.
    scratch_.execute(QStringLiteral("INSERT INTO %1(%1_PAR_ID,%1_NAM) VALUES(").arg(table)
                     + QString::number(parentId) + QLatin1Char(',')
                     + data::sqlQuoted(name) + QLatin1Char(')'));
    // The new id is fetched by a separate scratch call straight after the insert.
    return scratch_.newGroupId(table);
}

void GroupStore::renameGroup(qint64 groupId, const QString &name)
{
    const QString &table = tables_.groupTable;
    data::refuseNul(name, QStringLiteral("分组名称"));
    scratch_.execute(QStringLiteral("UPDATE %1 SET %1_NAM=").arg(table) + data::sqlQuoted(name)
                     + QStringLiteral(" WHERE %1_ID=").arg(table) + QString::number(groupId));
}

QString GroupStore::itemsOfGroup(qint64 groupId) const
{
    // For contacts and group 4 this gives " WHERE CUSHF_GUP_ID=4"; the leading space lets it
    // follow the table name directly.
    return QStringLiteral(" WHERE ") + tables_.rowsGroupColumn + QLatin1Char('=') + QString::number(groupId);
}

int GroupStore::itemCount(qint64 groupId)
{
    // Only rows filed directly in the group are counted; rows in its subgroups are not.
    return scratch_.read(QStringLiteral("SELECT * FROM ") + tables_.rowsTable + itemsOfGroup(groupId)).recordCount();
}

void GroupStore::deleteGroupWithItems(qint64 groupId, int itemsCounted)
{
    // The rows go only together with their group: when the group's own row cannot
    // be deleted, its rows are kept as well.
    data::Transaction transaction(scratch_.dataset().connection());
    // The count passed in decides, not a fresh read: with 0 the rows table is not touched.
    if (itemsCounted > 0)
        scratch_.execute(QStringLiteral("DELETE FROM ") + tables_.rowsTable + itemsOfGroup(groupId));
    const QString &table = tables_.groupTable;
    // Only this group's own row is deleted; its child groups are not touched here.
    scratch_.execute(QStringLiteral("DELETE FROM %1 WHERE %1_ID=").arg(table) + QString::number(groupId));
    transaction.commit();
}

} // namespace store
