#include "Transaction.h"

#include "Connection.h"
#include "DbError.h"
#include "Statement.h"

#include <sqlcipher/sqlite3.h>

namespace data {

namespace {

// Why nothing more may happen in a transaction part of which could not be undone.
const QString kLeftOpenText = QStringLiteral("事务中有一部分修改没有能够撤销，这个事务既不能继续，也不能提交。");

} // namespace

Transaction::Transaction(Connection &connection) : connection_(connection), level_(nextLevel(connection))
{
    run(outermost() ? QByteArray("BEGIN IMMEDIATE") : "SAVEPOINT " + savepoint());
    connection_.transactionDepth_ = connection_.liveGuards_ = level_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    connection_.liveGuards_ = level_ - 1;
    sqlite3 *db = connection_.db_;
    // Nothing to undo when the engine already ended the whole transaction (a failed
    // COMMIT, or an error that rolls back by itself).
    if (!db || sqlite3_get_autocommit(db)) {
        connection_.transactionDepth_ = level_ - 1;
        return;
    }
    const QByteArray rollback =
        outermost() ? QByteArray("ROLLBACK") : "ROLLBACK TO " + savepoint() + "; RELEASE " + savepoint();
    // Refused, the level stays open and counted.
    if (sqlite3_exec(db, rollback.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        connection_.transactionDepth_ = level_ - 1;
}

void Transaction::commit()
{
    if (connection_.liveGuards_ != level_)
        throw DbError(QStringLiteral("内层事务还没有结束，不能提交外层事务。"));
    if (connection_.transactionDepth_ != level_)
        throw DbError(kLeftOpenText); // the work of an inner guard is still there
    run(outermost() ? QByteArray("COMMIT") : "RELEASE " + savepoint());
    done_ = true;
    connection_.transactionDepth_ = connection_.liveGuards_ = level_ - 1;
}

int Transaction::nextLevel(Connection &connection)
{
    connection.handle(); // a closed connection throws before any level is counted
    if (connection.transactionDepth_ > connection.liveGuards_ && connection.liveGuards_ > 0)
        throw DbError(kLeftOpenText);
    connection.rollBackAbandonedTransaction();
    return connection.liveGuards_ + 1;
}

QByteArray Transaction::savepoint() const
{
    return "level" + QByteArray::number(level_);
}

void Transaction::run(const QByteArray &sql) const
{
    sqlite3 *db = connection_.handle();
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(engineFailure(db));
}

} // namespace data
