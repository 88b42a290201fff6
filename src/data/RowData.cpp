#include "RowData.h"

#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace data {

// Layout: uint32 column count; that many type bytes, padded to 4; that many uint32
// end offsets into the payload; the payload (8 bytes per number, the bytes of texts).
static size_t headerSizeFor(int columns)
{
    return sizeof(uint32_t) + ((size_t(columns) + 3) & ~size_t(3)) + sizeof(uint32_t) * size_t(columns);
}

RowData::RowData(const RowData &other)
{
    if (other.buf_) {
        const size_t n = other.byteSize();
        buf_.reset(new char[n]);
        std::memcpy(buf_.get(), other.buf_.get(), n);
    }
}

RowData &RowData::operator=(const RowData &other)
{
    if (this != &other)
        *this = RowData(other);
    return *this;
}

int RowData::columnCount() const
{
    if (!buf_)
        return 0;
    uint32_t n;
    std::memcpy(&n, buf_.get(), sizeof n);
    return int(n);
}

size_t RowData::headerSize() const
{
    return headerSizeFor(columnCount());
}

const uint32_t *RowData::ends() const
{
    return reinterpret_cast<const uint32_t *>(buf_.get() + headerSize() - sizeof(uint32_t) * size_t(columnCount()));
}

size_t RowData::byteSize() const
{
    if (!buf_)
        return 0;
    const int n = columnCount();
    return headerSize() + (n ? ends()[n - 1] : 0);
}

RowData RowData::pack(const Cell *cells, int columns)
{
    size_t payload = 0;
    for (int c = 0; c < columns; ++c) {
        switch (cells[c].type) {
        case StoredType::Null: break;
        case StoredType::Integer: case StoredType::Real: payload += 8; break;
        case StoredType::Text: case StoredType::Blob: payload += cells[c].bytes.size(); break;
        }
    }
    const size_t header = headerSizeFor(columns);
    RowData row;
    row.buf_.reset(new char[header + payload]);
    char *p = row.buf_.get();
    const uint32_t n = uint32_t(columns);
    std::memcpy(p, &n, sizeof n);
    auto *types = reinterpret_cast<uint8_t *>(p + sizeof n);
    std::memset(types, 0, header - sizeof n - sizeof(uint32_t) * n);
    auto *endOffsets = reinterpret_cast<uint32_t *>(p + header - sizeof(uint32_t) * n);
    char *data = p + header;
    uint32_t at = 0;
    for (int c = 0; c < columns; ++c) {
        const Cell &cell = cells[c];
        types[c] = uint8_t(cell.type);
        switch (cell.type) {
        case StoredType::Null: break;
        case StoredType::Integer: std::memcpy(data + at, &cell.integer, 8); at += 8; break;
        case StoredType::Real: std::memcpy(data + at, &cell.real, 8); at += 8; break;
        case StoredType::Text: case StoredType::Blob:
            if (!cell.bytes.empty())
                std::memcpy(data + at, cell.bytes.data(), cell.bytes.size());
            at += uint32_t(cell.bytes.size());
            break;
        }
        endOffsets[c] = at;
    }
    return row;
}

RowData RowData::nulls(int columns)
{
    std::vector<Cell> cells(static_cast<size_t>(columns));
    return pack(cells.data(), columns);
}

RowData RowData::fromStatement(sqlite3_stmt *stmt, int columns)
{
    Cell cells[64];
    std::vector<Cell> many;
    Cell *out = cells;
    if (columns > 64) {
        many.resize(size_t(columns));
        out = many.data();
    }
    for (int c = 0; c < columns; ++c) {
        Cell &cell = out[c];
        cell = Cell{};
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
            cell.bytes = std::string_view(t ? t : "", size_t(sqlite3_column_bytes(stmt, c)));
            break;
        }
        case SQLITE_BLOB: {
            cell.type = StoredType::Blob;
            const auto *b = static_cast<const char *>(sqlite3_column_blob(stmt, c));
            cell.bytes = std::string_view(b ? b : "", size_t(sqlite3_column_bytes(stmt, c)));
            break;
        }
        default:
            break;
        }
    }
    return pack(out, columns);
}

RowData::Cell RowData::cell(int column) const
{
    Cell cell;
    if (!buf_ || column < 0 || column >= columnCount())
        return cell;
    const auto *types = reinterpret_cast<const uint8_t *>(buf_.get() + sizeof(uint32_t));
    cell.type = StoredType(types[column]);
    const uint32_t *e = ends();
    const uint32_t begin = column ? e[column - 1] : 0;
    const char *data = buf_.get() + headerSize() + begin;
    switch (cell.type) {
    case StoredType::Null: break;
    case StoredType::Integer: std::memcpy(&cell.integer, data, 8); break;
    case StoredType::Real: std::memcpy(&cell.real, data, 8); break;
    case StoredType::Text: case StoredType::Blob: cell.bytes = std::string_view(data, e[column] - begin); break;
    }
    return cell;
}

StoredType RowData::type(int column) const { return cell(column).type; }
int64_t RowData::integer(int column) const { return cell(column).integer; }
double RowData::real(int column) const { return cell(column).real; }
std::string_view RowData::bytes(int column) const { return cell(column).bytes; }

QString RowData::text(int column) const
{
    const Cell c = cell(column);
    switch (c.type) {
    case StoredType::Null: return {};
    case StoredType::Integer: return QString::number(c.integer);
    case StoredType::Real: return QString::number(c.real, 'g', 15);
    case StoredType::Text: case StoredType::Blob: return QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size()));
    }
    return {};
}

QVariant RowData::stored(int column) const
{
    const Cell c = cell(column);
    switch (c.type) {
    case StoredType::Null: return {};
    case StoredType::Integer: return QVariant(qlonglong(c.integer));
    case StoredType::Real: return QVariant(c.real);
    case StoredType::Text: return QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size()));
    case StoredType::Blob: return QByteArray(c.bytes.data(), qsizetype(c.bytes.size()));
    }
    return {};
}

RowData RowData::with(int column, const QVariant &stored) const
{
    const int n = columnCount();
    std::vector<Cell> cells(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
        cells[size_t(c)] = cell(c);
    QByteArray keep; // owns the new cell's bytes until packed
    if (column >= 0 && column < n) {
        Cell &target = cells[size_t(column)];
        target = Cell{};
        if (stored.isValid() && !stored.isNull()) {
            switch (stored.typeId()) {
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
            default:
                target.type = StoredType::Text;
                keep = stored.toString().toUtf8();
                target.bytes = std::string_view(keep.constData(), size_t(keep.size()));
                break;
            }
        }
    }
    return pack(cells.data(), n);
}

bool RowData::sameCell(int column, const RowData &other) const
{
    const Cell a = cell(column);
    const Cell b = other.cell(column);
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

} // namespace data
