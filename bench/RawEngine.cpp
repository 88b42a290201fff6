/*
 * Wraps the engine's prepare, bind, step and reset calls, turning every error into data::DbError,
 * and reads rows using only engine calls and reused buffers. readAllRows and textBytesOfAllRows
 * each prepare their own RawStatement, so their cost includes parsing the SQL. RawRow::read takes
 * the statement handle after each step that gave a row.
 */
#include "RawEngine.h"

#include "data/DbError.h"
#include "data/Statement.h"

#include <sqlcipher/sqlite3.h>

namespace bench {

RawStatement::RawStatement(sqlite3 *db, const std::string &sql) : db_(db)
{
    // Passing the length lets the engine skip scanning for the end of the text.
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        throw data::DbError(data::engineFailure(db_));
}

RawStatement::~RawStatement()
{
    sqlite3_finalize(stmt_);
}

void RawStatement::bindText(int index, const std::string &value)
{
    if (sqlite3_bind_text(stmt_, index, value.data(), int(value.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throw data::DbError(data::engineFailure(db_));
}

void RawStatement::bindInteger(int index, int64_t value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        throw data::DbError(data::engineFailure(db_));
}

// Any result other than a row or the end, such as a busy or corrupt database, throws. Loops that
// stop on false therefore never mistake a failure for the end.
bool RawStatement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw data::DbError(data::engineFailure(db_));
}

void RawStatement::reset()
{
    if (sqlite3_reset(stmt_) != SQLITE_OK)
        throw data::DbError(data::engineFailure(db_));
}

void RawRow::read(sqlite3_stmt *stmt)
{
    const int columns = sqlite3_column_count(stmt);
    // The vectors are resized to the column count on every row. After the first row nothing
    // changes size, so the text strings keep their capacity.
    integers_.resize(size_t(columns));
    reals_.resize(size_t(columns));
    texts_.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            integers_[size_t(c)] = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            reals_[size_t(c)] = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT:
            texts_[size_t(c)].assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                     size_t(sqlite3_column_bytes(stmt, c)));
            break;
        case SQLITE_BLOB:
            texts_[size_t(c)].assign(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                     size_t(sqlite3_column_bytes(stmt, c)));
            break;
        // A NULL cell leaves its column's text empty.
        default:
            texts_[size_t(c)].clear();
            break;
        }
    }
}

int readAllRows(sqlite3 *db, const std::string &sql)
{
    RawStatement statement(db, sql);
    RawRow row;
    int rows = 0;
    while (statement.step()) {
        row.read(statement.handle());
        ++rows;
    }
    return rows;
}

int64_t textBytesOfAllRows(sqlite3 *db, const std::string &sql)
{
    RawStatement statement(db, sql);
    const int columns = sqlite3_column_count(statement.handle());
    int64_t bytes = 0;
    while (statement.step())
        for (int c = 0; c < columns; ++c)
            bytes += sqlite3_column_bytes(statement.handle(), c);
    return bytes;
}

} // namespace bench
