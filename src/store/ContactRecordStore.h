// The table of the contact record dialog: the dataset ADOTable1 over every contact,
// batch writes, closed until it is opened for a new contact or at a stored one. Rows
// not written are dropped with it. Uses (never owns) the connection, which must
// outlive it. Every call throws data::DbError when the database refuses.
#pragma once

#include "data/Dataset.h"

namespace store {

class ContactRecordStore {
public:
    static inline const QString kNameField = QStringLiteral("CUSHF_NAM");

    explicit ContactRecordStore(data::Connection &connection);

    data::Dataset &table() { return table_; }

    // Opens the table on a new contact filed in group `groupId`.
    void openNewContact(qint64 groupId);
    // Opens the table again on the contact with code `code`; throws DbError when it is
    // no longer stored, so the dialog never shows some other contact.
    void openAtContact(qint64 code);
    // A new contact filed in group `groupId` after the row being edited.
    void appendContact(qint64 groupId);
    // Posts the row being edited and writes every row still pending, also one whose
    // earlier write failed; false when there was nothing to write.
    bool writeChanges();

private:
    data::Dataset table_;
};

} // namespace store
