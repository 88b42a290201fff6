// Every Mandarin reading of every Han character, without tones, as people type them
// (ü as v): made at build time from the Unihan readings. A character's most common
// reading comes first.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace search {

namespace pinyin_data {
extern const char *const kSyllables[];
extern const int kSyllableCount;
extern const std::uint32_t kCharacters[]; // ascending
extern const int kCharacterCount;
extern const std::uint32_t kFirstReading[]; // kCharacterCount + 1 entries into kReadings
extern const std::uint16_t kReadings[];
} // namespace pinyin_data

// The readings of `character`, none for a character that is not Han.
std::vector<std::string_view> pinyinReadings(char32_t character);

} // namespace search
