/*
 * Keeps the short text fields of several tables in memory for the quick search and answers each
 * keystroke by scanning them. Items live in parallel arrays indexed by item number, each with a
 * contiguous run of fields whose folded texts are stored in narrow_ (Latin-1) or wide_ (UTF-16),
 * and slots_ maps kind and id to an item by open addressing. Putting or removing an item only
 * marks the old copy dead; once dead items dominate, the whole index is rebuilt. find prefilters
 * items and fields by letter bitmasks, scans fields (on two threads for large sets), remembers the
 * matched fields so the next keystroke that extends the text scans only those, and re-matches only
 * the hits it returns. readShortFields loads the tables in slices through a bounded pipe to a
 * putter thread, then calls finishRead to stop text sharing and trim memory.
 */
#include "ShortFieldIndex.h"

#include "PinyinTable.h"

#include "data/Connection.h"
#include "data/DateText.h"
#include "data/Statement.h"
#include "store/ItemPlaces.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace search {

namespace {

// One bit per lowercase ASCII letter, with a at bit 0, so 'c' gives 4. Any other character gives 0
// and adds nothing to a mask.
std::uint32_t letterBit(char32_t c)
{
    return c >= U'a' && c <= U'z' ? std::uint32_t(1) << (c - U'a') : 0;
}

char32_t lowered(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// The letters a kept text can be found by: at a character's start (its own Latin letters
// and the first letter of every reading of its Han characters), and anywhere (every
// letter of those readings; u also for v, which a typed u matches).
struct Letters {
    std::uint32_t initials = 0;
    std::uint32_t all = 0;
};

// A character's own letter, lowered, counts as an initial. Each pinyin reading of the character
// adds its first letter as an initial and all its letters to all.
Letters lettersOf(std::u16string_view kept)
{
    Letters letters;
    for (size_t i = 0; i < kept.size(); ++i) {
        char32_t c = kept[i];
        if (QChar::isHighSurrogate(c) && i + 1 < kept.size() && QChar::isLowSurrogate(kept[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), kept[++i]);
        letters.initials |= letterBit(lowered(c));
        for (const std::uint16_t id : pinyinReadings(c)) {
            const std::string_view reading = pinyinSyllable(id);
            letters.initials |= letterBit(char32_t(reading.front()));
            for (const char letter : reading)
                letters.all |= letterBit(char32_t(letter)) | (letter == 'v' ? letterBit(U'u') : 0);
        }
    }
    // Initials are added to all, so a field whose letters hold every typed letter also holds the
    // first one.
    letters.all |= letters.initials;
    return letters;
}

// The letters a typed text needs: each of its own.
std::uint32_t lettersNeeded(const std::u32string &typed)
{
    std::uint32_t letters = 0;
    for (const char32_t c : typed)
        letters |= letterBit(c);
    return letters;
}

// The kind goes in the top byte and is XORed with the id. Shifts and a multiply then spread the
// bits, so that consecutive ids scatter over the low bits used as slot index.
std::uint64_t mixed(ItemKind kind, qint64 id)
{
    std::uint64_t x = (std::uint64_t(kind) << 56) ^ std::uint64_t(id);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return x;
}

// The digits of a phone number kept in Latin-1, as phoneDigits() takes them.
std::string_view phoneDigitsOf(std::string_view number, std::string &digits)
{
    digits.clear();
    for (const char c : number)
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    const size_t first = number.find_first_not_of(" \t");
    std::string_view kept = digits;
    if (first != std::string_view::npos && number[first] == '+' && kept.starts_with("86"))
        kept.remove_prefix(2);
    else if (kept.starts_with("0086"))
        kept.remove_prefix(4);
    return kept;
}

// Touches before the epoch become 0, and values past the uint32 range saturate at its maximum.
std::uint32_t touchSeconds(qint64 touched)
{
    return std::uint32_t(std::clamp<qint64>(touched, 0, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

// Linear probing over a power-of-two table, where a slot holds item + 1 and 0 means empty. The
// function returns the item's slot or the first empty one. It ends only because growSlots always
// leaves empty slots.
size_t ShortFieldIndex::slotOf(ItemKind kind, qint64 id) const
{
    const size_t mask = slots_.size() - 1;
    for (size_t slot = size_t(mixed(kind, id)) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0)
            return slot;
        const std::uint32_t item = held - 1;
        // A dead item keeps its slot: the same item put again takes it over.
        if (items_[item].id == id && (kinds_[item] & ~kDead) == std::uint8_t(kind))
            return slot;
    }
}

// An empty slots_ means nothing was ever put. A slot that still points at a dead item reads as
// absent.
std::optional<std::uint32_t> ShortFieldIndex::itemOf(ItemKind kind, qint64 id) const
{
    if (slots_.empty())
        return std::nullopt;
    const std::uint32_t held = slots_[slotOf(kind, id)];
    if (held == 0 || (kinds_[held - 1] & kDead))
        return std::nullopt;
    return held - 1;
}

void ShortFieldIndex::growSlots()
{
    // The load check counts every item, dead ones included, against three quarters of the table.
    if ((items_.size() + 1) * 4 <= slots_.size() * 3)
        return;
    // The table is rebuilt at the smallest power of two, at least 1024, that keeps live items
    // within two thirds of it. For example, 1000 live items need 3003 / 2 slots, so 2048. Dead
    // items are not re-entered.
    size_t size = 1024;
    while (size * 2 < (liveItems_ + 1) * 3)
        size *= 2;
    slots_.assign(size, 0);
    for (std::uint32_t item = 0; item < items_.size(); ++item)
        if (!(kinds_[item] & kDead))
            slots_[slotOf(ItemKind(kinds_[item]), items_[item].id)] = item + 1;
}

// The item's fields and texts stay in storage until compaction; only the counters and the dead
// flag change.
void ShortFieldIndex::killItem(std::uint32_t item)
{
    liveFields_ -= fieldCounts_[item];
    kinds_[item] |= kDead;
    --liveItems_;
    ++deadItems_;
}

void ShortFieldIndex::appendField(const NewField &given, std::uint32_t &letters)
{
    thread_local std::u16string kept;
    // The input is cut to 0xFFFF units, and the folded text is cut again because folding may
    // lengthen it. Its length must fit the field's 16-bit length.
    keepForSearch(QStringView(given.text).left(0xFFFF), kept);
    if (kept.size() > 0xFFFF)
        kept.resize(0xFFFF);
    const QStringView stored = QStringView(given.text).left(0xFFFF);
    std::uint8_t flags = given.phone ? kPhone : 0;
    // A field is refolded whenever its kept text differs from its stored text. Its stored text
    // must then be kept too, so that a hit can show and mark the original.
    if (stored != QStringView(kept.data(), qsizetype(kept.size())))
        flags |= kRefolded;
    // A refolded text is kept in UTF-16, its stored text right after it.
    const bool latin1 = !(flags & kRefolded) && std::all_of(kept.begin(), kept.end(), [](char16_t c) { return c < 0x100; });
    // Phone fields get no letters; they are found by digits only.
    const Letters found = given.phone ? Letters{} : lettersOf(kept);
    Field field{0, found.all, std::uint16_t(kept.size()), given.number, flags};
    if (!latin1)
        field.flags |= kWide;
    // A plain text already kept is shared (a refolded one has its stored text after it).
    // Phone numbers seldom repeat: they are not looked for.
    const bool shared = sharingTexts_ && !(flags & kRefolded) && !given.phone;
    // Sharing reuses an equal text already stored, so repeated values such as the same company
    // cost no new storage.
    const std::optional<std::uint32_t> same = shared ? sameText(field, kept) : std::nullopt;
    if (same) {
        field.offset = fields_[*same].offset;
    } else if (latin1) {
        field.offset = std::uint32_t(narrow_.size());
        for (const char16_t c : kept)
            narrow_.push_back(char(c));
    } else {
        field.offset = std::uint32_t(wide_.size());
        wide_.insert(wide_.end(), kept.begin(), kept.end());
    }
    if (flags & kRefolded) {
        // Layout in wide_: the kept text, one unit with the stored length, then the stored text.
        // storedText reads it back this way. The length fits because the stored text was cut to
        // 0xFFFF.
        wide_.push_back(char16_t(stored.size()));
        wide_.insert(wide_.end(), stored.utf16(), stored.utf16() + stored.size());
    }
    // The item's mask gathers only the initials of its fields, while each field keeps all its
    // letters for the finer test in find.
    letters |= found.initials;
    fields_.push_back(field);
    if (shared && !same)
        rememberText(std::uint32_t(fields_.size() - 1), kept);
}

namespace {

// Narrow and wide texts start from different seeds. sameText still checks width before comparing.
std::uint64_t hashOf(std::u16string_view kept, bool wide)
{
    std::uint64_t hash = wide ? 0x9e3779b97f4a7c15ULL : 0xcbf29ce484222325ULL;
    for (const char16_t c : kept)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash ^ (hash >> 29);
}

} // namespace

// Probes from the text's hash until an empty slot, skipping entries of another length or width. A
// narrow text is compared by widening each byte as unsigned.
std::optional<std::uint32_t> ShortFieldIndex::sameText(const Field &field, std::u16string_view kept) const
{
    if (texts_.empty())
        return std::nullopt;
    const bool wide = field.flags & kWide;
    const size_t mask = texts_.size() - 1;
    for (size_t slot = size_t(hashOf(kept, wide)) & mask; texts_[slot] != 0; slot = (slot + 1) & mask) {
        const Field &held = fields_[texts_[slot] - 1];
        if (held.length != field.length || bool(held.flags & kWide) != wide)
            continue;
        const bool same = wide ? std::equal(kept.begin(), kept.end(), wide_.data() + held.offset)
                               : std::equal(kept.begin(), kept.end(), narrow_.data() + held.offset,
                                            [](char16_t a, char b) { return a == char16_t(static_cast<unsigned char>(b)); });
        if (same)
            return texts_[slot] - 1;
    }
    return std::nullopt;
}

void ShortFieldIndex::rememberText(std::uint32_t field, std::u16string_view kept)
{
    // texts_ is kept at most half full. When it grows (doubling, at least 1024), each remembered
    // field is hashed again from the text rebuilt out of narrow_ or wide_.
    if ((textCount_ + 1) * 2 > texts_.size()) {
        std::vector<std::uint32_t> old = std::move(texts_);
        texts_.assign(std::max<size_t>(1024, old.size() * 2), 0);
        for (const std::uint32_t held : old)
            if (held != 0) {
                const Field &f = fields_[held - 1];
                std::u16string text;
                if (f.flags & kWide)
                    text.assign(wide_.data() + f.offset, f.length);
                else
                    for (std::uint32_t k = 0; k < f.length; ++k)
                        text.push_back(char16_t(static_cast<unsigned char>(narrow_[f.offset + k])));
                size_t slot = size_t(hashOf(text, f.flags & kWide)) & (texts_.size() - 1);
                while (texts_[slot] != 0)
                    slot = (slot + 1) & (texts_.size() - 1);
                texts_[slot] = held;
            }
    }
    const bool wide = fields_[field].flags & kWide;
    size_t slot = size_t(hashOf(kept, wide)) & (texts_.size() - 1);
    while (texts_[slot] != 0)
        slot = (slot + 1) & (texts_.size() - 1);
    // Entries hold field + 1, so 0 marks an empty slot.
    texts_[slot] = field + 1;
    ++textCount_;
}

void ShortFieldIndex::appendItem(ItemKind kind, qint64 id, std::uint32_t touched, const std::vector<NewField> &fields)
{
    // The table must grow before slotOf, since a rebuild moves every slot.
    growSlots();
    const size_t slot = slotOf(kind, id);
    // A live item with the same kind and id is replaced: it is killed, and its slot is taken by
    // the new copy.
    if (slots_[slot] != 0 && !(kinds_[slots_[slot] - 1] & kDead))
        killItem(slots_[slot] - 1);
    // An item with no fields left is only removed.
    if (fields.empty()) {
        compactWhenMostlyDead();
        return;
    }
    const auto item = std::uint32_t(items_.size());
    // firstField is the current end of fields_, so the fields appended next form this item's
    // contiguous run.
    items_.push_back(Item{id, std::uint32_t(fields_.size()), touched});
    std::uint32_t letters = 0;
    for (const NewField &field : fields)
        appendField(field, letters);
    kinds_.push_back(std::uint8_t(kind));
    fieldCounts_.push_back(std::uint8_t(fields.size()));
    letters_.push_back(letters);
    slots_[slot] = item + 1;
    ++liveItems_;
    liveFields_ += fields.size();
    compactWhenMostlyDead();
}

QString ShortFieldIndex::storedText(const Field &field) const
{
    if (field.flags & kRefolded) {
        const char16_t *at = wide_.data() + field.offset + field.length;
        return QString::fromUtf16(at + 1, *at);
    }
    if (field.flags & kWide)
        return QString::fromUtf16(wide_.data() + field.offset, field.length);
    return QString::fromLatin1(narrow_.data() + field.offset, field.length);
}

void ShortFieldIndex::putItem(ItemKind kind, qint64 id, const std::vector<ItemField> &fields, std::optional<qint64> touched)
{
    // Any put may change which fields match, so the remembered matches of the last search are
    // dropped.
    dropNarrowing();
    std::uint32_t seconds = 0;
    // Without a new touch, an item put again keeps its current one; a new item gets 0.
    if (touched)
        seconds = touchSeconds(*touched);
    else if (const std::optional<std::uint32_t> item = itemOf(kind, id))
        seconds = items_[*item].touched;
    thread_local std::vector<NewField> kept;
    kept.clear();
    for (const ItemField &field : fields)
        if (!field.text.trimmed().isEmpty())
            kept.push_back(NewField{std::uint8_t(field.field), field.phone, field.text});
    appendItem(kind, id, seconds, kept);
}

void ShortFieldIndex::remove(ItemKind kind, qint64 id)
{
    // Removing an item drops the remembered matches as well, since the last search may have
    // matched its fields.
    dropNarrowing();
    if (const std::optional<std::uint32_t> item = itemOf(kind, id)) {
        killItem(*item);
        compactWhenMostlyDead();
    }
}

void ShortFieldIndex::setTouched(ItemKind kind, qint64 id, qint64 touched)
{
    // Touches only order the hits, so the remembered matches stay usable.
    if (const std::optional<std::uint32_t> item = itemOf(kind, id))
        items_[*item].touched = touchSeconds(touched);
}

// Keeps the latest touch, so the list may name a contact more than once and in any order.
void ShortFieldIndex::raiseContactTouches(const std::vector<Touch> &touches)
{
    for (const Touch &touch : touches)
        if (const std::optional<std::uint32_t> item = itemOf(ItemKind::Contact, touch.contact))
            items_[*item].touched = std::max(items_[*item].touched, touchSeconds(touch.touched));
}

void ShortFieldIndex::compactWhenMostlyDead()
{
    // Compacts only from 4096 dead items, and only once they are at least as many as live ones.
    // For example, 5000 dead and 4000 live compact, while 5000 dead and 6000 live do not.
    if (deadItems_ < 4096 || deadItems_ < liveItems_)
        return;
    // Each live item is put again from its stored texts into a fresh index, which renumbers items
    // and fields. finishRead then trims that index before it replaces this one.
    ShortFieldIndex live;
    for (std::uint32_t item = 0; item < items_.size(); ++item) {
        if (kinds_[item] & kDead)
            continue;
        std::vector<NewField> fields;
        for (std::uint32_t at = items_[item].firstField; at < items_[item].firstField + fieldCounts_[item]; ++at)
            fields.push_back(NewField{fields_[at].number, bool(fields_[at].flags & kPhone), storedText(fields_[at])});
        live.appendItem(ItemKind(kinds_[item]), items_[item].id, items_[item].touched, fields);
    }
    live.finishRead();
    *this = std::move(live);
}

MatchKind ShortFieldIndex::scanField(const Field &field, const TypedText &typed, const std::string &typedDigits) const
{
    if (field.flags & kPhone) {
        // A phone field cannot match unless enough digits were typed.
        if (typedDigits.empty())
            return MatchKind::None;
        if (field.flags & kWide)
            return matchPhone(storedText(field), typed.digits.isEmpty() ? QStringView() : QStringView(typed.digits)).kind;
        thread_local std::string digits;
        const std::string_view number = phoneDigitsOf(std::string_view(narrow_.data() + field.offset, field.length), digits);
        const size_t at = number.find(typedDigits);
        if (at == std::string_view::npos)
            return MatchKind::None;
        // The position decides the kind. For the number "13800000001", "138" is a Prefix, "0001"
        // is a Substring at 7, and the whole number is Exact.
        return at > 0 ? MatchKind::Substring : typedDigits.size() == number.size() ? MatchKind::Exact : MatchKind::Prefix;
    }
    if (field.flags & kWide)
        return matchKept(std::u16string_view(wide_.data() + field.offset, field.length), typed).kind;
    return matchKept(std::string_view(narrow_.data() + field.offset, field.length), typed).kind;
}

std::vector<SearchHit> ShortFieldIndex::find(QStringView typed, size_t limit)
{
    const TypedText key(typed);
    // An empty typed text finds nothing and also ends narrowing.
    if (key.joined.empty()) {
        dropNarrowing();
        return {};
    }
    // needed is the bit of the first typed character, which the item's initials must contain (0
    // when that character is no letter, so no filter). allNeeded holds every typed letter, and
    // each of them must appear in a field's letters.
    const std::uint32_t needed = letterBit(key.joined.front());
    const std::uint32_t allNeeded = lettersNeeded(key.joined);
    // Phone numbers are looked at only for enough digits; what has a character beyond
    // Latin-1 matches no text kept in Latin-1.
    const std::string typedDigits = findsPhoneNumbers(key) ? key.digits.toStdString() : std::string();
    const bool latin1Typed = std::all_of(key.joined.begin(), key.joined.end(), [](char32_t c) { return c < 0x100; });

    // A text typed on from the last one can only match where the last one did (phone
    // numbers too, unless the last one had too few digits to find any).
    const bool narrowed = narrowing_ && typed.startsWith(lastTyped_) && phoneHitsNarrow(TypedText(lastTyped_), key);
    // Each part of the items is scanned on its own: a large one is split between this
    // thread and a helper, so that a keystroke over the whole file is answered at once.
    struct Scan {
        std::vector<Candidate> candidates;
        std::vector<Matched> matched; // every field that matched, by item
    };
    const auto consider = [&](Scan &scan, std::uint32_t item, const Matched *only, const Matched *onlyEnd) {
        if (kinds_[item] & kDead)
            return;
        // An item that fails the initial test may still match on a phone field when digits are
        // typed.
        const bool lettersFit = !needed || (letters_[item] & needed);
        if (!lettersFit && typedDigits.empty())
            return;
        MatchKind best = MatchKind::None;
        const auto look = [&](std::uint32_t at) {
            const Field &field = fields_[at];
            // Text fields are skipped unless the item's initials fit, the field holds every typed
            // letter, and, when the typed text goes beyond Latin-1, the field is wide. Phone
            // fields are always scanned.
            if (!(field.flags & kPhone)
                && (!lettersFit || (field.letters & allNeeded) != allNeeded || (!latin1Typed && !(field.flags & kWide))))
                return;
            const MatchKind kind = scanField(field, key, typedDigits);
            if (kind == MatchKind::None)
                return;
            scan.matched.push_back({item, at});
            // min keeps the best kind; this relies on None ordering after every real kind, which
            // is also why best starts as None.
            best = std::min(best, kind);
        };
        // When narrowing, only the fields that matched last time are scanned.
        if (only) {
            for (; only != onlyEnd; ++only)
                look(only->field);
        } else {
            for (std::uint32_t at = items_[item].firstField; at < items_[item].firstField + fieldCounts_[item]; ++at)
                look(at);
        }
        if (best != MatchKind::None)
            scan.candidates.push_back({best, items_[item].touched, kinds_[item], item});
    };
    // Scans items [from, to), or the fields of lastMatched_ [from, to) (their runs by item).
    const auto scanPart = [&](Scan &scan, size_t from, size_t to) {
        if (!narrowed) {
            for (size_t item = from; item < to; ++item)
                consider(scan, std::uint32_t(item), nullptr, nullptr);
            return;
        }
        // lastMatched_ lists each item's fields consecutively, so each run is one item and is
        // considered once.
        for (size_t at = from; at < to;) {
            size_t runEnd = at + 1;
            while (runEnd < to && lastMatched_[runEnd].item == lastMatched_[at].item)
                ++runEnd;
            consider(scan, lastMatched_[at].item, lastMatched_.data() + at, lastMatched_.data() + runEnd);
            at = runEnd;
        }
    };
    const size_t total = narrowed ? lastMatched_.size() : items_.size();
    constexpr size_t kSplitFrom = 20000;
    Scan first;
    // The scan is split only from 20000 items or remembered fields and with at least two hardware
    // threads.
    if (total < kSplitFrom || std::thread::hardware_concurrency() < 2) {
        scanPart(first, 0, total);
    } else {
        size_t half = total / 2;
        // A run of one item's fields stays whole.
        while (narrowed && half > 0 && half < total && lastMatched_[half].item == lastMatched_[half - 1].item)
            ++half;
        Scan second;
        // The helper works on `second` by reference and is joined before `second` is read.
        // Appending its results after the first half keeps the item order of lastMatched_.
        std::thread helper([&] { scanPart(second, half, total); });
        scanPart(first, 0, half);
        helper.join();
        first.candidates.insert(first.candidates.end(), second.candidates.begin(), second.candidates.end());
        first.matched.insert(first.matched.end(), second.matched.begin(), second.matched.end());
    }
    std::vector<Candidate> &candidates = first.candidates;
    std::vector<Matched> &matched = first.matched;
    // Every matched field is remembered, not only those of the hits returned, so the next
    // keystroke misses none.
    lastTyped_ = typed.toString();
    lastMatched_ = std::move(matched);
    narrowing_ = true;

    // Better match kind first, then later touch, then kind, then id. This gives a total order, so
    // equal searches list hits alike.
    const auto better = [this](const Candidate &a, const Candidate &b) {
        if (a.match != b.match)
            return int(a.match) < int(b.match);
        if (a.touched != b.touched)
            return a.touched > b.touched;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return items_[a.item].id < items_[b.item].id;
    };
    // partial_sort orders only the first `limit` candidates, so a limit of 0 returns no hits.
    if (candidates.size() > limit) {
        std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(limit), candidates.end(), better);
        candidates.resize(limit);
    } else {
        std::sort(candidates.begin(), candidates.end(), better);
    }

    // Only the hits shown are matched again on their stored texts, for the part to mark.
    std::vector<SearchHit> hits;
    hits.reserve(candidates.size());
    for (const Candidate &candidate : candidates) {
        const Item &item = items_[candidate.item];
        const Field *const first = fields_.data() + item.firstField;
        const Field *const end = first + fieldCounts_[candidate.item];
        // The field shown is the first one whose scan gave the item's best kind. The item is
        // dropped if none does or if the full match on its stored text fails.
        const Field *const best = std::find_if(first, end, [&](const Field &field) {
            return scanField(field, key, typedDigits) == candidate.match;
        });
        if (best == end)
            continue;
        const QString text = storedText(*best);
        const NameMatch match = (best->flags & kPhone) ? matchPhone(text, phoneDigits(text), key)
                                                      : matchName(foldForSearch(text), key);
        if (!match)
            continue;
        SearchHit hit{ItemKind(candidate.kind), item.id, text, match, qint64(item.touched), {}};
        // A contact's hit in another field than the name says whose it is (whose company).
        if (hit.kind == ItemKind::Contact && best->number != 1) {
            const Field *const name = std::find_if(first, end, [](const Field &field) { return field.number == 1; });
            if (name != end)
                hit.title = storedText(*name);
        }
        hits.push_back(std::move(hit));
    }
    return hits;
}

size_t ShortFieldIndex::memoryBytes() const
{
    // Sums the reserved capacity, not the size, of the arrays listed.
    return items_.capacity() * sizeof(Item) + kinds_.capacity() + fieldCounts_.capacity()
        + letters_.capacity() * sizeof(std::uint32_t) + fields_.capacity() * sizeof(Field) + narrow_.capacity()
        + wide_.capacity() * sizeof(char16_t) + slots_.capacity() * sizeof(std::uint32_t)
        + lastMatched_.capacity() * sizeof(Matched);
}

void ShortFieldIndex::finishRead()
{
    // After loading, texts are no longer shared: later puts store their own copies, and the
    // sharing table is freed.
    sharingTexts_ = false;
    texts_ = {};
    textCount_ = 0;
    items_.shrink_to_fit();
    kinds_.shrink_to_fit();
    fieldCounts_.shrink_to_fit();
    letters_.shrink_to_fit();
    fields_.shrink_to_fit();
    narrow_.shrink_to_fit();
    wide_.shrink_to_fit();
}

void ShortFieldIndex::dropNarrowing()
{
    narrowing_ = false;
    lastTyped_.clear();
    lastMatched_.clear();
    // shrink_to_fit returns the memory of a large last result.
    lastMatched_.shrink_to_fit();
}

namespace {


// A stored date or date-time as seconds since the epoch, read as UTC (only the order
// matters); 0 when it is none. The stored form is read directly, a read takes hundreds
// of thousands; any other goes the general way.
qint64 touchOf(std::string_view stored)
{
    // Reads `count` decimal digits at `at`. It fails on a non-digit or on the end of the text.
    const auto number = [stored](size_t at, size_t count, int &value) {
        value = 0;
        for (size_t k = at; k < at + count; ++k) {
            if (k >= stored.size() || stored[k] < '0' || stored[k] > '9')
                return false;
            value = value * 10 + (stored[k] - '0');
        }
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The fast path takes exactly "YYYY-MM-DD" or that form followed by a blank and "hh:mm:ss", 19
    // characters in all. A date-only text leaves the time at midnight.
    const bool dated = stored.size() >= 10 && number(0, 4, year) && stored[4] == '-' && number(5, 2, month)
        && stored[7] == '-' && number(8, 2, day) && (stored.size() == 10 || stored[10] == ' ');
    const bool timed = stored.size() == 19 && number(11, 2, hour) && stored[13] == ':' && number(14, 2, minute)
        && stored[16] == ':' && number(17, 2, second) && QTime::isValid(hour, minute, second);
    QDate date;
    QTime time;
    // A shape that matches but has an impossible date, such as month 13, yields an invalid QDate
    // and returns 0 without trying the general parsers.
    if (dated && (stored.size() == 10 || timed)) {
        date = QDate(year, month, day);
        time = QTime(hour, minute, second);
    } else {
        const QString text = QString::fromUtf8(stored.data(), qsizetype(stored.size()));
        date = data::parseStoredDate(text);
        time = data::parseStoredTime(text);
    }
    if (!date.isValid())
        return 0;
    // Days since the epoch times 86400, plus seconds of the day. Dates before the epoch come out
    // negative, and touchSeconds clamps them to 0.
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

std::string_view bytesAt(data::Statement &row, int column)
{
    // A NULL column gives a null pointer, which becomes an empty view. The view points into
    // SQLite's row buffer and is only valid until the next step or reset.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row.handle(), column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(row.handle(), column))) : std::string_view();
}

// A table's short fields: the id first, then the fields, then (optionally) the touch.
struct ShortFields {
    const char *table;
    ItemKind kind;
    const char *columns;
    const char *idColumn;
    int phoneFrom; // the first column that holds a phone number; -1: none
    // When set, the last column is a date read as the item's touch and is not indexed.
    bool lastIsTouch;
};

// Column 0 is the id; every other column's position is its field number. For contacts, phoneFrom 4
// marks CUSHF_MOB and the columns after it as phone numbers.
constexpr ShortFields kShortFields[] = {
    {"CUSHF", ItemKind::Contact,
     "CUSHF_CDE, CUSHF_NAM, CUSHF_ENG_NAM, CUSHF_INC, CUSHF_MOB, CUSHF_INC_TEL, CUSHF_INC_FAX, CUSHF_INC_HOME",
     "CUSHF_CDE", 4, false},
    {"CUSVST", ItemKind::Visit, "CUSVST_ID, CUSVST_ME, CUSVST_HE, CUSVST_DTE", "CUSVST_ID", -1, true},
    {"CUSFLE", ItemKind::File, "CUSFLE_ID, CUSFLE_FILE_NAM", "CUSFLE_ID", -1, false},
    {"WRKHF", ItemKind::Task, "WRKHF_ID, WRKHF_ITEM, WRKHF_NOTE_DTE", "WRKHF_ID", -1, true},
    {"NTE", ItemKind::Memo, "NTE_ID, NTE_TITLE, NTE_NOT_DTE", "NTE_ID", -1, true},
    {"CUSGUP", ItemKind::ContactGroup, "CUSGUP_ID, CUSGUP_NAM", "CUSGUP_ID", -1, false},
    {"NTEGUP", ItemKind::MemoGroup, "NTEGUP_ID, NTEGUP_NAM", "NTEGUP_ID", -1, false},
};

// The latest call or visit of contacts, each contact's latest first in the result.
const QString kLatestTouches =
    QStringLiteral("SELECT CDE, MAX(DTE) FROM (SELECT CUSCAL_CDE AS CDE, CUSCAL_DTE AS DTE FROM CUSCAL "
                   "UNION ALL SELECT CUSVST_CDE, CUSVST_DTE FROM CUSVST)");

// A row of short fields as read, to be put into the index.
struct RowRead {
    ItemKind kind;
    qint64 id;
    std::vector<ShortFieldIndex::ItemField> fields;
    std::optional<qint64> touched; // none: the item keeps the one it has
};

// The row `rows` stands on.
RowRead rowAt(const ShortFields &table, data::Statement &rows)
{
    const int columns = rows.columnCount();
    // The touch column, when present, is not taken as a field.
    const int fields = table.lastIsTouch ? columns - 1 : columns;
    RowRead row{table.kind, sqlite3_column_int64(rows.handle(), 0), {}, std::nullopt};
    for (int column = 1; column < fields; ++column)
        if (sqlite3_column_bytes(rows.handle(), column) > 0)
            row.fields.push_back({column, rows.text(column), table.phoneFrom >= 0 && column >= table.phoneFrom});
    if (table.lastIsTouch)
        row.touched = touchOf(bytesAt(rows, columns - 1));
    return row;
}

void putRow(ShortFieldIndex &index, const RowRead &row)
{
    index.putItem(row.kind, row.id, row.fields, row.touched);
}

// Rows handed from the thread that reads them to the one that puts them into the index,
// a few slices at most waiting: reading the file and folding the texts take about as
// long, so the two go on side by side.
class RowPipe {
public:
    // Blocks while four slices wait, unless the pipe was stopped.
    void hand(std::vector<RowRead> slice)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return slices_.size() < kWaiting || stopped_; });
        slices_.push_back(std::move(slice));
        ready_.notify_one();
    }
    // The next slice; none once the reader is done and every slice was taken.
    std::optional<std::vector<RowRead>> take()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !slices_.empty() || done_ || stopped_; });
        // Once stopped, slices still waiting are dropped.
        if (slices_.empty() || stopped_)
            return std::nullopt;
        std::vector<RowRead> slice = std::move(slices_.front());
        slices_.pop_front();
        room_.notify_one();
        return slice;
    }
    void finish()
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
        ready_.notify_all();
    }
    // Either side failed: the other stops waiting.
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        ready_.notify_all();
        room_.notify_all();
    }

private:
    // Bounds the memory of rows read but not yet put.
    static constexpr size_t kWaiting = 4;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<std::vector<RowRead>> slices_;
    bool done_ = false;
    bool stopped_ = false;
};

} // namespace

ShortFieldIndex readShortFields(data::Connection &connection)
{
    ShortFieldIndex index;
    RowPipe pipe;
    std::exception_ptr putFailed;
    // Until the join, only the putter thread touches `index`.
    std::thread putter([&] {
        try {
            while (std::optional<std::vector<RowRead>> slice = pipe.take())
                for (const RowRead &row : *slice)
                    putRow(index, row);
        } catch (...) {
            // The failure is kept for the reading thread. Stopping the pipe means that later hands
            // no longer wait for room.
            putFailed = std::current_exception();
            pipe.stop();
        }
    });
    try {
        // In slices of rows, each a read of its own: a long read would keep the user's
        // writes on the other connection waiting for it to end.
        constexpr int kSlice = 4096;
        for (const ShortFields &table : kShortFields) {
            // Keyset paging on the id, starting below every id. A slice that comes back short ends
            // the table. For example, 8192 rows read as 4096, 4096 and one empty slice.
            data::Statement rows(connection.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT %4")
                                                          .arg(QLatin1String(table.columns), QLatin1String(table.table),
                                                               QLatin1String(table.idColumn))
                                                          .arg(kSlice));
            qint64 after = std::numeric_limits<qint64>::min();
            for (int read = kSlice; read == kSlice;) {
                // The statement is reset before binding again so it runs from the start with the
                // new lower bound.
                rows.reset();
                rows.bind(1, after);
                std::vector<RowRead> slice;
                slice.reserve(kSlice);
                for (read = 0; rows.step(); ++read) {
                    slice.push_back(rowAt(table, rows));
                    after = slice.back().id;
                }
                pipe.hand(std::move(slice));
            }
        }
    } catch (...) {
        // The putter is stopped and joined before rethrowing, because a std::thread still joinable
        // at destruction ends the program.
        pipe.stop();
        putter.join();
        throw;
    }
    // finish lets take() return nothing once the waiting slices are used up, which ends the
    // putter's loop.
    pipe.finish();
    putter.join();
    if (putFailed)
        std::rethrow_exception(putFailed);
    // The index is returned only after the putter joined and did not fail.
    index.finishRead();
    return index;
}

// The result is unsorted; raiseContactTouches keeps each contact's latest.
std::vector<Touch> readContactTouches(data::Connection &connection)
{
    // Every call and visit in turn, without a sort of them all; a contact may come more
    // than once.
    std::vector<Touch> touches;
    for (const char *sql : {"SELECT CUSCAL_CDE, CUSCAL_DTE FROM CUSCAL", "SELECT CUSVST_CDE, CUSVST_DTE FROM CUSVST"}) {
        data::Statement rows(connection.handle(), QString::fromLatin1(sql));
        while (rows.step())
            touches.push_back({sqlite3_column_int64(rows.handle(), 0), touchOf(bytesAt(rows, 1))});
    }
    return touches;
}

// Returns true when the table's rows bear on the index: one of kShortFields, CUSCAL or CUSVST.
bool readRowWritten(data::Connection &connection, ShortFieldIndex &index, const char *table, qint64 rowId)
{
    for (const ShortFields &fields : kShortFields) {
        if (std::strcmp(fields.table, table) != 0)
            continue;
        data::Statement row(connection.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                     .arg(QLatin1String(fields.columns), QLatin1String(fields.table),
                                                          QLatin1String(fields.idColumn)));
        row.bind(1, rowId);
        // Every field is put again: one emptied since is taken out by it.
        if (row.step())
            putRow(index, rowAt(fields, row));
        else
            index.remove(fields.kind, rowId);
        // A visit is also a contact's touch, so it goes on to the contact below.
        if (fields.kind != ItemKind::Visit)
            return true;
        break;
    }
    // A call or visit may be the contact's latest touch. One that is gone names no
    // contact any more: that contact keeps its touch until the index is read again.
    if (std::strcmp(table, "CUSCAL") != 0 && std::strcmp(table, "CUSVST") != 0)
        return false;
    const std::optional<qint64> contact = store::contactOfLogRow(
        connection, std::strcmp(table, "CUSCAL") == 0 ? store::ContactLog::Calls : store::ContactLog::Visits, rowId);
    // A row no longer found names no contact, so nothing is reset.
    if (!contact)
        return true;
    // The touch is reset first and then set from the query, so a contact left with no calls or
    // visits keeps 0. setTouched can lower the touch, unlike raiseContactTouches.
    index.setTouched(ItemKind::Contact, *contact, 0);
    data::Statement latest(connection.handle(), kLatestTouches + QStringLiteral(" WHERE CDE = ? GROUP BY CDE"));
    latest.bind(1, *contact);
    while (latest.step())
        index.setTouched(ItemKind::Contact, *contact, touchOf(bytesAt(latest, 1)));
    return true;
}

} // namespace search
