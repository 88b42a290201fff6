// The groups of one group tree (contact groups in CUSGUP, memo groups in NTEGUP) and
// what deleting a group does to the rows filed in it. Every read and statement goes
// through the scratch query it is given, which must outlive it; a read's rows stay
// there until the scratch query's next use.
#pragma once

#include <QString>

namespace data {
class Dataset;
class ScratchQuery;
}

namespace store {

// The tables of one tree: its groups and the rows filed in them.
struct GroupTables {
    QString groupTable;      // the groups: CUSGUP or NTEGUP
    QString rowsTable;       // the rows filed in the groups: CUSHF or NTE
    QString rowsGroupColumn; // the rows' group column: CUSHF_GUP_ID or NTE_GUP_ID

    static GroupTables contactGroups(); // CUSGUP, contacts in CUSHF
    static GroupTables memoGroups();    // NTEGUP, memos in NTE
};

class GroupStore {
public:
    GroupStore(data::ScratchQuery &scratch, GroupTables tables);

    const GroupTables &tables() const { return tables_; }

    // One read of the whole group table (columns <table>_ID, _PAR_ID and _NAM).
    const data::Dataset &allGroups();
    // Stores a child named `name` of group `parentId` and returns its id.
    qint64 addGroup(qint64 parentId, const QString &name);
    // Refuses a name holding a NUL character before anything is sent.
    void renameGroup(qint64 groupId, const QString &name);
    // How many rows are filed directly in the group.
    int itemCount(qint64 groupId);
    // Deletes the group's row and, when `itemsCounted` (the count read before the
    // user's answer) is not 0, the rows filed in it: all or nothing.
    void deleteGroupWithItems(qint64 groupId, int itemsCounted);

private:
    QString itemsOfGroup(qint64 groupId) const; // the WHERE clause naming them

    data::ScratchQuery &scratch_;
    GroupTables tables_;
};

} // namespace store
