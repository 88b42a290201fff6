// Backups written from a database snapshot through the platform's atomic writers.
#include "BackupFiles.h"

#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace backup {

namespace {

// Fourteen digits for any four-digit year. backupMomentOf matches exactly fourteen digits and
// parses them back with this same format.
const QString kStampFormat = QStringLiteral("yyyyMMddhhmmss");

// The snapshot as a source of bytes for the writers.
platform::ByteSource sourceOf(const data::DatabaseSnapshot &snapshot)
{
    // The lambda holds the snapshot by reference, so the source is usable only while the snapshot
    // lives. In writeBackup the snapshot is a local that outlives each write call.
    return {snapshot.size(), [&snapshot](qint64 offset, char *buffer, qint64 length) {
                snapshot.read(offset, buffer, length);
            }};
}

[[noreturn]] void readBackFailed(const QString &target)
{
    throw platform::PlatformError(QStringLiteral("备份文件“%1”读回后与数据库不一致，请再备份一次。")
                                      .arg(QDir::toNativeSeparators(target)));
}

} // namespace

// For example, "C:/prog" gives "C:/prog/BAK", with no separator at the end.
QString backupFolderIn(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("BAK"));
}

QString stampOf(const QDateTime &moment)
{
    return moment.toString(kStampFormat);
}

QString zipBackupName(const QDateTime &moment)
{
    return stampOf(moment) + QStringLiteral("备份.zip");
}

QString plainBackupName(const QDateTime &moment)
{
    return stampOf(moment) + QStringLiteral("备份.mdb");
}

QString safetyCopyName(const QDateTime &moment)
{
    return stampOf(moment) + QStringLiteral("还原前.mdb");
}

// Number 1 yields the wished name itself. Any other number goes before the suffix: "X.mdb" with 3
// gives "X(3).mdb" in the same folder. completeBaseName keeps everything before the last dot.
QString keepSafetyCopy(const QString &live, const QString &wished, platform::ProgressMeter *progress)
{
    const QFileInfo name(wished);
    return platform::copyFileToFreeName(live, [&](int number) {
        if (number == 1)
            return wished;
        return name.dir().filePath(QStringLiteral("%1(%2).%3").arg(name.completeBaseName()).arg(number).arg(name.suffix()));
    }, progress);
}

QDateTime backupMomentOf(const QString &fileName)
{
    // A safety copy's name does not match, so its moment is invalid. Fourteen digits that are no
    // real moment (a month of 13) also give an invalid QDateTime.
    static const QRegularExpression backupName(QStringLiteral("^(\\d{14})(备份\\.zip|备份\\.mdb|自动备份\\.zip)$"));
    const QRegularExpressionMatch match = backupName.match(fileName);
    return match.hasMatch() ? QDateTime::fromString(match.captured(1), kStampFormat) : QDateTime();
}

QStringList newestBackups(const QString &backupFolder, int count)
{
    // A safety copy is left out: after a failed start it may hold the very file that
    // did not open. The names begin with their moment: by name is by moment.
    QStringList names = QDir(backupFolder).entryList(QDir::Files, QDir::Name | QDir::Reversed);
    // Names without a valid moment are dropped after sorting, so the order set by entryList stays.
    names.removeIf([](const QString &name) { return !backupMomentOf(name).isValid(); });
    // When there are fewer names than count, all of them are returned.
    return names.mid(0, count);
}

quint32 writeBackup(BackupKind kind, const QString &connectionString, const QString &target,
                    platform::ProgressMeter &progress)
{
    // The snapshot lives until the write below returns, so writers are held off for the whole
    // write, packing included.
    const data::DatabaseSnapshot snapshot(connectionString);
    if (kind == BackupKind::Zip)
        return platform::writeSingleEntryZip(target, QString::fromLatin1(data::kDatabaseFileName), sourceOf(snapshot),
                                             &progress);
    return platform::writeFileAtomically(target, sourceOf(snapshot), &progress);
}

quint32 writeZipBackupBesideWork(const QString &connectionString, const QString &target,
                                 platform::ProgressMeter &progress)
{
    // The XXXXXX is replaced by unique characters, so the copy sits beside the target and bears
    // its name plus that suffix.
    QTemporaryFile copy(target + QStringLiteral(".XXXXXX"));
    if (!copy.open())
        throw platform::PlatformError(QStringLiteral("无法写入文件“%1”：%2")
                                          .arg(QDir::toNativeSeparators(copy.fileTemplate()), copy.errorString()));
    copy.close(); // the plain backup takes its name; the object removes it at the end
    // The snapshot, and with it the writers' wait, lasts only for this plain copy. The packing
    // below reads the copy alone.
    const quint32 crc = writeBackup(BackupKind::Plain, connectionString, copy.fileName(), progress);
    const platform::FileSource bytes(copy.fileName());
    // The CRC this write returns is ignored. The copy's CRC is that of the database bytes, which
    // is what the read-back checks against.
    platform::writeSingleEntryZip(target, QString::fromLatin1(data::kDatabaseFileName), bytes.source(), &progress);
    return crc; // the read-back compares the archive with the database's bytes
}

namespace {

// The cheap checks come first: an archive must hold one entry, named as the database, with the
// stored CRC. Only then does verify read the whole entry again and compare its computed CRC.
bool holdsTheDatabase(BackupKind kind, const QString &target, quint32 crc, platform::ProgressMeter &progress)
{
    if (kind == BackupKind::Plain)
        return platform::fileChecksum(target, &progress) == crc;
    const platform::ZipReader archive(target);
    const QList<platform::ZipReader::Entry> &entries = archive.entries();
    return entries.size() == 1 && entries.front().name == QLatin1String(data::kDatabaseFileName)
        && entries.front().crc == crc && archive.verify(entries.front(), &progress) == crc;
}

} // namespace

void readBackBackup(BackupKind kind, const QString &target, quint32 crc, platform::ProgressMeter &progress)
{
    bool same = false;
    try {
        same = holdsTheDatabase(kind, target, crc, progress);
    } catch (const platform::Cancelled &) {
        // After a cancel the target is removed. The function then never returns normally: if
        // rethrowLeaving came back, same would still be false and readBackFailed would throw.
        platform::rethrowLeaving(platform::removeLeftoverFile(target));
    }
    if (!same)
        readBackFailed(target);
}

} // namespace backup
