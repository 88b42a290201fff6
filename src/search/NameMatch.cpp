#include "NameMatch.h"

#include "PinyinTable.h"

#include <QChar>

#include <algorithm>
#include <span>
#include <utility>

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
    int start = -1; // the unit of the text the match begins at; -1: not reached
    unsigned char flags = 0;
};

// Walks the text's characters from every start at once, each step taking one character:
// as typed, or by a leading part of one of its readings; blanks and punctuation inside
// the name may be passed over. Returns the earliest end reached from the text's start
// with the whole of `typed` consumed, or else the earliest reached from elsewhere; in
// units of the text. One walk for both: a search walks hundreds of thousands of names.
template <class Text>
NameMatch matchPinyin(const Text &text, const std::u32string &typed)
{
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
        // A path from the text's start ranks above one from elsewhere, then whole
        // readings above initials: keep the path that has them.
        const bool fromStart = start == 0;
        const bool heldFromStart = path.start == 0;
        if (path.start < 0 || (fromStart && !heldFromStart)
            || (fromStart == heldFromStart && (flags & (kWholeReading | kPartReading))
                && !(path.flags & (kWholeReading | kPartReading))))
            path = {start, flags};
    };
    NameMatch elsewhere;
    for (size_t i = 0; i < n;) {
        const auto [c, width] = text.decode(i);
        const size_t next = i + width;
        arrive(i, 0, int(i), 0);
        std::span<const std::uint16_t> readings;
        bool readingsLooked = false;
        int passable = -1; // whether c may be passed over; looked up once needed
        for (size_t j = 0; j < m; ++j) {
            const PinyinPath path = at(i, j);
            if (path.start < 0)
                continue;
            if (j > 0 && passable < 0)
                passable = skippable(c) ? 1 : 0;
            if (j > 0 && passable == 1)
                arrive(next, j, path.start, path.flags);
            if (typed[j] == c)
                arrive(next, j + 1, path.start, path.flags);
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
                    arrive(next, j + k, path.start, path.flags | kind);
                }
            }
        }
        const PinyinPath found = at(next, m);
        if (found.start == 0) {
            const bool initialsOnly = !(found.flags & (kWholeReading | kPartReading));
            return {initialsOnly ? MatchKind::Initials : MatchKind::Pinyin, 0, int(next)};
        }
        if (found.start > 0 && !elsewhere)
            elsewhere = {MatchKind::Substring, found.start, int(next)};
        // Found elsewhere, and no path from the start goes on: nothing better comes.
        if (elsewhere) {
            bool fromStartGoesOn = false;
            for (size_t row = next; row <= std::min(n, next + 1) && !fromStartGoesOn; ++row)
                for (size_t j = 0; j <= m && !fromStartGoesOn; ++j)
                    fromStartGoesOn = at(row, j).start == 0;
            if (!fromStartGoesOn)
                return elsewhere;
        }
        i = next;
    }
    return elsewhere;
}

// Where `key` first stands in the text as it is, in units of the text.
template <class Text>
NameMatch literalMatch(const Text &text, const std::u32string &key)
{
    if (key.empty())
        return {};
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const size_t width = text.decode(i).second;
        size_t at = i;
        size_t k = 0;
        while (k < key.size() && at < n) {
            const auto [c, w] = text.decode(at);
            if (c != key[k])
                break;
            at += w;
            ++k;
        }
        if (k == key.size()) {
            const MatchKind kind = i > 0 ? MatchKind::Substring : at == n ? MatchKind::Exact : MatchKind::Prefix;
            return {kind, int(i), int(at)};
        }
        i += width;
    }
    return {};
}

template <class Text>
NameMatch matchNameIn(const Text &text, const TypedText &typed)
{
    const NameMatch literal = literalMatch(text, typed.folded.folded);
    if (literal.kind == MatchKind::Exact || literal.kind == MatchKind::Prefix)
        return literal;
    const NameMatch pinyin = matchPinyin(text, typed.joined);
    if (pinyin.kind == MatchKind::Pinyin || pinyin.kind == MatchKind::Initials || !literal)
        return pinyin;
    return literal;
}

// A folded text as a SearchText holds it, a character a unit.
struct FoldedText {
    const std::u32string &chars;
    size_t size() const { return chars.size(); }
    std::pair<char32_t, size_t> decode(size_t i) const { return {chars[i], 1}; }
};

char32_t lowered(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// A kept text: folded but for its ASCII letters' case, lowered as they are read.
struct KeptLatin1 {
    std::string_view chars;
    size_t size() const { return chars.size(); }
    std::pair<char32_t, size_t> decode(size_t i) const { return {lowered(char32_t(static_cast<unsigned char>(chars[i]))), 1}; }
};

struct KeptUtf16 {
    std::u16string_view chars;
    size_t size() const { return chars.size(); }
    std::pair<char32_t, size_t> decode(size_t i) const
    {
        const char16_t c = chars[i];
        if (QChar::isHighSurrogate(c) && i + 1 < chars.size() && QChar::isLowSurrogate(chars[i + 1]))
            return {QChar::surrogateToUcs4(c, chars[i + 1]), 2};
        return {lowered(c), 1};
    }
};

// A SearchText's match in its stored text's units.
NameMatch inStoredUnits(const SearchText &stored, NameMatch match)
{
    if (match)
        match = {match.kind, stored.source[size_t(match.begin)], stored.source[size_t(match.end)]};
    return match;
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
    return inStoredUnits(stored, matchNameIn(FoldedText{stored.folded}, typed));
}

NameMatch matchKept(std::string_view latin1, const TypedText &typed)
{
    return matchNameIn(KeptLatin1{latin1}, typed);
}

NameMatch matchKept(std::u16string_view utf16, const TypedText &typed)
{
    return matchNameIn(KeptUtf16{utf16}, typed);
}

NameMatch matchName(QStringView stored, QStringView typed)
{
    return matchName(foldForSearch(stored), TypedText(typed));
}

NameMatch matchSubstring(const SearchText &stored, const TypedText &typed)
{
    NameMatch found = inStoredUnits(stored, literalMatch(FoldedText{stored.folded}, typed.folded.folded));
    if (found)
        found.kind = MatchKind::Substring;
    return found;
}

NameMatch matchPhone(QStringView stored, QStringView storedDigits, const TypedText &typed)
{
    if (!findsPhoneNumbers(typed))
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

bool findsPhoneNumbers(const TypedText &typed)
{
    return typed.digits.size() >= kFewestPhoneDigits;
}

bool phoneHitsNarrow(const TypedText &before, const TypedText &after)
{
    return findsPhoneNumbers(before) || !findsPhoneNumbers(after);
}

} // namespace search
