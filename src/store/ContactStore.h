// The contact list (dataset Cushf_Quy over CUSHF) and the commands on its rows: list a
// group, search every group, move a contact to another group, delete a contact with
// its calls, visits and files. Edits of the list are written as soon as a row is
// posted, and whatever it still holds is written before it closes. Owns the list; uses
// (never owns) the connection and the scratch query, which must outlive it. Every call
// throws data::DbError when the database refuses.
#pragma once

#include "data/Dataset.h"

namespace data {
class ScratchQuery;
}

namespace store {

// Writes what a dataset still holds: a row being edited, or rows whose earlier write
// failed. Nothing on a closed dataset.
void writeUnwritten(data::Dataset &dataset);

class ContactStore {
public:
    static inline const QString kCodeField = QStringLiteral("CUSHF_CDE");
    static inline const QString kGroupField = QStringLiteral("CUSHF_GUP_ID");

    ContactStore(data::Connection &connection, data::ScratchQuery &scratch);

    // The list the panel's grid and record tab are bound to.
    data::Dataset &contacts() { return contacts_; }
    // The code of the contact the list is on.
    qint64 currentCode() const { return contacts_.asInteger(kCodeField); }

    // Lists the contacts filed directly in group `groupId`.
    void listGroup(qint64 groupId);
    // Lists the contacts of every group whose column `field` contains `text`. A text
    // holding a NUL character is refused before the list closes.
    void search(const QString &field, const QString &text);
    // Moves the current contact into group `groupId` and reads the list again with its
    // statement; an edit of the list is written first.
    void moveCurrentTo(qint64 groupId);
    // Deletes the current contact with its calls, visits and files: all or nothing.
    // The caller writes what the logs hold first, so no log row being edited comes
    // back for a contact that is gone.
    void deleteCurrentWithLogs();
    // Reads the list again without writing what it holds (after a failed delete it may
    // still hold the delete): no later write removes a contact without its logs.
    void rereadDroppingChanges();

private:
    data::ScratchQuery &scratch_;
    data::Dataset contacts_; // Cushf_Quy; batch writes
};

} // namespace store
