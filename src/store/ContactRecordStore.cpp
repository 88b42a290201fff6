/*
 * Holds one batch-write dataset over every contact row. Callers open it either on a freshly
 * appended row or positioned on a stored contact found by code, and then call writeChanges to send
 * what is pending.
 */
#include "ContactRecordStore.h"

#include "ContactStore.h"
#include "data/DbError.h"

namespace store {

ContactRecordStore::ContactRecordStore(data::Connection &connection)
    : table_(connection, data::WriteMode::Batch, QStringLiteral("ADOTable1"))
{
    // Every contact row is loaded, so openAtContact can look for any code among the loaded rows.
    table_.setSql({QStringLiteral("SELECT * FROM CUSHF")});
}

void ContactRecordStore::openNewContact(qint64 groupId)
{
    table_.open();
    appendContact(groupId);
}

void ContactRecordStore::openAtContact(qint64 code)
{
    // Closing first makes the open read the table afresh, so a contact deleted since an earlier
    // open is no longer among the rows.
    table_.close();
    table_.open();
    const int column = table_.requireField(ContactStore::kCodeField);
    // The scan goes through the loaded rows in order and stops at the first match; a null code
    // fails the isValid check and is passed over.
    for (int row = 0; row < table_.rowCount(); ++row) {
        const QVariant value = table_.valueAt(row, column);
        if (value.isValid() && value.toLongLong() == code) {
            table_.moveTo(row);
            return;
        }
    }
    throw data::DbError(QStringLiteral("找不到编号为 %1 的客户，它可能已被删除。").arg(code));
}

void ContactRecordStore::appendContact(qint64 groupId)
{
    table_.append();
    table_.setValue(ContactStore::kGroupField, groupId);
}

bool ContactRecordStore::writeChanges()
{
    // A row whose earlier write failed is posted but still pending: it is written now
    // rather than dropped with the dialog.
    if (!table_.hasUnwrittenChanges())
        return false;
    // Only reached when something is pending, which is how the caller tells a write from a no-op
    // through the return value.
    table_.writePendingRows();
    return true;
}

} // namespace store
