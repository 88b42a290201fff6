// RAII transaction on a connection: rolls back on destruction unless commit() succeeded,
// so an error anywhere in between leaves the file as it was. Guards nest: the
// outermost one opens BEGIN IMMEDIATE (taking the write lock at once), each one inside
// it a savepoint, so a command can run a dataset's write (a guard of its own) inside
// its own transaction and still be all or nothing. Guards end in the reverse order of
// their making, as scopes do; a committed guard no longer counts.
//
// A rollback the engine refuses leaves its level open, and it stays counted: nothing
// more happens in that transaction (no guard starts inside it, none around it commits),
// so the work that was to be undone is never committed. Once no guard owns it, the
// next guard or statement rolls the whole transaction back first, and fails while the
// engine still refuses; closing the connection ends it too.
//
// An inner commit only keeps the inner work within the outer transaction: when the
// outer one then rolls back, that work is undone too. A dataset written inside an outer
// transaction that rolls back therefore shows rows the file does not hold; the command
// that opened the outer transaction reloads it.
#pragma once

#include <QByteArray>

namespace data {

class Connection;

class Transaction {
public:
    // Throws DbError when the connection is closed, when the write lock is not to be
    // had, when the savepoint cannot be made, or in a transaction left open by a
    // refused rollback.
    explicit Transaction(Connection &connection);
    ~Transaction(); // rolls back unless committed; never throws
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Outermost: COMMIT; inside another: RELEASE of its savepoint. Throws DbError when a
    // guard made inside this one is still open or could not undo its work, or with the
    // engine's message; the work is then rolled back by the destructor.
    void commit();

private:
    static int nextLevel(Connection &connection); // throws as the constructor does
    bool outermost() const { return level_ == 1; }
    QByteArray savepoint() const;     // this level's savepoint name
    void run(const QByteArray &sql) const; // throws DbError with the engine's message

    Connection &connection_;
    int level_;         // 1 for the outermost guard, 2 for one inside it, ...
    bool done_ = false; // committed: nothing left to roll back
};

} // namespace data
