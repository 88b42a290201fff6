// The statements that write a dataset's rows back to its base table, and the order of
// their parameters: an insert of the columns set, an update guarded by the values read
// (optimistic locking), a delete by key, and the reads of one row by key. Only plain
// columns of the base table are written, never the key. Built from the dataset's field
// list, which it copies.
#pragma once

#include "Field.h"
#include "RowData.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace data {

class Statement;

// A column's bit in a mask of changed columns; columns from 63 on share bit 63.
inline uint64_t columnBit(int column)
{
    return uint64_t(1) << (column < 63 ? column : 63);
}

class WriteStatements {
public:
    WriteStatements(std::vector<Field> fields, int keyColumn);

    enum class Kind { Insert, Update, Delete, Reread };
    struct Write {
        Kind kind = Kind::Insert;
        QString sql;              // empty: an update that changes no written column
        std::vector<int> columns; // the columns written (or read), in the order of their values
    };

    Write insert(uint64_t changed) const; // the columns in `changed`, or DEFAULT VALUES
    // "UPDATE ... SET c=? WHERE key=? AND c IS ?": no row changes when another program
    // changed one of the columns since it was read.
    Write update(uint64_t changed) const;
    Write remove() const;
    // Binds the written values, then the key (not for an insert), then for an update the
    // values as read. Throws DbError as Statement::bind does.
    void bind(Statement &statement, const Write &write, PackedRow values, PackedRow asRead) const;

    QString existsSql() const; // "SELECT 1 ... WHERE key=?"
    // "SELECT <every base column> ... WHERE key=?" with those columns, in order.
    Write reread() const;

private:
    std::vector<int> writtenColumns(uint64_t changed) const;
    QStringList namesOf(const std::vector<int> &columns) const;

    std::vector<Field> fields_; // the dataset's result columns
    int keyColumn_;             // the base table's key among them
    QString table_;             // the base table, quoted
    QString key_;               // its key column, quoted
};

} // namespace data
