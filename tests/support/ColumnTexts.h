// One column read into a list, for tests that compare what a read or a grid gives with
// what they expect: the stored values a query reads from the file, and the texts a grid
// shows. Header-only.
#pragma once

#include "data/Connection.h"
#include "data/Dataset.h"

#include <QString>
#include <QStringList>

namespace testing_support {

// The first column of every row `sql` reads through `connection`, as text, in the
// order read.
inline QStringList storedColumn(data::Connection &connection, const QString &sql)
{
    data::Dataset read(connection, data::WriteMode::Batch);
    read.addSql(sql);
    read.open();
    QStringList values;
    for (read.first(); !read.eof(); read.next())
        values << read.asString(0);
    return values;
}

// The texts of column `column` of `grid` (a data grid or an unbound one), row by row
// as displayed.
template <class Grid>
QStringList columnTexts(const Grid &grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid.rowCount(); ++row)
        texts << grid.cellText(row, column);
    return texts;
}

} // namespace testing_support
