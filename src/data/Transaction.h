// RAII transaction: BEGIN IMMEDIATE on construction, ROLLBACK on destruction unless
// commit() succeeded, so an error anywhere in between leaves the file as it was.
#pragma once

struct sqlite3;

namespace data {

class Transaction {
public:
    explicit Transaction(sqlite3 *db); // throws DbError when the write lock is not to be had
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit(); // throws DbError; the transaction is then rolled back by the destructor

private:
    sqlite3 *db_;
    bool done_ = false;
};

} // namespace data
