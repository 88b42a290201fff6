/*
 * Answers where a contact, a log row or a memo is filed, by reading one integer column for an id.
 * Each lookup prepares a one-off statement and gives none when the row is missing or the column is
 * null.
 */
#include "ItemPlaces.h"

#include "data/Connection.h"
#include "data/Statement.h"

#include <sqlite3.h>

namespace store {

namespace {

// The integer the statement reads for `id`; none without a row or with a null.
std::optional<qint64> integerOf(data::Connection &connection, const char *sql, qint64 id)
{
    data::Statement row(connection.handle(), QString::fromLatin1(sql));
    row.bind(1, id);
    // The type is checked before reading because sqlite3_column_int64 reads a NULL as 0, which
    // would look like a real id.
    if (!row.step() || sqlite3_column_type(row.handle(), 0) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(row.handle(), 0);
}

} // namespace

std::optional<qint64> groupOfContact(data::Connection &connection, qint64 contactCode)
{
    return integerOf(connection, "SELECT CUSHF_GUP_ID FROM CUSHF WHERE CUSHF_CDE = ?", contactCode);
}

std::optional<qint64> contactOfLogRow(data::Connection &connection, ContactLog log, qint64 rowId)
{
    // int(log) indexes this array, so it must be 0, 1 or 2, in the order CUSCAL, CUSVST, CUSFLE.
    static const char *const sql[] = {"SELECT CUSCAL_CDE FROM CUSCAL WHERE CUSCAL_ID = ?",
                                      "SELECT CUSVST_CDE FROM CUSVST WHERE CUSVST_ID = ?",
                                      "SELECT CUSFLE_CDE FROM CUSFLE WHERE CUSFLE_ID = ?"};
    return integerOf(connection, sql[int(log)], rowId);
}

std::optional<qint64> groupOfMemo(data::Connection &connection, qint64 memoId)
{
    // Gives none for a memo id with no row as well as for one with no group.
    return integerOf(connection, "SELECT NTE_GUP_ID FROM NTE WHERE NTE_ID = ?", memoId);
}

} // namespace store
