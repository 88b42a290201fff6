// The rows of a row list by the value of one column, built once, for filters
// "COLUMN=value": integer cells are found by number, all others by their text, null
// cells never. Positions are indexes into the list it was built over and stay valid
// while that list does not change; the vectors it hands out live as long as the index.
#pragma once

#include "RowData.h"

#include <QString>
#include <QStringView>
#include <unordered_map>
#include <vector>

namespace data {

class FilterIndex {
public:
    void add(PackedRow data, int column, int position); // in increasing positions

    // The positions, in order, of the rows whose cell equals `value` as a filter writes
    // it: 'quoted text' (with '' for '), a number ("05" finds 5, else its text), or
    // bare text. Empty when there is none.
    const std::vector<int> &rowsMatching(QStringView value) const;

private:
    std::unordered_map<int64_t, std::vector<int>> numbers_; // integer cells
    std::unordered_map<QString, std::vector<int>> texts_;   // every other non-null cell
};

} // namespace data
