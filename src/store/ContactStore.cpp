/*
 * Runs the contact panel's list commands on one batch-write dataset. The constructor registers two
 * reactions on it: one writes rows after each post, the other before each close. Group moves and
 * log deletes go through the shared scratch query as plain SQL statements, and afterwards the list
 * is read again so it matches the tables. rereadDroppingChanges detaches the before-close reaction
 * for its own scope, so that close writes nothing.
 */
#include "ContactStore.h"

#include "data/ScratchQuery.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

namespace store {

void writeUnwritten(data::Dataset &dataset)
{
    // Both checks are needed because the before-close reaction calls this on whatever the list
    // holds, which may be nothing.
    if (dataset.isOpen() && dataset.hasUnwrittenChanges())
        dataset.writePendingRows();
}

ContactStore::ContactStore(data::Connection &connection, data::ScratchQuery &scratch)
    : scratch_(scratch), contacts_(connection, data::WriteMode::Batch, QStringLiteral("Cushf_Quy"))
{
    // An edit is written as soon as it is posted (moving to another contact posts), and
    // before the list closes for a reload, so no edit is dropped.
    contacts_.setReaction(data::Reaction::AfterPost, [](data::Dataset &list) { list.writePendingRows(); });
    contacts_.setReaction(data::Reaction::BeforeClose, [](data::Dataset &list) { writeUnwritten(list); });
}

void ContactStore::listGroup(qint64 groupId)
{
    // The id goes in as number text, e.g. group 4 gives the condition CUSHF_GUP_ID=4.
    contacts_.reopen({QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=") + QString::number(groupId)});
}

void ContactStore::search(const QString &field, const QString &text)
{
    data::refuseNul(text, QStringLiteral("查找内容")); // before the list closes
    contacts_.reopen({QStringLiteral("SELECT * FROM CUSHF WHERE 1=1 and"),
                      field + QStringLiteral(" LIKE ") + data::sqlQuoted(QLatin1Char('%') + text + QLatin1Char('%'))});
}

void ContactStore::moveCurrentTo(qint64 groupId)
{
    // Pending edits are written before the UPDATE and before the reread that follows it.
    writeUnwritten(contacts_);
    scratch_.execute(QStringLiteral("UPDATE CUSHF SET CUSHF_GUP_ID=") + QString::number(groupId)
                     + QStringLiteral(" WHERE CUSHF_CDE=") + QString::number(currentCode()));
    // Close and open run the list's current statement again, so in a group listing the moved
    // contact drops out.
    contacts_.close();
    contacts_.open();
}

void ContactStore::deleteCurrentWithLogs()
{
    // The code is read first, while the list is still on the contact that is about to be deleted.
    const QString code = QString::number(currentCode());
    data::Transaction transaction(contacts_.connection());
    scratch_.execute(QStringLiteral("DELETE FROM CUSCAL WHERE CUSCAL_CDE=") + code);
    scratch_.execute(QStringLiteral("DELETE FROM CUSFLE WHERE CUSFLE_CDE=") + code);
    scratch_.execute(QStringLiteral("DELETE FROM CUSVST WHERE CUSVST_CDE=") + code);
    contacts_.deleteRow();
    // deleteRow only queues the delete in the batch; this write sends it inside the transaction,
    // before the commit.
    contacts_.writePendingRows();
    transaction.commit();
}

void ContactStore::rereadDroppingChanges()
{
    // For the rest of this scope the before-close reaction is detached, so the close below drops
    // pending rows instead of writing them.
    const data::ReactionDetached noWrite(contacts_, data::Reaction::BeforeClose);
    contacts_.close();
    contacts_.open();
}

} // namespace store
