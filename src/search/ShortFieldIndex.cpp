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
#include <optional>

namespace search {

namespace {

std::uint32_t letterBit(char32_t c)
{
    return c >= U'a' && c <= U'z' ? std::uint32_t(1) << (c - U'a') : 0;
}

// The letters a field can be found by at a character's start: its own Latin letters and
// the first letter of every reading of its Han characters.
std::uint32_t lettersOf(const std::u32string &folded)
{
    std::uint32_t letters = 0;
    for (const char32_t c : folded) {
        letters |= letterBit(c);
        if (c >= 0x2E80)
            for (const std::uint16_t id : pinyinReadings(c))
                letters |= letterBit(char32_t(pinyinSyllable(id).front()));
    }
    return letters;
}

} // namespace

void ShortFieldIndex::put(ItemKind kind, qint64 id, int field, const QString &text, bool phone)
{
    dropNarrowing();
    if (text.trimmed().isEmpty()) {
        const auto item = items_.find(itemKey(kind, id));
        if (item == items_.end())
            return;
        std::vector<size_t> &own = item->second;
        const auto existing = std::find_if(own.begin(), own.end(), [&](size_t at) { return fields_[at].field == field; });
        if (existing != own.end()) {
            fields_[*existing] = Field{kind, id, field, false, false, 0, {}, {}, {}};
            free_.push_back(*existing);
            own.erase(existing);
        }
        if (own.empty())
            items_.erase(item);
        return;
    }
    std::vector<size_t> &own = items_[itemKey(kind, id)];
    const auto existing = std::find_if(own.begin(), own.end(), [&](size_t at) { return fields_[at].field == field; });
    Field stored{kind, id, field, phone, true, 0, text, foldForSearch(text), phone ? phoneDigits(text) : QString()};
    stored.letters = lettersOf(stored.folded.folded);
    if (existing != own.end()) {
        fields_[*existing] = std::move(stored);
        return;
    }
    size_t at = fields_.size();
    if (!free_.empty()) {
        at = free_.back();
        free_.pop_back();
        fields_[at] = std::move(stored);
    } else {
        fields_.push_back(std::move(stored));
    }
    own.push_back(at);
}

void ShortFieldIndex::remove(ItemKind kind, qint64 id)
{
    dropNarrowing();
    const auto found = items_.find(itemKey(kind, id));
    if (found == items_.end())
        return;
    for (const size_t at : found->second) {
        fields_[at] = Field{kind, id, 0, false, false, 0, {}, {}, {}};
        free_.push_back(at);
    }
    items_.erase(found);
    touched_.erase(itemKey(kind, id));
}

void ShortFieldIndex::setTouched(ItemKind kind, qint64 id, qint64 touched)
{
    if (touched > 0)
        touched_[itemKey(kind, id)] = touched;
    else
        touched_.erase(itemKey(kind, id));
}

std::vector<SearchHit> ShortFieldIndex::find(QStringView typed, size_t limit)
{
    const TypedText key(typed);
    if (key.joined.empty()) {
        dropNarrowing();
        return {};
    }
    const std::uint32_t needed = letterBit(key.joined.front());

    // A text typed on from the last one can only match where the last one did (phone
    // numbers too, unless the last one had too few digits to find any).
    const bool narrowed = narrowing_ && typed.startsWith(lastTyped_) && phoneHitsNarrow(TypedText(lastTyped_), key);
    std::vector<size_t> matched;
    std::unordered_map<std::uint64_t, SearchHit> best;
    const auto consider = [&](size_t at) {
        const Field &field = fields_[at];
        if (!field.phone && needed && !(field.letters & needed))
            return;
        const NameMatch match = field.phone ? matchPhone(field.text, field.digits, key) : matchName(field.folded, key);
        if (!match)
            return;
        matched.push_back(at);
        const std::uint64_t item = itemKey(field.kind, field.id);
        const auto [slot, added] = best.try_emplace(item, SearchHit{field.kind, field.id, field.text, match, 0, {}});
        if (!added && int(match.kind) < int(slot->second.match.kind))
            slot->second = SearchHit{field.kind, field.id, field.text, match, 0, {}};
    };
    if (narrowed) {
        for (const size_t at : lastMatched_)
            consider(at);
    } else {
        for (size_t at = 0; at < fields_.size(); ++at)
            if (fields_[at].live)
                consider(at);
    }
    lastTyped_ = typed.toString();
    lastMatched_ = std::move(matched);
    narrowing_ = true;

    std::vector<SearchHit> hits;
    hits.reserve(best.size());
    for (auto &[item, hit] : best) {
        const auto touched = touched_.find(item);
        hit.touched = touched == touched_.end() ? 0 : touched->second;
        hits.push_back(std::move(hit));
    }
    const auto better = [](const SearchHit &a, const SearchHit &b) {
        if (a.match.kind != b.match.kind)
            return int(a.match.kind) < int(b.match.kind);
        if (a.touched != b.touched)
            return a.touched > b.touched;
        if (a.kind != b.kind)
            return int(a.kind) < int(b.kind);
        return a.id < b.id;
    };
    if (hits.size() > limit) {
        std::partial_sort(hits.begin(), hits.begin() + std::ptrdiff_t(limit), hits.end(), better);
        hits.resize(limit);
    } else {
        std::sort(hits.begin(), hits.end(), better);
    }
    // A contact's hit in another field than the name says whose it is (whose company).
    for (SearchHit &hit : hits) {
        if (hit.kind != ItemKind::Contact)
            continue;
        for (const size_t at : items_.at(itemKey(hit.kind, hit.id)))
            if (fields_[at].field == 1 && fields_[at].text != hit.text)
                hit.title = fields_[at].text;
    }
    return hits;
}

size_t ShortFieldIndex::textBytes() const
{
    size_t bytes = 0;
    for (const Field &field : fields_)
        if (field.live)
            bytes += size_t(field.text.size()) * 2 + field.folded.folded.size() * 4 + field.folded.source.size() * 4
                + size_t(field.digits.size()) * 2;
    return bytes;
}

void ShortFieldIndex::dropNarrowing()
{
    narrowing_ = false;
    lastTyped_.clear();
    lastMatched_.clear();
}

namespace {


// A stored date or date-time as seconds since the epoch, read as UTC (only the order
// matters); 0 when it is none.
qint64 touchOf(const QString &stored)
{
    const QDate day = data::parseStoredDate(stored);
    if (!day.isValid())
        return 0;
    const QTime time = data::parseStoredTime(stored);
    return (day.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

// A table's short fields: the id first, then the fields, then (optionally) the touch.
struct ShortFields {
    const char *table;
    ItemKind kind;
    const char *columns;
    const char *idColumn;
    int phoneFrom; // the first column that holds a phone number; -1: none
    bool lastIsTouch;
};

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

// Puts the fields of the row `rows` stands on; returns its id.
qint64 putRow(ShortFieldIndex &index, const ShortFields &table, data::Statement &rows)
{
    const int columns = rows.columnCount();
    const int fields = table.lastIsTouch ? columns - 1 : columns;
    const qint64 id = sqlite3_column_int64(rows.handle(), 0);
    for (int column = 1; column < fields; ++column)
        index.put(table.kind, id, column, rows.text(column), table.phoneFrom >= 0 && column >= table.phoneFrom);
    if (table.lastIsTouch)
        index.setTouched(table.kind, id, touchOf(rows.text(columns - 1)));
    return id;
}

void readContactTouches(ShortFieldIndex &index, data::Statement &latest)
{
    while (latest.step())
        index.setTouched(ItemKind::Contact, sqlite3_column_int64(latest.handle(), 0),
                         touchOf(latest.text(1)));
}

} // namespace

ShortFieldIndex readShortFields(data::Connection &connection)
{
    // In slices of rows, each a read of its own: a long read would keep the user's
    // writes on the other connection waiting for it to end.
    constexpr int kSlice = 4096;
    ShortFieldIndex index;
    for (const ShortFields &table : kShortFields) {
        data::Statement rows(connection.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? ORDER BY %3 LIMIT %4")
                                                      .arg(QLatin1String(table.columns), QLatin1String(table.table),
                                                           QLatin1String(table.idColumn))
                                                      .arg(kSlice));
        qint64 after = std::numeric_limits<qint64>::min();
        for (int read = kSlice; read == kSlice;) {
            rows.reset();
            rows.bind(1, after);
            for (read = 0; rows.step(); ++read)
                after = putRow(index, table, rows);
        }
    }
    data::Statement latest(connection.handle(), kLatestTouches + QStringLiteral(" GROUP BY CDE"));
    readContactTouches(index, latest);
    return index;
}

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
            putRow(index, fields, row);
        else
            index.remove(fields.kind, rowId);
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
    if (!contact)
        return true;
    index.setTouched(ItemKind::Contact, *contact, 0);
    data::Statement latest(connection.handle(), kLatestTouches + QStringLiteral(" WHERE CDE = ? GROUP BY CDE"));
    latest.bind(1, *contact);
    readContactTouches(index, latest);
    return true;
}

} // namespace search
