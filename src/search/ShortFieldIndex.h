// The short fields of the whole file kept in memory for the quick search: names,
// companies, phone numbers, task subjects, memo titles, group names and the like, each
// folded once. A search ranks its hits by how they match, then by the item's latest
// touch; a text typed on from the last search is looked for among the last hits only.
// Kept compact: tens of thousands of contacts, tasks and memos are searched at every
// keystroke, in about the room the file takes for the same texts.
#pragma once

#include "NameMatch.h"
#include "SearchText.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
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

// When a contact was last touched by a call or visit, in seconds since the epoch.
struct Touch {
    qint64 contact;
    qint64 touched;
};

class ShortFieldIndex {
public:
    struct ItemField {
        int field;
        QString text;
        bool phone;
    };
    // Puts an item with all its fields (field numbers 1..255; empty ones left out) in
    // place of the one it had, with its latest touch (none given: the one it had). A
    // phone number matches by its digits. Only the first 65,535 UTF-16 units of a text
    // are kept: a short field is never that long.
    void putItem(ItemKind kind, qint64 id, const std::vector<ItemField> &fields, std::optional<qint64> touched);
    // Takes out every field of an item.
    void remove(ItemKind kind, qint64 id);
    // Sets when an item that has fields was last touched (0: never).
    void setTouched(ItemKind kind, qint64 id, qint64 touched);
    // Sets each contact's touch when it is later than the one it has.
    void raiseContactTouches(const std::vector<Touch> &touches);

    // The best `limit` hits for `typed`, best first; one hit an item (its best field).
    std::vector<SearchHit> find(QStringView typed, size_t limit);

    size_t fieldCount() const { return liveFields_; }
    // Every byte the index holds: its texts, its items and fields, and how it finds them.
    size_t memoryBytes() const;
    // Once a read is complete: gives back the room kept for growth, and stops sharing one
    // copy of a text among the fields that hold it (names, companies and subjects repeat
    // across a file; the table that finds them would cost more than later writes save).
    void finishRead();

private:
    enum FieldFlag : std::uint8_t {
        kWide = 1,     // kept in UTF-16 (else in Latin-1)
        kPhone = 2,    // matched by its digits
        kRefolded = 4, // kept otherwise than stored: the stored text follows in wide_, after its length
    };
    struct Field {
        std::uint32_t offset;  // into narrow_ or wide_
        std::uint32_t letters; // bit per letter a..z in the text or in a reading of its characters (u also for v)
        std::uint16_t length;  // in units of the text as kept
        std::uint8_t number;
        std::uint8_t flags;
    };
    struct Item {
        qint64 id;
        std::uint32_t firstField; // its fields follow each other in fields_
        std::uint32_t touched;    // seconds since the epoch; 0: never
    };
    struct Matched {
        std::uint32_t item;
        std::uint32_t field;
    };
    struct Candidate {
        MatchKind match;
        std::uint32_t touched;
        std::uint8_t kind;
        std::uint32_t item;
    };
    static constexpr std::uint8_t kDead = 0x80; // set on an item's kind once it was replaced or taken out
    // A field's text as given, kept for matching.
    struct NewField {
        std::uint8_t number;
        bool phone;
        QString text;
    };

    // The item of (kind, id), or none; a dead one is none.
    std::optional<std::uint32_t> itemOf(ItemKind kind, qint64 id) const;
    // The slot that holds (kind, id), or the empty one where it would go.
    size_t slotOf(ItemKind kind, qint64 id) const;
    void growSlots();
    // Appends a new item of those fields in place of the one it had, if any.
    void appendItem(ItemKind kind, qint64 id, std::uint32_t touched, const std::vector<NewField> &fields);
    void appendField(const NewField &field, std::uint32_t &letters);
    // The field holding the same kept text as `field`, to share its copy; or none.
    std::optional<std::uint32_t> sameText(const Field &field, std::u16string_view kept) const;
    void rememberText(std::uint32_t field, std::u16string_view kept);
    void killItem(std::uint32_t item);
    // Copies the live items into fresh storage once most of it is dead.
    void compactWhenMostlyDead();
    QString storedText(const Field &field) const;
    MatchKind scanField(const Field &field, const TypedText &typed, const std::string &typedDigits) const;
    void dropNarrowing();

    std::vector<Item> items_;
    std::vector<std::uint8_t> kinds_;       // an item's ItemKind, with kDead once dead
    std::vector<std::uint8_t> fieldCounts_; // an item's fields
    std::vector<std::uint32_t> letters_;    // bit per letter a..z an item's other fields than phones can be found by at a character
    std::vector<Field> fields_;
    std::vector<char> narrow_;     // texts kept in Latin-1
    std::vector<char16_t> wide_;   // texts kept in UTF-16, and stored texts of refolded fields
    std::vector<std::uint32_t> slots_; // open addressing of (kind, id): an item's place plus one; 0: empty
    // Until the read is finished: open addressing of kept texts, a field holding each plus one.
    std::vector<std::uint32_t> texts_;
    size_t textCount_ = 0;
    bool sharingTexts_ = true;
    size_t liveItems_ = 0;
    size_t deadItems_ = 0;
    size_t liveFields_ = 0;
    // The last search and the fields it matched: a text typed on from it matches only
    // among them. Dropped on any change.
    QString lastTyped_;
    std::vector<Matched> lastMatched_; // every field that matched, by item
    bool narrowing_ = false;
};

// Reads the short fields of every contact, log, task, memo and group of the open file
// into a new index, with the latest touch of tasks, memos and visits; on a connection of
// the caller's, which may be one of its own off the user-interface thread.
ShortFieldIndex readShortFields(data::Connection &connection);

// When a contact was touched by a call or visit: read after the index, as it reads the
// whole of the call and visit tables, which are far larger than their short fields. A
// contact may come more than once; ShortFieldIndex::raiseContactTouches() keeps the latest.
std::vector<Touch> readContactTouches(data::Connection &connection);

// Reads the row `rowId` of `table` again into the index after it was inserted, changed
// or deleted (a row that is gone is taken out), with the latest touch of a contact whose
// call or visit it is. False when the table holds nothing the index keeps.
bool readRowWritten(data::Connection &connection, ShortFieldIndex &index, const char *table, qint64 rowId);

} // namespace search
