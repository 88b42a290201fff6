/*
 * Keeps the three logs of one contact in step with the contact being shown. Each Entry pairs a
 * batch dataset with its contact column, date column and the two select texts. showContact and
 * addFile reopen a dataset through reload, which also records the contact. Reactions set on the
 * datasets stamp every new row with that contact. Call and visit rows are written on every post
 * and again before close.
 */
#include "ContactLogStore.h"

#include "ContactStore.h"
#include "data/OwnedRows.h"

namespace store {

using data::Dataset;
using data::Reaction;

ContactLogStore::ContactLogStore(data::Connection &connection)
{
    // Entries are indexed by ContactLog. The file log has no date column, so its dateField is
    // empty.
    entries_[int(ContactLog::Calls)] = {
        std::make_unique<Dataset>(connection, data::WriteMode::Batch, QStringLiteral("CUSCAL_Quy")),
        QStringLiteral("CUSCAL_CDE"), QStringLiteral("CUSCAL_DTE"),
        QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_CDE="), QStringLiteral("select * from CUSCAL WHERE 1=0"), {}};
    entries_[int(ContactLog::Visits)] = {
        std::make_unique<Dataset>(connection, data::WriteMode::Batch, QStringLiteral("CUSVST_Quy")),
        QStringLiteral("CUSVST_CDE"), QStringLiteral("CUSVST_DTE"),
        QStringLiteral("SELECT * FROM CUSVST WHERE CUSVST_CDE="), QStringLiteral("select * from CUSVST WHERE 1=0"), {}};
    entries_[int(ContactLog::Files)] = {
        std::make_unique<Dataset>(connection, data::WriteMode::Batch, QStringLiteral("CUSFLE_Quy")),
        QStringLiteral("CUSFLE_CDE"), QString(),
        QStringLiteral("select * from CUSFLE WHERE CUSFLE_CDE="), QStringLiteral("select * from CUSFLE WHERE 1=0"), {}};

    for (Entry &log : entries_) {
        // The lambda captures the Entry by reference. That reference stays valid because the store
        // cannot be copied or moved.
        log.dataset->setReaction(Reaction::NewRecord, [&log](Dataset &d) {
            if (log.contactCode)
                d.setValue(log.codeField, *log.contactCode);
        });
    }
    // Calls and visits reach the database as soon as a row is posted, and a row still
    // being edited (or one whose write failed) is written before the log closes.
    for (ContactLog which : {ContactLog::Calls, ContactLog::Visits}) {
        Dataset &d = log(which);
        d.setReaction(Reaction::AfterPost, [](Dataset &d) { d.writePendingRows(); });
        d.setReaction(Reaction::BeforeClose, [](Dataset &d) { store::writeUnwritten(d); });
    }
}

void ContactLogStore::showContact(std::optional<qint64> contactCode)
{
    for (Entry &log : entries_)
        reload(log, contactCode);
}

void ContactLogStore::reload(Entry &log, std::optional<qint64> contactCode)
{
    Dataset &d = *log.dataset;
    d.close(); // runs the write before close; its error keeps the old rows and contact
    // The contact is cleared before reopening. If the reopen throws, the log has no contact, so
    // new rows get no code and the add methods do nothing.
    log.contactCode.reset();
    // For example, contact 42 yields "SELECT * FROM CUSCAL WHERE CUSCAL_CDE=42".
    d.reopen({contactCode ? log.contactStatement + QString::number(*contactCode) : log.emptyStatement});
    log.contactCode = contactCode;
}

void ContactLogStore::addDatedRow(ContactLog which, const QDate &day)
{
    Entry &log = entry(which);
    if (!log.contactCode)
        return;
    Dataset &d = *log.dataset;
    // The NewRecord reaction has already filled in the contact code by the time the date is set.
    d.append();
    d.setValue(log.dateField, day);
    d.writePendingRows();
}

void ContactLogStore::addFile(const QString &path)
{
    Entry &files = entry(ContactLog::Files);
    if (!files.contactCode)
        return;
    Dataset &d = *files.dataset;
    const data::OwnerRow contact{QStringLiteral("CUSHF"), ContactStore::kCodeField, *files.contactCode};
    try {
        data::addToOwnerRow(d.connection(), contact, [&] {
            d.append();
            d.setValue(QStringLiteral("CUSFLE_FILE_NAM"), path);
            d.writePendingRows();
        });
    } catch (...) {
        // After the failure the log is reloaded for the same contact, and the error is then
        // rethrown to the caller.
        reload(files, files.contactCode); // shows what the file holds: the row was not added
        throw;
    }
}

void ContactLogStore::deleteCurrentRow(ContactLog which)
{
    Dataset &d = log(which);
    d.deleteRow();
    d.writePendingRows();
}

void ContactLogStore::writeUnwritten()
{
    for (Entry &log : entries_)
        store::writeUnwritten(*log.dataset);
}

} // namespace store
