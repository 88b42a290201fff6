// One row's values as the engine stored them, packed into a single allocation:
// [column count][type per column][end offset per column][payload]. Text is kept
// as UTF-8, so a large list costs little more than its text.
#pragma once

#include <QVariant>
#include <cstdint>
#include <memory>
#include <string_view>

struct sqlite3_stmt;

namespace data {

enum class StoredType : uint8_t { Null, Integer, Real, Text, Blob };

class RowData {
public:
    RowData() = default;
    RowData(const RowData &other);
    RowData &operator=(const RowData &other);
    RowData(RowData &&) noexcept = default;
    RowData &operator=(RowData &&) noexcept = default;

    static RowData nulls(int columns);
    static RowData fromStatement(sqlite3_stmt *stmt, int columns); // the current result row

    int columnCount() const;
    StoredType type(int column) const;
    bool isNull(int column) const { return type(column) == StoredType::Null; }
    int64_t integer(int column) const;      // Integer cells
    double real(int column) const;          // Real cells
    std::string_view bytes(int column) const; // Text (UTF-8) and Blob cells
    QString text(int column) const;         // any cell as its text; null -> empty

    // The stored value as a variant: null, qlonglong, double, QString or QByteArray.
    QVariant stored(int column) const;
    // A copy with one cell replaced by a stored value of the same variant types.
    RowData with(int column, const QVariant &stored) const;
    bool sameCell(int column, const RowData &other) const;

    size_t byteSize() const; // the allocation's size

private:
    struct Cell {
        StoredType type = StoredType::Null;
        int64_t integer = 0;
        double real = 0;
        std::string_view bytes;
    };
    static RowData pack(const Cell *cells, int columns);
    Cell cell(int column) const;
    size_t headerSize() const;
    const uint32_t *ends() const;

    std::unique_ptr<char[]> buf_;
};

} // namespace data
