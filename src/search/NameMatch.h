// Whether a stored text is found by what the user typed, how well, and where: as typed
// (case, width and traditional or simplified characters aside), and for Chinese names
// also by pinyin without tones (zhangsan), initials (zs) and their mixes (zhangs, 张s,
// zhang三), under every reading of each character (重庆 by cq and zq).
#pragma once

#include "SearchText.h"

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace search {

// Best first: the order results are ranked in.
enum class MatchKind {
    Exact,     // the whole text, as typed
    Prefix,    // the start of the text, as typed
    Pinyin,    // from the start, by pinyin (whole readings, or a mix with initials or characters)
    Initials,  // from the start, by the first letters of the readings
    Substring, // anywhere else, as typed or by pinyin
    None,
};

struct NameMatch {
    MatchKind kind = MatchKind::None;
    int begin = 0; // the part matched, in UTF-16 units of the stored text
    int end = 0;

    explicit operator bool() const { return kind != MatchKind::None; }
};

// What the user typed, made ready once for matching against many stored texts.
struct TypedText {
    explicit TypedText(QStringView typed);

    SearchText folded;
    std::u32string joined; // folded, without blanks: "zhang san" is typed for 张三 as well
    QString digits;        // its phone digits
};

// A name, company, subject, title or group name against what was typed.
NameMatch matchName(const SearchText &stored, const TypedText &typed);
NameMatch matchName(QStringView stored, QStringView typed);

// A short field as the index keeps it: folded but for the case of its ASCII letters, in
// Latin-1 or UTF-16 units; the part matched in those units.
NameMatch matchKept(std::string_view latin1, const TypedText &typed);
NameMatch matchKept(std::u16string_view utf16, const TypedText &typed);

// A long text (notes): where what was typed occurs as typed, or no match.
NameMatch matchSubstring(const SearchText &stored, const TypedText &typed);

// A phone number: the typed digits among the stored number's digits (`storedDigits`,
// its phoneDigits()), blanks, dashes and a leading +86 aside ("13800000001" finds
// "138 0000 0001"), marked in the number as stored. Fewer than three typed digits find
// nothing: they would find almost every number.
NameMatch matchPhone(QStringView stored, QStringView storedDigits, const TypedText &typed);
NameMatch matchPhone(QStringView stored, QStringView typed);
// Whether `typed` has digits enough to find phone numbers by.
bool findsPhoneNumbers(const TypedText &typed);
// Whether every phone number `after` (typed on from `before`) finds, `before` found
// too: not when `before` had too few digits to find any and `after` has enough.
bool phoneHitsNarrow(const TypedText &before, const TypedText &after);

} // namespace search
