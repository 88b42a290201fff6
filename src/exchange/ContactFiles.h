// Contacts moved between the file and a vCard or CSV file: an import reads the file as
// it stores, in one transaction (cancelled or failed: nothing stored); an export writes a
// new file in place of the old only once it is complete. Widget-free, so the window runs
// them off its thread and the command-line tool runs them as they are.
#pragma once

#include "Records.h"
#include "VCard.h"

#include "store/ContactTransfer.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QIODevice;

namespace data {
class Connection;
}

namespace exchange {

enum class ContactFormat { VCard, Csv };

// By the file's name: .vcf and .vcard are vCards, .csv comma-separated values.
std::optional<ContactFormat> contactFormatOf(const QString &path);

struct ContactImportReport {
    store::ContactImport::Counts counts;
    int read = 0;                  // contacts read from the file
    std::vector<Problem> problems; // what could not be read, by line
};

// Reads every contact of `file` and stores it below group `intoGroup`, in the group of
// `path` below that one followed by the contact's own group path (made where missing),
// duplicates as `duplicates` says. Throws what the database
// throws, and errors::Error of kind Cancelled when `cancelled` says so; either way
// nothing is stored.
ContactImportReport importContacts(data::Connection &connection, QIODevice &file, ContactFormat format, qint64 intoGroup,
                                   const QStringList &path, store::DuplicateContacts duplicates, const std::function<bool()> &cancelled = {});

// Each contact of `file`, read without storing: what an import would store (a preview);
// `layout`, when given, is told how the file is read (its kind, a table's encoding and
// columns).
void readContacts(QIODevice &file, ContactFormat format, const std::function<void(Contact &&contact, qint64 line)> &take,
                  std::vector<Problem> &problems, const std::function<bool()> &cancelled = {}, QString *layout = nullptr);

// Writes the contacts `selection` takes into the file at `path`, replacing it only once
// all is written; returns how many. Throws what the database throws, errors::Error when the
// file cannot be written, or of kind Cancelled when `cancelled` says so (the file at
// `path` is then left as it was).
int exportContacts(data::Connection &connection, const QString &path, ContactFormat format,
                   const store::ContactSelection &selection, VCardVersion version = VCardVersion::V3,
                   const std::function<bool()> &cancelled = {});

} // namespace exchange
