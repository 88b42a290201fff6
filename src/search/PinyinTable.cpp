#include "PinyinTable.h"

#include <algorithm>

namespace search {

std::span<const std::uint16_t> pinyinReadings(char32_t character)
{
    using namespace pinyin_data;
    const std::uint32_t *const end = kCharacters + kCharacterCount;
    const std::uint32_t *const found = std::lower_bound(kCharacters, end, std::uint32_t(character));
    if (found == end || *found != character)
        return {};
    const auto at = size_t(found - kCharacters);
    return {kReadings + kFirstReading[at], kReadings + kFirstReading[at + 1]};
}

} // namespace search
