// The call, visit and file logs of one contact: the batch datasets CUSCAL_Quy,
// CUSVST_Quy and CUSFLE_Quy, which always hold the rows of one contact (or none), and
// what is added to and deleted from them. Every new row, from a command, an editor or
// a grid's keyboard, belongs to the contact whose rows its log holds. Call and visit
// rows are written after each post and before their dataset closes; file rows are
// written by their own add and delete. Owns the datasets; uses (never owns) the
// connection, which must outlive it. Every call throws data::DbError when the
// database refuses.
#pragma once

#include "data/Dataset.h"

#include <QDate>

#include <optional>

namespace store {

enum class ContactLog { Calls, Visits, Files };

class ContactLogStore {
public:
    explicit ContactLogStore(data::Connection &connection);
    ContactLogStore(const ContactLogStore &) = delete;
    ContactLogStore &operator=(const ContactLogStore &) = delete;

    data::Dataset &log(ContactLog which) { return *entry(which).dataset; }
    // The contact whose rows the log holds; none while it holds none.
    std::optional<qint64> contactOf(ContactLog which) const { return entry(which).contactCode; }

    // Shows the logs of `contactCode`, or empty logs without a contact (nullopt).
    // Closes and reopens the call, visit and file logs in this order; closing writes a
    // call or visit row still being edited. Throws at the first step that fails (a log
    // that could not be closed keeps its rows and its contact).
    void showContact(std::optional<qint64> contactCode);

    // A call or visit of the log's contact dated `day`, stored at once with its other
    // fields empty. Nothing without a contact.
    void addDatedRow(ContactLog which, const QDate &day);
    // A file reference of the log's contact, stored only while the contact is stored;
    // when the write fails the log shows again what the file holds. Nothing without a
    // contact.
    void addFile(const QString &path);
    // Deletes the log's current row and stores the deletion; a file stays on disk.
    void deleteCurrentRow(ContactLog which);
    // Writes what the three logs still hold: a row being typed, or rows whose earlier
    // write failed.
    void writeUnwritten();

private:
    struct Entry {
        std::unique_ptr<data::Dataset> dataset;
        QString codeField;                 // the contact code column, e.g. CUSCAL_CDE
        QString dateField;                 // the column a new call or visit is dated in
        QString contactStatement;          // the statement the contact's code is appended to
        QString emptyStatement;            // the statement when there is no contact
        std::optional<qint64> contactCode; // the contact whose rows the dataset holds
    };

    Entry &entry(ContactLog which) { return entries_[int(which)]; }
    const Entry &entry(ContactLog which) const { return entries_[int(which)]; }
    void reload(Entry &log, std::optional<qint64> contactCode);

    Entry entries_[3]; // by ContactLog
};

} // namespace store
