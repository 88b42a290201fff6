// The floor every benchmark is compared with: the engine's own prepare / bind / step
// loop on the connection's handle, with nothing of the program in between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// One prepared statement on a raw handle, finalised when it goes. Every failure
// throws data::DbError with the engine's message.
class RawStatement {
public:
    RawStatement(sqlite3 *db, const std::string &sql);
    ~RawStatement();
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

    sqlite3_stmt *handle() const { return stmt_; }
    void bindText(int index, const std::string &value); // 1-based
    void bindInteger(int index, int64_t value);
    bool step();  // true while a row is there
    void reset(); // ready to run again; bindings stay

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The cells of the row just stepped to, read the plain way: numbers into locals,
// texts copied into strings that are reused from row to row, so reading allocates
// only when a text is longer than any before it in its column.
class RawRow {
public:
    void read(sqlite3_stmt *stmt);

private:
    std::vector<int64_t> integers_;
    std::vector<double> reals_;
    std::vector<std::string> texts_;
};

// Runs `sql` on `db` and reads every cell of every row; returns the number of rows.
int readAllRows(sqlite3 *db, const std::string &sql);

// The engine's byte length (sqlite3_column_bytes) of every cell of every row `sql` gives.
int64_t textBytesOfAllRows(sqlite3 *db, const std::string &sql);

} // namespace bench
