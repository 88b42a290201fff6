// The memos (NTE): the memo list that the memo panel's grid and editor bind to, and
// what it can list. A posted or deleted memo is written at once, and whatever the list
// still holds is written before it closes. Uses (never owns) the connection, which
// must outlive it; every call throws what the database throws.
#pragma once

#include "data/Dataset.h"

class QDate;

namespace store {

class MemoStore {
public:
    explicit MemoStore(data::Connection &connection);
    MemoStore(const MemoStore &) = delete;
    MemoStore &operator=(const MemoStore &) = delete;

    data::Dataset &memos() { return memos_; }
    const data::Dataset &memos() const { return memos_; }

    // Each writes what the list holds and closes it (an error there keeps the list as
    // it was), then lists:
    // the memos filed directly in group `groupId` (not those of its subgroups);
    void listMemosOfGroup(qint64 groupId);
    // just the memo with `memoId` (none when it was deleted);
    void listMemo(qint64 memoId);
    // the memos of every group whose reminder falls on `day`, at any time;
    void listMemosOfDay(const QDate &day);
    // the memos of every group whose column `column` contains `text` as typed (an
    // apostrophe stays one, % and _ stay wildcards). A NUL in `text` is refused before
    // the list closes.
    void listMemosContaining(const QString &column, const QString &text);

    // Writes what the list still holds: a memo being typed, or rows whose earlier write
    // failed.
    void writePendingEdits();
    // Deletes the list's current memo, at once.
    void deleteCurrentMemo();

private:
    data::Dataset memos_; // batch writes, each written at once
};

} // namespace store
