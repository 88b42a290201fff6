/*
 * Packs one row of stored cells into a single byte buffer. The buffer holds a three-byte header,
 * four-bit type codes, cumulative end offsets, then the values back to back. PackedRow reads cells
 * straight from those bytes, and RowData owns a buffer of its own. Packing always runs
 * payloadSize, then packedSize, then pack into room of exactly that size; the same payload must be
 * passed to the last two so they agree on the offset width.
 */
#include "RowData.h"

#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace data {

namespace {

constexpr size_t kFixedHeader = 3;   // uint16 column count, uint8 flags
constexpr uint8_t kWideEnds = 1;     // flag: end offsets take 4 bytes (the payload passes 64 KiB)
constexpr uint32_t kNarrowLimit = 0xFFFF;

// Where the parts of a packed row are.
struct Layout {
    int columns = 0;
    bool wide = false;
    const uint8_t *types = nullptr; // two columns a byte, the lower half first
    const uint8_t *ends = nullptr;
    const char *payload = nullptr;

    explicit Layout(const char *row)
    {
        if (!row)
            return;
        const auto *p = reinterpret_cast<const uint8_t *>(row);
        // The column count is 16 bits little-endian, so a row holds at most 65535 columns.
        columns = int(p[0] | (p[1] << 8));
        wide = (p[2] & kWideEnds) != 0;
        types = p + kFixedHeader;
        // Each type byte holds two columns, so the count is rounded up. For example, 3 columns
        // take 2 type bytes.
        ends = types + (size_t(columns) + 1) / 2;
        payload = reinterpret_cast<const char *>(ends + size_t(columns) * (wide ? 4 : 2));
    }
    // Column 5 sits in type byte 2, in its upper four bits (shift 4).
    StoredType type(int column) const { return StoredType((types[column / 2] >> (column % 2 * 4)) & 0xF); }
    uint32_t end(int column) const
    {
        const uint8_t *e = ends + size_t(column) * (wide ? 4 : 2);
        return wide ? uint32_t(e[0] | (e[1] << 8) | (e[2] << 16) | (uint32_t(e[3]) << 24)) : uint32_t(e[0] | (e[1] << 8));
    }
    // Only end offsets are stored: a cell runs from the previous column's end, or from 0 for the
    // first column, to its own end.
    uint32_t begin(int column) const { return column ? end(column - 1) : 0; }
};

// Integers take the fewest little-endian bytes that give them back sign-extended (0: none).
size_t integerBytes(int64_t value)
{
    if (value == 0)
        return 0;
    for (size_t n = 1; n < 8; ++n) {
        const int shift = int(64 - 8 * n);
        // n bytes are enough when shifting the value up and arithmetically back down restores it.
        // For example, 127 and -1 take 1 byte, while 128 takes 2, since the single byte 0x80 would
        // sign-extend to -128.
        if ((int64_t(uint64_t(value) << shift) >> shift) == value)
            return n;
    }
    return 8;
}

int64_t readInteger(const char *at, size_t n)
{
    if (n == 0)
        return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint64_t(uint8_t(at[i])) << (8 * i);
    const int shift = int(64 - 8 * n);
    // Sign-extends from the top stored byte, so one byte 0xFF reads as -1. With n of 8, all 64
    // bits are filled and nothing is shifted.
    return shift ? int64_t(v << shift) >> shift : int64_t(v);
}

size_t cellPayload(const StoredCell &cell)
{
    switch (cell.type) {
    case StoredType::Null: return 0;
    case StoredType::Integer: return integerBytes(cell.integer);
    case StoredType::Real: return sizeof(double);
    case StoredType::Text: case StoredType::Blob: return cell.bytes.size();
    }
    return 0;
}

size_t headerSize(int columns, bool wide)
{
    // For example, 3 columns with narrow offsets take 3 + 2 + 3*2 = 11 header bytes.
    return kFixedHeader + (size_t(columns) + 1) / 2 + size_t(columns) * (wide ? 4 : 2);
}

} // namespace

// --- reading ---

int PackedRow::columnCount() const
{
    return Layout(bytes_).columns;
}

StoredCell PackedRow::cell(int column) const
{
    StoredCell cell;
    const Layout layout(bytes_);
    // An out-of-range column gives a default StoredCell.
    if (column < 0 || column >= layout.columns)
        return cell;
    cell.type = layout.type(column);
    const uint32_t begin = layout.begin(column);
    const uint32_t size = layout.end(column) - begin;
    const char *data = layout.payload + begin;
    switch (cell.type) {
    case StoredType::Null: break;
    case StoredType::Integer: cell.integer = readInteger(data, size); break;
    // The bytes are copied rather than cast, because the payload has no alignment.
    case StoredType::Real: std::memcpy(&cell.real, data, sizeof(double)); break;
    // The view points into this row's bytes and is valid only as long as they are.
    case StoredType::Text: case StoredType::Blob: cell.bytes = std::string_view(data, size); break;
    }
    return cell;
}

size_t PackedRow::byteSize() const
{
    const Layout layout(bytes_);
    if (!bytes_)
        return 0;
    // Because end offsets are cumulative, the last one is the whole payload size.
    return headerSize(layout.columns, layout.wide) + (layout.columns ? layout.end(layout.columns - 1) : 0);
}

QString PackedRow::text(int column) const
{
    const StoredCell c = cell(column);
    switch (c.type) {
    case StoredType::Null: return {};
    case StoredType::Integer: return QString::number(c.integer);
    // A real value gives 15 significant digits.
    case StoredType::Real: return QString::number(c.real, 'g', 15);
    case StoredType::Text: case StoredType::Blob: return QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size()));
    }
    return {};
}

QVariant PackedRow::stored(int column) const
{
    const StoredCell c = cell(column);
    switch (c.type) {
    case StoredType::Null: return {};
    case StoredType::Integer: return QVariant(qlonglong(c.integer));
    case StoredType::Real: return QVariant(c.real);
    // Text comes back as QString and Blob as QByteArray, so the variant's type keeps the two
    // apart.
    case StoredType::Text: return QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size()));
    case StoredType::Blob: return QByteArray(c.bytes.data(), qsizetype(c.bytes.size()));
    }
    return {};
}

bool sameValue(const StoredCell &a, const StoredCell &b)
{
    // Different stored types never match: integer 1, real 1.0 and text "1" are three different
    // values.
    if (a.type != b.type)
        return false;
    switch (a.type) {
    case StoredType::Null: return true;
    case StoredType::Integer: return a.integer == b.integer;
    case StoredType::Real: return a.real == b.real;
    case StoredType::Text: case StoredType::Blob: return a.bytes == b.bytes;
    }
    return false;
}

bool PackedRow::sameCell(int column, PackedRow other) const
{
    return sameValue(cell(column), other.cell(column));
}

RowData PackedRow::with(int column, const QVariant &stored) const
{
    const int n = columnCount();
    std::vector<StoredCell> cells(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        cells[size_t(c)] = cell(c);
    // `keep` must outlive fromCells below, because target.bytes points into it.
    QByteArray keep; // owns the new cell's bytes until packed
    if (column >= 0 && column < n) {
        StoredCell &target = cells[size_t(column)];
        target = StoredCell{};
        // An invalid or null variant leaves the target as StoredCell{}, the same cell
        // RowData::nulls packs.
        if (stored.isValid() && !stored.isNull()) {
            switch (stored.typeId()) {
            // Bool is stored as integer 1 or 0.
            case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Bool:
            case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
                target.type = StoredType::Integer;
                target.integer = stored.toLongLong();
                break;
            case QMetaType::Double: case QMetaType::Float:
                target.type = StoredType::Real;
                target.real = stored.toDouble();
                break;
            case QMetaType::QByteArray:
                target.type = StoredType::Blob;
                keep = stored.toByteArray();
                target.bytes = std::string_view(keep.constData(), size_t(keep.size()));
                break;
            // Any other type, a QDate for example, is stored as its QVariant::toString text.
            default:
                target.type = StoredType::Text;
                keep = stored.toString().toUtf8();
                target.bytes = std::string_view(keep.constData(), size_t(keep.size()));
                break;
            }
        }
    }
    return RowData::fromCells(cells.data(), n);
}

// --- packing ---

size_t PackedRow::payloadSize(const StoredCell *cells, int columns)
{
    size_t payload = 0;
    for (int c = 0; c < columns; ++c)
        payload += cellPayload(cells[c]);
    return payload;
}

size_t PackedRow::packedSize(int columns, size_t payload)
{
    // The offset width depends only on the payload size, the same test pack uses.
    return headerSize(columns, payload > kNarrowLimit) + payload;
}

void PackedRow::pack(const StoredCell *cells, int columns, size_t payload, char *out)
{
    const bool wide = payload > kNarrowLimit;
    auto *p = reinterpret_cast<uint8_t *>(out);
    p[0] = uint8_t(columns & 0xFF);
    p[1] = uint8_t((columns >> 8) & 0xFF);
    p[2] = wide ? kWideEnds : 0;
    uint8_t *types = p + kFixedHeader;
    // The type bytes are zeroed first because each column's code is OR-ed into its half.
    std::memset(types, 0, (size_t(columns) + 1) / 2);
    uint8_t *ends = types + (size_t(columns) + 1) / 2;
    char *values = out + headerSize(columns, wide);
    uint32_t at = 0;
    for (int c = 0; c < columns; ++c) {
        const StoredCell &cell = cells[c];
        types[c / 2] |= uint8_t(uint8_t(cell.type) << (c % 2 * 4));
        switch (cell.type) {
        case StoredType::Null: break;
        case StoredType::Integer: {
            const size_t n = integerBytes(cell.integer);
            for (size_t i = 0; i < n; ++i)
                values[at + i] = char(uint8_t(uint64_t(cell.integer) >> (8 * i)));
            at += uint32_t(n);
            break;
        }
        case StoredType::Real: std::memcpy(values + at, &cell.real, sizeof(double)); at += sizeof(double); break;
        case StoredType::Text: case StoredType::Blob:
            // An empty text or blob copies nothing, since its data pointer may be null.
            if (!cell.bytes.empty())
                std::memcpy(values + at, cell.bytes.data(), cell.bytes.size());
            at += uint32_t(cell.bytes.size());
            break;
        }
        uint8_t *e = ends + size_t(c) * (wide ? 4 : 2);
        // Writing two bytes is enough when narrow, because narrow means the payload is at most
        // 0xFFFF.
        e[0] = uint8_t(at);
        e[1] = uint8_t(at >> 8);
        if (wide) {
            e[2] = uint8_t(at >> 16);
            e[3] = uint8_t(at >> 24);
        }
    }
}

// The text and blob views point into the statement's own column memory. So the cells must be
// packed before the statement steps again, and the returned payload is what packedSize and pack
// expect.
size_t PackedRow::readCells(sqlite3_stmt *stmt, int columns, StoredCell *out)
{
    size_t payload = 0;
    for (int c = 0; c < columns; ++c) {
        StoredCell &cell = out[c];
        cell = StoredCell{};
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            cell.type = StoredType::Integer;
            cell.integer = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            cell.type = StoredType::Real;
            cell.real = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT: {
            cell.type = StoredType::Text;
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            // A null column pointer reads as empty text of the reported length.
            cell.bytes = std::string_view(t ? t : "", size_t(sqlite3_column_bytes(stmt, c)));
            break;
        }
        case SQLITE_BLOB: {
            cell.type = StoredType::Blob;
            const auto *b = static_cast<const char *>(sqlite3_column_blob(stmt, c));
            cell.bytes = std::string_view(b ? b : "", size_t(sqlite3_column_bytes(stmt, c)));
            break;
        }
        // SQLITE_NULL lands here, and the cell stays StoredCell{}.
        default:
            break;
        }
        payload += cellPayload(cell);
    }
    return payload;
}

// --- a row of its own ---

RowData &RowData::operator=(const RowData &other)
{
    // Builds a fresh copy of the other row's bytes and moves it in; a self-assignment is skipped.
    if (this != &other)
        *this = copyOf(other.view());
    return *this;
}

RowData RowData::fromCells(const StoredCell *cells, int columns)
{
    const size_t payload = PackedRow::payloadSize(cells, columns);
    RowData row;
    // The buffer is sized exactly for the header and the payload.
    row.buf_.reset(new char[PackedRow::packedSize(columns, payload)]);
    PackedRow::pack(cells, columns, payload, row.buf_.get());
    return row;
}

RowData RowData::nulls(int columns)
{
    const std::vector<StoredCell> cells(static_cast<size_t>(columns));
    return fromCells(cells.data(), columns);
}

RowData RowData::fromStatement(sqlite3_stmt *stmt, int columns)
{
    std::vector<StoredCell> cells(static_cast<size_t>(columns));
    PackedRow::readCells(stmt, columns, cells.data());
    return fromCells(cells.data(), columns);
}

RowData RowData::copyOf(PackedRow row)
{
    RowData copy;
    // A row with no bytes copies to a RowData with no buffer.
    if (const size_t n = row.byteSize()) {
        copy.buf_.reset(new char[n]);
        std::memcpy(copy.buf_.get(), row.data(), n);
    }
    return copy;
}

} // namespace data
