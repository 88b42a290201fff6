#include "NameMatch.h"

#include "PinyinTable.h"

#include <QChar>

#include <algorithm>

namespace search {

namespace {

enum PathFlags : unsigned char {
    kWholeReading = 1, // a character matched by all of one of its readings
    kPartReading = 2,  // by more than its first letter, less than all
    kInitial = 4,      // by its first letter only
};

bool skippable(char32_t c)
{
    return c < 0x10000 ? (QChar::isSpace(c) || QChar::isPunct(c) || QChar::isSymbol(c)) : false;
}

// What was typed without blanks: "zhang san" is typed for 张三 as well.
std::u32string withoutBlanks(const std::u32string &typed)
{
    std::u32string out;
    std::copy_if(typed.begin(), typed.end(), std::back_inserter(out), [](char32_t c) { return !QChar::isSpace(c); });
    return out;
}

// A typed u stands for ü (stored as v) too: lu finds 吕 as lv does.
bool sameLetter(char32_t typed, char reading)
{
    return typed == char32_t(reading) || (typed == U'u' && reading == 'v');
}

struct PinyinPath {
    int start = -1; // the stored character the match begins at; -1: not reached
    unsigned char flags = 0;
};

// Walks the stored characters from every allowed start at once, each step taking one
// character: as typed, or by a leading part of one of its readings; blanks and
// punctuation inside the name may be passed over. Returns the earliest end reached
// with the whole of `typed` consumed.
NameMatch matchPinyin(const SearchText &stored, const std::u32string &typed, bool fromStartOnly)
{
    const std::u32string &text = stored.folded;
    const size_t n = text.size();
    const size_t m = typed.size();
    if (m == 0 || n == 0)
        return {};
    std::vector<PinyinPath> reach((n + 1) * (m + 1));
    const auto at = [&](size_t i, size_t j) -> PinyinPath & { return reach[i * (m + 1) + j]; };
    const auto arrive = [&](size_t i, size_t j, int start, unsigned char flags) {
        PinyinPath &path = at(i, j);
        // Whole readings rank above initials: keep the path that has them.
        if (path.start < 0 || ((flags & (kWholeReading | kPartReading)) && !(path.flags & (kWholeReading | kPartReading))))
            path = {start, flags};
    };
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || !fromStartOnly)
            arrive(i, 0, int(i), 0);
        const char32_t c = text[i];
        std::span<const std::uint16_t> readings;
        bool readingsLooked = false;
        for (size_t j = 0; j < m; ++j) {
            const PinyinPath path = at(i, j);
            if (path.start < 0)
                continue;
            if (j > 0 && skippable(c))
                arrive(i + 1, j, path.start, path.flags);
            if (typed[j] == c)
                arrive(i + 1, j + 1, path.start, path.flags);
            if (!readingsLooked) {
                readings = pinyinReadings(c);
                readingsLooked = true;
            }
            for (const std::uint16_t id : readings) {
                const std::string_view reading = pinyinSyllable(id);
                size_t k = 0;
                while (k < reading.size() && j + k < m && sameLetter(typed[j + k], reading[k])) {
                    ++k;
                    const unsigned char kind = k == reading.size() ? kWholeReading : k == 1 ? kInitial : kPartReading;
                    arrive(i + 1, j + k, path.start, path.flags | kind);
                }
            }
        }
        if (at(i + 1, m).start >= 0) {
            const PinyinPath found = at(i + 1, m);
            const bool initialsOnly = !(found.flags & (kWholeReading | kPartReading));
            MatchKind kind = MatchKind::Substring;
            if (found.start == 0)
                kind = initialsOnly ? MatchKind::Initials : MatchKind::Pinyin;
            return {kind, stored.source[size_t(found.start)], stored.source[i + 1]};
        }
    }
    return {};
}

NameMatch literalMatch(const SearchText &stored, const SearchText &typed)
{
    const std::u32string &text = stored.folded;
    const std::u32string &key = typed.folded;
    if (key.empty())
        return {};
    const size_t found = text.find(key);
    if (found == std::u32string::npos)
        return {};
    const MatchKind kind = found > 0 ? MatchKind::Substring : key.size() == text.size() ? MatchKind::Exact : MatchKind::Prefix;
    return {kind, stored.source[found], stored.source[found + key.size()]};
}

} // namespace

NameMatch matchName(const SearchText &stored, const SearchText &typed)
{
    const NameMatch literal = literalMatch(stored, typed);
    if (literal.kind == MatchKind::Exact || literal.kind == MatchKind::Prefix)
        return literal;
    const std::u32string key = withoutBlanks(typed.folded);
    if (const NameMatch fromStart = matchPinyin(stored, key, true))
        return fromStart;
    if (literal)
        return literal;
    return matchPinyin(stored, key, false);
}

NameMatch matchName(QStringView stored, QStringView typed)
{
    return matchName(foldForSearch(stored), foldForSearch(typed));
}

NameMatch matchSubstring(const SearchText &stored, const SearchText &typed)
{
    NameMatch found = literalMatch(stored, typed);
    if (found)
        found.kind = MatchKind::Substring;
    return found;
}

bool phoneMatches(QStringView stored, QStringView typed)
{
    const QString key = phoneDigits(typed);
    return key.size() >= 3 && phoneDigits(stored).contains(key);
}

} // namespace search
