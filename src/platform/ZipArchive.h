// Zip archives on libzip: writing an archive of one entry, and reading the directory of
// an archive and the data of one of its entries with every count checked. Every
// function throws PlatformError with what is wrong.
#pragma once

#include "ByteSource.h"

#include <QList>
#include <QString>

typedef struct zip zip_t;

namespace platform {

// Writes a new archive at `archivePath`, replacing one of that name only when complete,
// with the one entry `entryName` (no folder part) deflated at level 6 from `source`.
// Returns the entry's CRC-32.
quint32 writeSingleEntryZip(const QString &archivePath, const QString &entryName, const ByteSource &source,
                            ProgressMeter *progress = nullptr);

// An archive opened for reading; it is never written.
class ZipReader {
public:
    struct Entry {
        qint64 index = 0;
        QString name;           // as stored, with any folder part
        qint64 size = 0;        // the size the archive gives for the data
        quint32 crc = 0;        // the checksum the archive gives
        bool encrypted = false;
        bool symbolicLink = false;
        bool folder = false;    // an entry that stands for a folder
    };

    // Opens the archive and reads its directory: fails for a file that is no archive.
    explicit ZipReader(const QString &path);
    ~ZipReader();
    Q_DISABLE_COPY_MOVE(ZipReader)

    const QList<Entry> &entries() const { return entries_; }

    // Writes the data of `entry` to the new file `target`, flushed to disk. Fails, with
    // `target` removed, when the data is longer or shorter than the archive says, its
    // checksum differs, or it cannot be unpacked.
    void extract(const Entry &entry, const QString &target, ProgressMeter *progress = nullptr) const;

    // The archive's checksum of `entry` after reading its data through: fails as
    // extract() does, writes nothing.
    quint32 verify(const Entry &entry, ProgressMeter *progress = nullptr) const;

private:
    quint32 readEntry(const Entry &entry, QFile *target, ProgressMeter *progress) const;

    QString path_;
    zip_t *archive_ = nullptr;
    QList<Entry> entries_;
};

} // namespace platform
