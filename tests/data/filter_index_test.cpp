// The filter index: which rows a filter value finds, by number or by text.
#include "QtPrinters.h"
#include "data/FilterIndex.h"

#include <gtest/gtest.h>

using data::FilterIndex;
using data::RowData;

namespace {

struct FilterCase {
    const char *value; // as the filter writes it
    std::vector<int> rows;
};

class FilterIndexTest : public testing::TestWithParam<FilterCase> {};

// Rows 0..5 hold 5, '5', 'O''Neil', null, 'abc' and 5 again.
FilterIndex sample()
{
    const QVariant cells[] = {qlonglong(5), QStringLiteral("5"), QStringLiteral("O'Neil"), QVariant(),
                              QStringLiteral("abc"), qlonglong(5)};
    FilterIndex index;
    int position = 0;
    for (const QVariant &cell : cells) {
        index.add(RowData::nulls(1).view().with(0, cell), 0, position);
        ++position;
    }
    return index;
}

TEST_P(FilterIndexTest, FindsTheRowsOfAValue)
{
    const FilterIndex index = sample();
    EXPECT_EQ(index.rowsMatching(QString::fromUtf8(GetParam().value)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Values, FilterIndexTest,
                         testing::Values(FilterCase{"5", {0, 5}},          // a number finds integer cells
                                         FilterCase{"05", {0, 5}},         // by value, not by text
                                         FilterCase{"'5'", {1}},           // quoted: the text cell
                                         FilterCase{"'O''Neil'", {2}},     // '' stands for '
                                         FilterCase{"abc", {4}},           // bare text
                                         FilterCase{"6", {}},              // no such number, no such text
                                         FilterCase{"''", {}}));           // null cells are never found

} // namespace
