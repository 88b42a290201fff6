// Packed rows: every kind of cell comes back as it went in, through a row of its own and
// through the arena a list keeps its rows in, also past the sizes where the layout
// changes (integer widths, a payload over 64 KiB, a row larger than a block).
#include "data/RowArena.h"
#include "data/RowData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using data::PackedRow;
using data::RowArena;
using data::RowData;
using data::StoredCell;
using data::StoredType;

namespace {

StoredCell integerCell(int64_t v) { return {StoredType::Integer, v, 0, {}}; }
StoredCell realCell(double v) { return {StoredType::Real, 0, v, {}}; }
StoredCell textCell(std::string_view v) { return {StoredType::Text, 0, 0, v}; }
StoredCell blobCell(std::string_view v) { return {StoredType::Blob, 0, 0, v}; }

void expectCells(PackedRow row, const std::vector<StoredCell> &cells)
{
    ASSERT_EQ(row.columnCount(), int(cells.size()));
    for (int c = 0; c < int(cells.size()); ++c) {
        const StoredCell got = row.cell(c);
        EXPECT_TRUE(data::sameValue(got, cells[size_t(c)])) << "column " << c;
    }
    EXPECT_EQ(row.cell(int(cells.size())).type, StoredType::Null) << "past the last column";
}

const std::string blobWithZeros("a\0b\0\xff", 5);

// Integers at every width the packing chooses, and each other kind of cell.
std::vector<StoredCell> everyKindOfCell()
{
    std::vector<StoredCell> cells{StoredCell{}, textCell(""), textCell("张三 O'Neil"), blobCell(blobWithZeros),
                                  realCell(0.1), realCell(-1e300), realCell(std::numeric_limits<double>::infinity())};
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(-1), int64_t(127), int64_t(128), int64_t(-128), int64_t(-129),
                      int64_t(32767), int64_t(32768), int64_t(-32769), int64_t(1) << 31, -(int64_t(1) << 31) - 1,
                      int64_t(1) << 55, -(int64_t(1) << 55) - 1, std::numeric_limits<int64_t>::max(),
                      std::numeric_limits<int64_t>::min()})
        cells.push_back(integerCell(v));
    return cells;
}

TEST(PackedRowTest, EveryKindOfCellComesBackAsStored)
{
    const std::vector<StoredCell> cells = everyKindOfCell();
    const RowData own = RowData::fromCells(cells.data(), int(cells.size()));
    expectCells(own, cells);
    RowArena arena;
    expectCells(arena.add(cells.data(), int(cells.size()), PackedRow::payloadSize(cells.data(), int(cells.size()))), cells);
    expectCells(arena.add(own.view()), cells);
    expectCells(RowData::copyOf(own).view(), cells);
}

TEST(PackedRowTest, PayloadsAroundSixtyFourKibibytesKeepEveryCell)
{
    for (size_t size : {size_t(65535) - 3, size_t(65535) - 2, size_t(65536), size_t(300000)}) {
        const std::string big(size, 'x');
        const std::vector<StoredCell> cells{integerCell(7), textCell(big), textCell("后"), integerCell(-5)};
        // 1 byte for 7, 3 for "后" and 1 for -5: the payload is size + 5 bytes.
        const RowData own = RowData::fromCells(cells.data(), int(cells.size()));
        SCOPED_TRACE(size);
        expectCells(own, cells);
        RowArena arena;
        expectCells(arena.add(cells.data(), int(cells.size()), PackedRow::payloadSize(cells.data(), int(cells.size()))), cells);
    }
}

TEST(PackedRowTest, ReplacingACellKeepsTheOthers)
{
    const std::vector<StoredCell> cells = everyKindOfCell();
    const RowData own = RowData::fromCells(cells.data(), int(cells.size()));
    const RowData changed = own.view().with(2, QStringLiteral("李四"));
    std::vector<StoredCell> expected = cells;
    const QByteArray utf8 = QStringLiteral("李四").toUtf8();
    expected[2] = textCell(std::string_view(utf8.constData(), size_t(utf8.size())));
    expectCells(changed, expected);
    expected[3] = StoredCell{};
    expectCells(changed.view().with(3, QVariant()), expected);
}

// Rows of many sizes, some larger than a block, added one after the other: each keeps
// its bytes where they were while the arena grows.
TEST(RowArenaTest, EarlierRowsStayWhereTheyAreWhileItGrows)
{
    RowArena arena;
    std::vector<std::string> texts;
    std::vector<PackedRow> rows;
    for (int i = 0; i < 20000; ++i)
        texts.push_back(std::string(size_t(i % 1000 == 999 ? 300000 + i : i % 300), char('a' + i % 26)));
    for (int i = 0; i < int(texts.size()); ++i) {
        const StoredCell cells[] = {integerCell(i), textCell(texts[size_t(i)])};
        rows.push_back(arena.add(cells, 2, PackedRow::payloadSize(cells, 2)));
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        ASSERT_EQ(rows[size_t(i)].integer(0), i);
        ASSERT_EQ(rows[size_t(i)].bytes(1), texts[size_t(i)]);
    }
}

} // namespace
