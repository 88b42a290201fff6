// Hostile restore files: broken, foreign and crafted databases and archives that a
// restore must refuse, and the builders they are made with. Every builder throws
// std::runtime_error when it cannot make its file.
#pragma once

#include "backup/BackupFiles.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace data {
class Connection;
}

namespace testing_support {

inline constexpr int kRows = 300; // enough rows for the file to span many pages

// Adds kRows contacts, named `prefix` followed by 1 to kRows.
void addContacts(data::Connection &connection, const QString &prefix);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// A real backup of a database of its own whose contacts are named `prefix`1..N.
QString realBackup(backup::BackupKind kind, const QString &target, const QString &prefix);

// A database file written with the engine directly: keyed with `key` (none: a plain,
// unencrypted file) and built by `statements`.
void writeDatabase(const QString &path, const QByteArray &key, const QStringList &statements);
// The program's schema and one contact.
QStringList programSchemaWithARow();

struct ZipEntry {
    enum class Kind { File, Folder, SymbolicLink, Encrypted };
    QByteArray name;
    QByteArray data;
    Kind kind = Kind::File;
};

// Writes an archive of `entries`, deflated, in their order.
void writeZip(const QString &path, const QList<ZipEntry> &entries);

// A hostile restore file, each made by craft().
enum class Hostile {
    Missing,
    Folder,
    Empty,
    RandomBytes,
    Text,
    Truncated,
    Flipped,
    Unencrypted,
    OtherPassword,
    OtherProgram,
    MissingColumn,
    NotAnArchive,
    ArchiveWithoutDatabase,
    ParentSlash,
    ParentBackslash,
    AbsolutePath,
    SymbolicLink,
    Encrypted,
    LyingSize,
    Inflating,
    TriggerWipingContacts,
    EndlessReminders,
    EveryContactDue,
    ContactsAsView,
    TextContactKey,
    ExtraView,
    UniqueIndex,
    CaseBlindNames,
    VirtualTable,
    EntryOfAnotherTable,
    OwnTableFiledElsewhere,
    NamedPipe,
    Device,
    Socket,
    TwoDatabases,
    TwoDatabasesDifferingInCase,
    TwoDatabasesInFolders,
    RealBackup,
};

// Writes the hostile file `kind` at `path`; the real backup the file is made of is made
// in folder `work` (once: later files crafted there reuse it).
void craft(Hostile kind, const QString &path, const QDir &work);

} // namespace testing_support
