#include "PinyinTable.h"

#include <algorithm>
#include <array>
#include <memory>

namespace search {

namespace {

// The Han characters of the Basic Multilingual Plane (the blocks from CJK Extension A
// to the compatibility ideographs) are looked up by their code directly: a search asks
// for the readings of every character of hundreds of thousands of names.
constexpr char32_t kDirectFrom = 0x3400;
constexpr char32_t kDirectTo = 0xFB00;

// For each character of that range, its place in kCharacters plus one; 0: none.
const std::uint16_t *directPlaces()
{
    static const std::unique_ptr<std::uint16_t[]> places = [] {
        using namespace pinyin_data;
        auto table = std::make_unique<std::uint16_t[]>(kDirectTo - kDirectFrom);
        std::fill_n(table.get(), kDirectTo - kDirectFrom, std::uint16_t(0));
        for (int at = 0; at < kCharacterCount && at < 0xFFFF; ++at)
            if (kCharacters[at] >= kDirectFrom && kCharacters[at] < kDirectTo)
                table[kCharacters[at] - kDirectFrom] = std::uint16_t(at + 1);
        return table;
    }();
    return places.get();
}

std::span<const std::uint16_t> readingsAt(size_t at)
{
    using namespace pinyin_data;
    return {kReadings + kFirstReading[at], kReadings + kFirstReading[at + 1]};
}

} // namespace

std::span<const std::uint16_t> pinyinReadings(char32_t character)
{
    using namespace pinyin_data;
    if (character < kDirectFrom)
        return {};
    if (character < kDirectTo) {
        const std::uint16_t place = directPlaces()[character - kDirectFrom];
        return place ? readingsAt(size_t(place - 1)) : std::span<const std::uint16_t>{};
    }
    const std::uint32_t *const end = kCharacters + kCharacterCount;
    const std::uint32_t *const found = std::lower_bound(kCharacters, end, std::uint32_t(character));
    if (found == end || *found != character)
        return {};
    return readingsAt(size_t(found - kCharacters));
}

} // namespace search
