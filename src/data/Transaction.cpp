#include "Transaction.h"

#include "Connection.h"
#include "DbError.h"
#include "Statement.h"

#include <sqlcipher/sqlite3.h>

namespace data {

Transaction::Transaction(Connection &connection)
    : connection_(connection), level_(connection.transactionDepth_ + 1)
{
    connection_.handle(); // a closed connection throws before any level is counted
    run(outermost() ? QByteArray("BEGIN IMMEDIATE") : "SAVEPOINT " + savepoint());
    connection_.transactionDepth_ = level_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    connection_.transactionDepth_ = level_ - 1;
    sqlite3 *db = connection_.db_;
    // Nothing to undo when the engine already ended the whole transaction (a failed
    // COMMIT, or an error that rolls back by itself).
    if (!db || sqlite3_get_autocommit(db))
        return;
    if (outermost()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    sqlite3_exec(db, ("ROLLBACK TO " + savepoint() + "; RELEASE " + savepoint()).constData(), nullptr, nullptr,
                 nullptr);
}

void Transaction::commit()
{
    if (connection_.transactionDepth_ != level_)
        throw DbError(QStringLiteral("内层事务还没有结束，不能提交外层事务。"));
    run(outermost() ? QByteArray("COMMIT") : "RELEASE " + savepoint());
    done_ = true;
    connection_.transactionDepth_ = level_ - 1;
}

QByteArray Transaction::savepoint() const
{
    return "level" + QByteArray::number(level_);
}

void Transaction::run(const QByteArray &sql) const
{
    sqlite3 *db = connection_.handle();
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(engineMessage(db));
}

} // namespace data
