// The backups themselves, without any window: where they go, what they are called, and
// writing one of either kind from one consistent state of the database file, read back
// before it counts as made. Every function throws (data::DbError, platform::PlatformError)
// with the reason.
#pragma once

#include <QDateTime>
#include <QString>

namespace platform {
class ProgressMeter;
}

namespace backup {

// The backup folder `BAK` of the program's folder (no separator at the end).
QString backupFolderIn(const QString &programFolder);

// The fourteen-digit stamp a backup is named after: "yyyyMMddhhmmss".
QString stampOf(const QDateTime &moment);
// The backup file names of the two kinds, made at `moment`.
QString zipBackupName(const QDateTime &moment);   // "<stamp>备份.zip"
QString plainBackupName(const QDateTime &moment); // "<stamp>备份.mdb"
// The name the database file is kept under when a restore replaces it.
QString safetyCopyName(const QDateTime &moment); // "<stamp>还原前.mdb"

// Copies the database file `live` as its safety copy to `wished` or, when a file has
// that name (an earlier restore of the same second), to the first free of
// "<name>(2).mdb", "<name>(3).mdb", …: a file in the way is never replaced. Returns the
// path of the copy.
QString keepSafetyCopy(const QString &live, const QString &wished, platform::ProgressMeter *progress);

// When the backup named `fileName` was made: a name of either kind the dialog makes or
// an automatic backup's ("<stamp>自动备份.zip"); invalid for any other name (a safety
// copy's too).
QDateTime backupMomentOf(const QString &fileName);
// The names of the `count` newest backups in `backupFolder` (those backupMomentOf()
// knows), newest first by the moment in their names.
QStringList newestBackups(const QString &backupFolder, int count);

enum class BackupKind {
    Plain, // a byte-for-byte copy of the database file
    Zip,   // a zip archive holding it as its one entry "quorix.mdb", deflated at level 6
};

// Writes a backup of the database of `connectionString` to `target`. The file is read
// while its shared lock keeps every writer from committing, written under a
// temporary name and renamed to `target` (replacing a file of that name) only when
// complete. Returns the CRC-32 of the database bytes.
quint32 writeBackup(BackupKind kind, const QString &connectionString, const QString &target,
                    platform::ProgressMeter &progress);

// Writes a zip backup as writeBackup(Zip, ...) does, for a backup made beside the user's
// work: the file is first copied as it is into a temporary file beside `target`, and the
// archive is packed from that copy, so writers wait for the copy alone, not for the
// packing. Returns the CRC-32 of the database bytes.
quint32 writeZipBackupBesideWork(const QString &connectionString, const QString &target,
                                 platform::ProgressMeter &progress);

// Reads the backup at `target` back: throws unless it holds exactly the database bytes
// whose CRC-32 is `crc` (an archive: one entry "quorix.mdb" and nothing else). When it
// is cancelled, `target` is removed: a backup not read back is no backup.
void readBackBackup(BackupKind kind, const QString &target, quint32 crc, platform::ProgressMeter &progress);

} // namespace backup
