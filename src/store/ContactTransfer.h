// Contacts put into the file or read out of it in bulk, for import and export: the
// twenty fields of the contact table in its column order, and each contact's group by
// its path of names. An import is one transaction: all of it is stored, or nothing.
// Uses (never owns) the connection; every call throws what the database throws.
#pragma once

#include "GroupPaths.h"

#include "data/Transaction.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace data {
class Connection;
class Statement;
}

namespace store {

// The contact table's twenty fields after its key and group, in column order.
extern const QStringList kTransferredContactColumns;

// What an import does with a contact that is already there: one of the same name with
// the same mobile number or the same e-mail address.
enum class DuplicateContacts { Skip, Add, Merge };

// The contact already there that one of `name`, `mobile` and `email` duplicates: the same
// name with the same mobile number or the same e-mail address. None without a name, or
// with neither number nor address.
std::optional<qint64> duplicateContactOf(data::Connection &connection, const QString &name, const QString &mobile,
                                         const QString &email);

class ContactImport {
public:
    struct Counts {
        int added = 0;
        int merged = 0;  // duplicates whose empty fields were filled
        int skipped = 0; // duplicates left out
    };

    // Begins the import's transaction; contacts go below group `intoGroup` (1: the root).
    ContactImport(data::Connection &connection, qint64 intoGroup, DuplicateContacts duplicates);
    ~ContactImport(); // rolls back unless committed
    ContactImport(const ContactImport &) = delete;
    ContactImport &operator=(const ContactImport &) = delete;

    // Stores one contact (`fields` in kTransferredContactColumns order) in the group of
    // `path` below the import's group, made where missing.
    void add(const QStringList &fields, const QStringList &path);
    // Everything added is stored; until then, destroying the import stores nothing.
    void commit();
    const Counts &counts() const { return counts_; }

private:

    data::Connection &connection_;
    data::Transaction transaction_;
    GroupsByPath groups_; // below the import's group
    DuplicateContacts duplicates_;
    std::unique_ptr<data::Statement> insert_; // prepared at the first insert
    Counts counts_;
};

// The contact group at `path` of names below the root (the root for an empty path); none
// when there is no such group.
std::optional<qint64> contactGroupAt(data::Connection &connection, const QStringList &path);

// Every contact group with its path of names below the root, the root first (an empty
// path), each group after its parent, siblings in the order of their ids.
std::vector<std::pair<qint64, QStringList>> contactGroupPaths(data::Connection &connection);

// Which contacts an export takes: those of a group (and its subgroups), those with the
// given keys (a search's result), or all.
struct ContactSelection {
    std::optional<qint64> group;
    bool withSubgroups = false;
    std::optional<std::vector<qint64>> codes;
};

// Each contact `selection` takes, handed to `take` with its fields
// (kTransferredContactColumns order) and its group's path from the root; in the order of
// their keys.
void forEachContact(data::Connection &connection, const ContactSelection &selection,
                    const std::function<void(const QStringList &fields, const QStringList &path)> &take);

} // namespace store
