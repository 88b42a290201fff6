#include "Transaction.h"

#include "DbError.h"
#include "Statement.h"

#include <sqlcipher/sqlite3.h>

namespace data {

Transaction::Transaction(sqlite3 *db) : db_(db)
{
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(engineMessage(db_));
}

Transaction::~Transaction()
{
    // A failed COMMIT may already have ended the transaction; then there is nothing to undo.
    if (!done_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(engineMessage(db_));
    done_ = true;
}

} // namespace data
