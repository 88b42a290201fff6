// Rows that belong to a row of another table (a task's attachments, a contact's files):
// one is added only while the row it belongs to is still in the file, which another
// program may have deleted since the window listed it.
#pragma once

#include <QString>
#include <functional>

namespace data {

class Connection;

// The row a new row belongs to: the one whose column `keyColumn` of `table` holds `key`.
struct OwnerRow {
    QString table;
    QString keyColumn;
    qint64 key = 0;
};

// Runs `add` (it appends the new row and writes it) in one transaction with the check
// that `owner` is stored. When it is gone, nothing is added, the user gets the notice of
// a change whose row is gone and the answer is false. Throws DbError as the write does;
// nothing is added then.
bool addToOwnerRow(Connection &connection, const OwnerRow &owner, const std::function<void()> &add);

} // namespace data
