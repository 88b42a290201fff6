/*
 * Folds text for the quick search one character at a time and records, for every folded character,
 * where its source character starts, so a match found in folded text can be marked in the stored
 * text. ASCII is handled inline, with only A–Z lowered. Every other character goes through a
 * per-thread cache that runs ICU's traditional-to-simplified transliteration and then NFKC case
 * folding, so each distinct character is folded once per thread. keepForSearch gives the same
 * folding in UTF-16 but leaves ASCII case alone. phoneDigits reduces a phone number to its digits.
 */
#include "SearchText.h"

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <unordered_map>

namespace search {

namespace {

// Folds characters other than ASCII through ICU, once each per thread: traditional to
// simplified, then compatibility forms and case (NFKC with case folding).
class CharacterFolding {
public:
    CharacterFolding()
    {
        UErrorCode status = U_ZERO_ERROR;
        // Each ICU step is optional: if creating it fails, its pointer stays null and fold() skips
        // it, so a character passes through unchanged at worst.
        simplified_.reset(icu::Transliterator::createInstance("Traditional-Simplified", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            simplified_.reset();
        status = U_ZERO_ERROR;
        caseless_ = icu::Normalizer2::getNFKCCasefoldInstance(status);
        if (U_FAILURE(status))
            caseless_ = nullptr;
    }

    const std::u32string &fold(char32_t c)
    {
        // try_emplace adds an empty entry the first time a character is seen and fills it in place
        // below. The returned reference stays valid because unordered_map never moves its elements
        // on rehash.
        auto [found, added] = folded_.try_emplace(c);
        if (!added)
            return found->second;
        icu::UnicodeString text{UChar32(c)};
        // Transliterating first lets the simplified form be normalized as well.
        if (simplified_)
            simplified_->transliterate(text);
        if (caseless_) {
            UErrorCode status = U_ZERO_ERROR;
            icu::UnicodeString normal = caseless_->normalize(text, status);
            if (U_SUCCESS(status))
                text = normal;
        }
        // The loop walks by code point, so one input can fold to several characters; for example,
        // NFKC case folding turns the ligature ﬁ into "fi".
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
            found->second.push_back(char32_t(text.char32At(i)));
        return found->second;
    }

private:
    std::unique_ptr<icu::Transliterator> simplified_;
    const icu::Normalizer2 *caseless_ = nullptr; // owned by ICU
    // The cache of every character folded so far on this thread. It only grows.
    std::unordered_map<char32_t, std::u32string> folded_;
};

// The folding of this thread, its characters folded so far kept.
CharacterFolding &folding()
{
    // thread_local gives each thread its own transliterator and cache, so fold() needs no locking.
    thread_local CharacterFolding perThread;
    return perThread;
}

} // namespace

// For example, "Ａb" folds to "ab" with source {0, 1, 2}. A character stored as a surrogate pair
// followed by "x" gives source {0, 2, 3}.
SearchText foldForSearch(QStringView text)
{
    SearchText out;
    out.folded.reserve(size_t(text.size()));
    out.source.reserve(size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype start = i;
        char32_t c = text[i++].unicode();
        // An unpaired surrogate is not combined and is folded on its own as a single code unit.
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        if (c < 0x80) {
            // ASCII bypasses the ICU cache. Every character that a non-ASCII one folds into takes
            // the same start.
            out.folded.push_back(c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c);
            out.source.push_back(int(start));
            continue;
        }
        for (const char32_t f : folding().fold(c)) {
            out.folded.push_back(f);
            out.source.push_back(int(start));
        }
    }
    // The closing entry makes source[i + 1] the end of the span of the last character as well.
    out.source.push_back(int(text.size()));
    return out;
}

// Unlike foldForSearch, ASCII is copied with its case kept. Folded characters above U+FFFF are
// encoded again as surrogate pairs.
void keepForSearch(QStringView text, std::u16string &kept)
{
    kept.clear();
    kept.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i++].unicode();
        if (c < 0x80) {
            kept.push_back(char16_t(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i < text.size() && text[i].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[i++].unicode());
        for (const char32_t f : folding().fold(c)) {
            // A supplementary character does not fit one char16_t, so it is written as a high and
            // low pair.
            if (QChar::requiresSurrogates(f)) {
                kept.push_back(QChar::highSurrogate(f));
                kept.push_back(QChar::lowSurrogate(f));
            } else {
                kept.push_back(char16_t(f));
            }
        }
    }
}

// digitValue maps any Unicode decimal digit, such as a full-width one, to an ASCII digit.
QString phoneDigits(QStringView text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c.isDigit())
            digits.append(QChar(u'0' + c.digitValue()));
    const QStringView trimmed = text.trimmed();
    // "86" is dropped only after a leading "+" (blanks before it are ignored). "0086" is dropped
    // wherever the digits start with it, so "0086 10 1234" gives "101234".
    if (trimmed.startsWith(u'+') && digits.startsWith(QStringLiteral("86")))
        digits.remove(0, 2);
    else if (digits.startsWith(QStringLiteral("0086")))
        digits.remove(0, 4);
    return digits;
}

} // namespace search
