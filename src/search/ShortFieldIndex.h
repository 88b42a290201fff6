// The short fields of the whole file kept in memory for the quick search: names,
// companies, phone numbers, task subjects, memo titles, group names and the like, each
// folded once. A search ranks its hits by how they match, then by the item's latest
// touch; a text typed on from the last search is looked for among the last hits only.
#pragma once

#include "NameMatch.h"
#include "SearchText.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace data {
class Connection;
}

namespace search {

// The kinds of item the search finds, in the order their groups are listed.
enum class ItemKind { Contact, Call, Visit, File, Task, Memo, ContactGroup, MemoGroup };

struct SearchHit {
    ItemKind kind;
    qint64 id;
    QString text; // the field as stored, for showing with the matched part marked
    NameMatch match;
    qint64 touched; // seconds since the epoch of the item's latest call, visit or reminder; 0: never
    QString title;  // whose the text is (a contact's name, a task's subject), when the text is not that; or empty
};

class ShortFieldIndex {
public:
    // Adds or replaces field `field` of an item; an empty text takes it out. A phone
    // number matches by its digits.
    void put(ItemKind kind, qint64 id, int field, const QString &text, bool phone = false);
    // Takes out every field of an item.
    void remove(ItemKind kind, qint64 id);
    // Sets when an item was last touched (0: never).
    void setTouched(ItemKind kind, qint64 id, qint64 touched);

    // The best `limit` hits for `typed`, best first; one hit an item (its best field).
    std::vector<SearchHit> find(QStringView typed, size_t limit);

    size_t fieldCount() const { return fields_.size() - free_.size(); }
    // The bytes the index holds for its texts, folded and as stored.
    size_t textBytes() const;

private:
    struct Field {
        ItemKind kind;
        qint64 id;
        int field;
        bool phone;
        bool live;
        std::uint32_t letters; // bit per letter a..z that can begin a reading or stands in the text
        QString text;
        SearchText folded;
        QString digits; // a phone number's digits
    };

    static std::uint64_t itemKey(ItemKind kind, qint64 id) { return (std::uint64_t(kind) << 56) ^ std::uint64_t(id); }
    void dropNarrowing();

    std::vector<Field> fields_;
    std::vector<size_t> free_;                                    // slots of fields taken out, for reuse
    std::unordered_map<std::uint64_t, std::vector<size_t>> items_; // an item's fields
    std::unordered_map<std::uint64_t, qint64> touched_;            // an item's latest touch
    // The last search and the fields it matched: a text typed on from it matches only
    // among them. Dropped on any change.
    QString lastTyped_;
    std::vector<size_t> lastMatched_;
    bool narrowing_ = false;
};

// Reads the short fields of every contact, log, task, memo and group of the open file
// into a new index, with each item's latest touch; on a connection of the caller's,
// which may be one of its own off the user-interface thread.
ShortFieldIndex readShortFields(data::Connection &connection);

// Reads the row `rowId` of `table` again into the index after it was inserted, changed
// or deleted (a row that is gone is taken out), with the latest touch of a contact whose
// call or visit it is. False when the table holds nothing the index keeps.
bool readRowWritten(data::Connection &connection, ShortFieldIndex &index, const char *table, qint64 rowId);

} // namespace search
