#include "PinyinTable.h"

#include <algorithm>

namespace search {

std::vector<std::string_view> pinyinReadings(char32_t character)
{
    using namespace pinyin_data;
    const std::uint32_t *const end = kCharacters + kCharacterCount;
    const std::uint32_t *const found = std::lower_bound(kCharacters, end, std::uint32_t(character));
    if (found == end || *found != character)
        return {};
    const auto at = size_t(found - kCharacters);
    std::vector<std::string_view> readings;
    for (std::uint32_t i = kFirstReading[at]; i < kFirstReading[at + 1]; ++i)
        readings.emplace_back(kSyllables[kReadings[i]]);
    return readings;
}

} // namespace search
