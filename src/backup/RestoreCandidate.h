// A file offered for a restore, made ready beside the database: the chosen database
// file is copied, or the database entry of the chosen archive unpacked, into a
// temporary folder of the program's folder, and that copy is checked. The chosen file
// itself is only ever read. The folder and what is in it go with the object.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace platform {
class ProgressMeter;
class ZipReader;
}

namespace backup {

enum class RestoreKind { None, Database, Archive };

// The kind of a restore file by the last four characters of its name, in any case:
// ".MDB" a database file, ".ZIP" an archive, anything else none.
RestoreKind restoreKindOf(const QString &fileName);

// The bytes free on the file system of a folder.
using FreeSpace = std::function<qint64(const QString &folder)>;
// What `freeSpace` says of `folder`; the disk's own count when it is null.
qint64 freeSpaceIn(const FreeSpace &freeSpace, const QString &folder);

class RestoreCandidate {
public:
    // Makes the temporary folder in `programFolder`; throws PlatformError when it cannot.
    explicit RestoreCandidate(const QString &programFolder);

    // Copies the database file `file` (a regular file: no pipe or device) into the
    // folder; refused when it is larger than the free space.
    void copyDatabase(const QString &file, platform::ProgressMeter &progress, const FreeSpace &freeSpace = nullptr);
    // Unpacks the database entry of the archive `file` into the folder: the entry named
    // "quorix.mdb" without a folder part, else the one with a folder part; no other
    // entry. Refused: an archive without one or with more than one (two without folder
    // part, or none without and several with), and an entry that is encrypted, a
    // symbolic link, named with a path that climbs out (".." or an absolute path) or
    // larger than the free space.
    void unpackDatabase(const QString &file, const FreeSpace &freeSpace, platform::ProgressMeter &progress);
    // Checks the copy as the program's database; throws data::DbError saying what is
    // wrong with the chosen file. With `progress`, a request to stop interrupts the
    // engine's check and throws platform::Cancelled.
    void check(const platform::ProgressMeter *progress = nullptr) const;

    // The checked copy: "quorix.mdb" in the temporary folder.
    QString path() const;

    // Removes the temporary folder now; returns what is left of it (see
    // platform::removeLeftoverFolder), for the message of the restore.
    QString removeFolder();

private:
    QTemporaryDir folder_;
};

} // namespace backup
