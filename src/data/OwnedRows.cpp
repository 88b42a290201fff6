/*
 * Adds a row under an owner row only after it checks, within the same transaction, that the owner
 * row is still stored.
 */
#include "OwnedRows.h"

#include "Connection.h"
#include "Dataset.h"
#include "Statement.h"
#include "Transaction.h"

namespace data {

bool addToOwnerRow(Connection &connection, const OwnerRow &owner, const std::function<void()> &add)
{
    Transaction transaction(connection); // nobody deletes the owner between the check and the add
    Statement stored(connection.handle(),
                     QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"%2\"=?").arg(owner.table, owner.keyColumn));
    stored.bind(1, owner.key);
    // When the owner is missing, `add` never runs and the transaction is never committed.
    if (!stored.step()) {
        connection.notice(Dataset::goneRowsNotice(1));
        return false;
    }
    add();
    // Reached only when `add` returns; if it throws, the commit is skipped.
    transaction.commit();
    return true;
}

} // namespace data
