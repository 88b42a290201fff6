// Build-time tool: reads the Unihan readings (every Mandarin reading of every character,
// from the fields kMandarin, kHanyuPinyin, kXHC1983 and kTGHZ2013) and writes them as a
// C++ source of compact tables: the toneless syllables once, each character with the
// syllables it is read as, most common reading first.
//   make_pinyin_table UNIHAN_READINGS.txt OUT.cpp
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Decodes UTF-8; malformed bytes are skipped (the file is well formed).
std::u32string decode(const std::string &text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + size_t(length) > text.size()) {
            ++i;
            continue;
        }
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        out.push_back(c);
        i += size_t(length);
    }
    return out;
}

// A reading without its tone, in the letters people type: ü as v.
std::string toneless(const std::u32string &reading)
{
    static const std::map<char32_t, char> letters = {
        {U'ā', 'a'}, {U'á', 'a'}, {U'ǎ', 'a'}, {U'à', 'a'}, {U'ē', 'e'}, {U'é', 'e'}, {U'ě', 'e'}, {U'è', 'e'},
        {U'ê', 'e'}, {U'ế', 'e'}, {U'ề', 'e'}, {U'ī', 'i'}, {U'í', 'i'}, {U'ǐ', 'i'}, {U'ì', 'i'}, {U'ō', 'o'},
        {U'ó', 'o'}, {U'ǒ', 'o'}, {U'ò', 'o'}, {U'ū', 'u'}, {U'ú', 'u'}, {U'ǔ', 'u'}, {U'ù', 'u'}, {U'ü', 'v'},
        {U'ǖ', 'v'}, {U'ǘ', 'v'}, {U'ǚ', 'v'}, {U'ǜ', 'v'}, {U'ń', 'n'}, {U'ň', 'n'}, {U'ǹ', 'n'}, {U'ḿ', 'm'},
    };
    std::string out;
    for (const char32_t c : reading) {
        if (c >= U'a' && c <= U'z')
            out.push_back(char(c));
        else if (const auto found = letters.find(c); found != letters.end())
            out.push_back(found->second);
        // combining tone marks and anything else carry no letter
    }
    return out;
}

// The readings of one field's value: "lǔ", "10093.130:xī,lǔ 74609.020:lǔ,xī" or "0765.120:lǔ".
std::vector<std::string> readingsOf(const std::string &value)
{
    std::vector<std::string> readings;
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
        const size_t colon = word.find(':');
        std::istringstream list(colon == std::string::npos ? word : word.substr(colon + 1));
        std::string reading;
        while (std::getline(list, reading, ','))
            if (std::string plain = toneless(decode(reading)); !plain.empty())
                readings.push_back(plain);
    }
    return readings;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_pinyin_table UNIHAN_READINGS.txt OUT.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "make_pinyin_table: cannot read " << argv[1] << '\n';
        return 1;
    }
    // The most common reading (kMandarin) first, then the dictionaries' in file order.
    static const std::map<std::string, int> fieldOrder = {
        {"kMandarin", 0}, {"kTGHZ2013", 1}, {"kXHC1983", 2}, {"kHanyuPinyin", 3}};
    std::map<char32_t, std::map<int, std::vector<std::string>>> byCharacter;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("U+", 0) != 0)
            continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            continue;
        const auto field = fieldOrder.find(line.substr(tab1 + 1, tab2 - tab1 - 1));
        if (field == fieldOrder.end())
            continue;
        const auto character = char32_t(std::stoul(line.substr(2, tab1 - 2), nullptr, 16));
        byCharacter[character][field->second] = readingsOf(line.substr(tab2 + 1));
    }
    if (byCharacter.empty()) {
        std::cerr << "make_pinyin_table: no readings in " << argv[1] << '\n';
        return 1;
    }

    std::vector<std::string> syllables;
    std::map<std::string, int> syllableIds;
    std::vector<uint32_t> characters;
    std::vector<uint32_t> firstReading;
    std::vector<uint16_t> readings;
    for (const auto &[character, fields] : byCharacter) {
        std::vector<int> own;
        for (const auto &[order, list] : fields)
            for (const std::string &reading : list) {
                auto [found, added] = syllableIds.try_emplace(reading, int(syllables.size()));
                if (added)
                    syllables.push_back(reading);
                if (std::find(own.begin(), own.end(), found->second) == own.end())
                    own.push_back(found->second);
            }
        characters.push_back(uint32_t(character));
        firstReading.push_back(uint32_t(readings.size()));
        for (const int id : own)
            readings.push_back(uint16_t(id));
    }
    firstReading.push_back(uint32_t(readings.size()));

    std::ofstream out(argv[2]);
    out << "// Generated by make_pinyin_table from the Unihan readings; do not edit.\n"
           "#include \"PinyinTable.h\"\n\nnamespace search::pinyin_data {\n\n";
    out << "const std::string_view kSyllables[] = {";
    for (size_t i = 0; i < syllables.size(); ++i)
        out << (i % 12 == 0 ? "\n    " : " ") << '"' << syllables[i] << "\",";
    out << "\n};\nconst int kSyllableCount = " << syllables.size() << ";\n\n";
    const auto writeArray = [&out](const char *type, const char *name, const auto &values) {
        out << "const " << type << ' ' << name << "[] = {";
        for (size_t i = 0; i < values.size(); ++i)
            out << (i % 16 == 0 ? "\n    " : " ") << values[i] << ',';
        out << "\n};\n";
    };
    writeArray("std::uint32_t", "kCharacters", characters);
    out << "const int kCharacterCount = " << characters.size() << ";\n";
    writeArray("std::uint32_t", "kFirstReading", firstReading);
    writeArray("std::uint16_t", "kReadings", readings);
    out << "\n} // namespace search::pinyin_data\n";
    if (!out) {
        std::cerr << "make_pinyin_table: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
