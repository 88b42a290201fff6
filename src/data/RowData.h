// One row's values as the engine stored them, packed into one run of bytes:
// [column count: uint16][flags: uint8][type per column: 4 bits][end offset per column:
// uint16, or uint32 when the payload is larger][payload]. Texts are kept as UTF-8 and
// integers in as few bytes as they need, so a large list costs little more than its
// text. PackedRow reads such bytes wherever they live (a dataset keeps its rows in a
// RowArena); RowData owns the bytes of one row on its own (an edit buffer).
#pragma once

#include <QVariant>
#include <cstdint>
#include <memory>
#include <string_view>

struct sqlite3_stmt;

namespace data {

enum class StoredType : uint8_t { Null, Integer, Real, Text, Blob };

// One cell as read or to be packed; the bytes of texts and blobs are borrowed.
struct StoredCell {
    StoredType type = StoredType::Null;
    int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// Whether two cells hold the same stored value (the same type and the same value).
bool sameValue(const StoredCell &a, const StoredCell &b);

class RowData;

class PackedRow {
public:
    PackedRow() = default; // no row: no columns
    explicit PackedRow(const char *bytes) : bytes_(bytes) {}

    int columnCount() const;
    StoredType type(int column) const { return cell(column).type; }
    bool isNull(int column) const { return type(column) == StoredType::Null; }
    int64_t integer(int column) const { return cell(column).integer; } // Integer cells
    double real(int column) const { return cell(column).real; }         // Real cells
    std::string_view bytes(int column) const { return cell(column).bytes; } // Text (UTF-8) and Blob cells
    QString text(int column) const; // any cell as its text; null -> empty
    // The stored value as a variant: null, qlonglong, double, QString or QByteArray.
    QVariant stored(int column) const;
    StoredCell cell(int column) const; // a null cell out of range
    bool sameCell(int column, PackedRow other) const;
    // A copy with one cell replaced by a stored value of the variant types above.
    RowData with(int column, const QVariant &stored) const;

    const char *data() const { return bytes_; }
    size_t byteSize() const; // 0 for no row

    // Packing: the payload of `cells` (their bytes without the header), the size they
    // take packed, and packing them into that many bytes.
    static size_t payloadSize(const StoredCell *cells, int columns);
    static size_t packedSize(int columns, size_t payload);
    static void pack(const StoredCell *cells, int columns, size_t payload, char *out);
    // The current result row of `stmt` as cells, and their payload; the bytes are the
    // engine's until it steps.
    static size_t readCells(sqlite3_stmt *stmt, int columns, StoredCell *out);

private:
    const char *bytes_ = nullptr;
};

class RowData {
public:
    RowData() = default;
    RowData(const RowData &other) : RowData(copyOf(other.view())) {}
    RowData &operator=(const RowData &other);
    RowData(RowData &&) noexcept = default;
    RowData &operator=(RowData &&) noexcept = default;

    static RowData nulls(int columns);
    static RowData fromStatement(sqlite3_stmt *stmt, int columns); // the current result row
    static RowData fromCells(const StoredCell *cells, int columns);
    static RowData copyOf(PackedRow row);

    PackedRow view() const { return PackedRow(buf_.get()); }
    operator PackedRow() const { return view(); } // NOLINT: a row owned is read as any packed row

private:
    std::unique_ptr<char[]> buf_;
};

} // namespace data
