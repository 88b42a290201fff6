// Tasks and memos put into the file or read out of it in bulk, for import and export:
// a task's columns and a memo's (with its memo group by its path of names) as stored
// texts and numbers. An import is one transaction: all of it is stored, or nothing.
// Uses (never owns) the connection; every call throws what the database throws.
#pragma once

#include "GroupPaths.h"

#include "data/Transaction.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace data {
class Connection;
class Statement;
}

namespace store {

// The task table's columns after its key, and the memo table's after its key and
// group, in the order the values go.
extern const QStringList kTransferredTaskColumns; // WRKHF_ITEM ... WRKHF_NOTE_DTE
extern const QStringList kTransferredMemoColumns; // NTE_TITLE ... NTE_INP_DTE

class CalendarImport {
public:
    struct Counts {
        int tasks = 0;
        int memos = 0;
    };

    // Begins the import's transaction.
    explicit CalendarImport(data::Connection &connection);
    ~CalendarImport(); // rolls back unless committed
    CalendarImport(const CalendarImport &) = delete;
    CalendarImport &operator=(const CalendarImport &) = delete;

    // `values` in kTransferredTaskColumns order, each bound as the data layer binds it
    // (a date in its stored form, a null for none).
    void addTask(const QVariantList &values);
    // `values` in kTransferredMemoColumns order; the memo goes into the memo group of
    // `path` below the root, made where missing.
    void addMemo(const QVariantList &values, const QStringList &path);
    void commit();
    const Counts &counts() const { return counts_; }

private:
    data::Connection &connection_;
    data::Transaction transaction_;
    GroupsByPath groups_; // the memo groups below the root
    std::unique_ptr<data::Statement> insertTask_;
    std::unique_ptr<data::Statement> insertMemo_;
    Counts counts_;
};

// Every task, its values as stored texts (null for none) in kTransferredTaskColumns
// order; in the order of their keys.
void forEachTask(data::Connection &connection, const std::function<void(const QStringList &values)> &take);
// Every memo likewise, with its memo group's path from the root.
void forEachMemo(data::Connection &connection,
                 const std::function<void(const QStringList &values, const QStringList &path)> &take);

} // namespace store
