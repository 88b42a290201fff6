#include "RowArena.h"

#include <cstring>

namespace data {

char *RowArena::allocate(size_t bytes)
{
    if (bytes > kLargestBlock / 4)
        return bytes_.takeAlone(bytes); // a row this large gets a block of its own; the newest keeps its room
    return bytes_.take(bytes);
}

PackedRow RowArena::add(const StoredCell *cells, int columns, size_t payload)
{
    char *at = allocate(PackedRow::packedSize(columns, payload));
    PackedRow::pack(cells, columns, payload, at);
    return PackedRow(at);
}

PackedRow RowArena::add(PackedRow row)
{
    const size_t n = row.byteSize();
    if (n == 0)
        return {};
    char *at = allocate(n);
    std::memcpy(at, row.data(), n);
    return PackedRow(at);
}

} // namespace data
