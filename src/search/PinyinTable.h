// Every Mandarin reading of every Han character, without tones, as people type them
// (ü as v): made at build time from the Unihan readings. A character's most common
// reading comes first.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace search {

namespace pinyin_data {
extern const std::string_view kSyllables[]; // their lengths known: a match compares them by the million
extern const int kSyllableCount;
extern const std::uint32_t kCharacters[]; // ascending
extern const int kCharacterCount;
extern const std::uint32_t kFirstReading[]; // kCharacterCount + 1 entries into kReadings
extern const std::uint16_t kReadings[];
} // namespace pinyin_data

// The readings of `character` as syllable ids, none for a character that is not Han;
// the ids stay valid for the program's life.
std::span<const std::uint16_t> pinyinReadings(char32_t character);
// The letters of a syllable id.
inline std::string_view pinyinSyllable(std::uint16_t id)
{
    return pinyin_data::kSyllables[id];
}

} // namespace search
