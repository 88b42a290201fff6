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

constexpr qsizetype kFewestPhoneDigits = 3;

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
    // One table of paths per thread, reused: a search walks hundreds of thousands of names.
    thread_local std::vector<PinyinPath> reach;
    reach.assign((n + 1) * (m + 1), PinyinPath{});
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

NameMatch literalMatch(const SearchText &stored, const TypedText &typed)
{
    const std::u32string &text = stored.folded;
    const std::u32string &key = typed.folded.folded;
    if (key.empty())
        return {};
    const size_t found = text.find(key);
    if (found == std::u32string::npos)
        return {};
    const MatchKind kind = found > 0 ? MatchKind::Substring : key.size() == text.size() ? MatchKind::Exact : MatchKind::Prefix;
    return {kind, stored.source[found], stored.source[found + key.size()]};
}

} // namespace

TypedText::TypedText(QStringView typed)
    : folded(foldForSearch(typed)), digits(phoneDigits(typed))
{
    std::copy_if(folded.folded.begin(), folded.folded.end(), std::back_inserter(joined),
                 [](char32_t c) { return !QChar::isSpace(c); });
}

NameMatch matchName(const SearchText &stored, const TypedText &typed)
{
    const NameMatch literal = literalMatch(stored, typed);
    if (literal.kind == MatchKind::Exact || literal.kind == MatchKind::Prefix)
        return literal;
    if (const NameMatch fromStart = matchPinyin(stored, typed.joined, true))
        return fromStart;
    if (literal)
        return literal;
    return matchPinyin(stored, typed.joined, false);
}

NameMatch matchName(QStringView stored, QStringView typed)
{
    return matchName(foldForSearch(stored), TypedText(typed));
}

NameMatch matchSubstring(const SearchText &stored, const TypedText &typed)
{
    NameMatch found = literalMatch(stored, typed);
    if (found)
        found.kind = MatchKind::Substring;
    return found;
}

NameMatch matchPhone(QStringView stored, QStringView storedDigits, const TypedText &typed)
{
    if (typed.digits.size() < kFewestPhoneDigits)
        return {};
    const qsizetype at = storedDigits.indexOf(typed.digits);
    if (at < 0)
        return {};
    // Where the n-th digit of the number as stored stands (its length past the last);
    // the digits a leading +86 or 0086 took off come before the first one kept.
    const auto positionOfDigit = [stored](qsizetype digit) {
        for (qsizetype i = 0; i < stored.size(); ++i)
            if (stored[i].isDigit() && digit-- == 0)
                return int(i);
        return int(stored.size());
    };
    const qsizetype dropped = qsizetype(std::count_if(stored.begin(), stored.end(), [](QChar c) { return c.isDigit(); }))
        - storedDigits.size();
    const MatchKind kind = at > 0 ? MatchKind::Substring
        : typed.digits.size() == storedDigits.size() ? MatchKind::Exact : MatchKind::Prefix;
    return {kind, positionOfDigit(dropped + at), positionOfDigit(dropped + at + typed.digits.size() - 1) + 1};
}

NameMatch matchPhone(QStringView stored, QStringView typed)
{
    return matchPhone(stored, phoneDigits(stored), TypedText(typed));
}

bool phoneHitsNarrow(const TypedText &before, const TypedText &after)
{
    return before.digits.size() >= kFewestPhoneDigits || after.digits.size() < kFewestPhoneDigits;
}

} // namespace search
