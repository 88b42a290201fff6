/*
 * Decides when an automatic zip backup of the database is due, names it after the clock, and
 * prunes older automatic backups in BAK by their stamped names. AutomaticBackups holds the change
 * count at which the last backup began and whether this run's last automatic backup failed.
 * prepare() copies the connection string, target, keep count and change count into an
 * AutomaticBackupRun, whose call operator does the work, and finished() records the outcome. The
 * switch, the kept count, the pending-changes flag and the untold failure live in BackupSettings.
 */
#include "AutomaticBackups.h"

#include "BackupFiles.h"
#include "BackupSettings.h"

#include "data/ChangeCount.h"
#include "data/Connection.h"
#include "platform/Clock.h"
#include "platform/ExecutableFolder.h"
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace backup {

namespace {

// Matches only fourteen digits followed by the automatic suffix, so manual backups and any other
// file in BAK are never listed here and so never removed.
const QRegularExpression &automaticName()
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{14}自动备份\\.zip$"));
    return pattern;
}

// The automatic backups in `folder`, oldest first (the stamps sort as the moments do).
QStringList automaticBackupsIn(const QString &folder)
{
    // Name order is oldest first because the fixed-width stamps compare as the moments do; hidden
    // and system files are listed too, so they can be pruned.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &name) { return !automaticName().match(name).hasMatch(); });
    return names;
}

} // namespace

QString automaticBackupName(const QDateTime &moment)
{
    return stampOf(moment) + QStringLiteral("自动备份.zip");
}

QString lastBackupText(const QString &folder, const QDate &today)
{
    // Only the newest backup decides the text, and its moment is read back from its file name.
    const QStringList newest = newestBackups(folder, 1);
    if (newest.isEmpty())
        return QStringLiteral("尚未备份");
    const QDateTime moment = backupMomentOf(newest.front());
    // Example: with today in 2025, a backup of 2025-12-13 09:30 gives the month-day-time form,
    // while one from 2024 gives only its full date.
    return QStringLiteral("上次备份：")
        + moment.toString(moment.date().year() == today.year() ? QStringLiteral("MM-dd hh:mm") : QStringLiteral("yyyy-MM-dd"));
}

void removeOldAutomaticBackups(const QString &folder, int keep, const QString &newest)
{
    QStringList names = automaticBackupsIn(folder);
    // The one just made stays even when the clock has gone back behind older ones.
    if (!newest.isEmpty() && names.removeAll(newest) > 0)
        --keep;
    QStringList kept; // those that could not be removed, each with the reason
    // With 7 candidates and keep 2 the loop deletes indexes 0 to 4, the five oldest; when keep is
    // at least the count the bound is zero or less and nothing goes.
    for (qsizetype i = 0; i < names.size() - keep; ++i) {
        QFile file(QDir(folder).filePath(names.at(i)));
        // A failed removal does not stop the loop: every failure is gathered and reported together
        // once all removals have been tried.
        if (!file.remove())
            kept << QStringLiteral("“%1”：%2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    }
    if (!kept.isEmpty())
        throw platform::PlatformError(QStringLiteral("不能删除旧的自动备份 %1").arg(kept.join(QStringLiteral("；"))));
}

void AutomaticBackupRun::operator()(platform::ProgressMeter &progress) const
{
    // BAK is made first because the zip is written straight into it.
    platform::makeFolder(folder);
    // Made beside the user's work: their saves wait for a plain copy, not for the packing.
    const quint32 crc = writeZipBackupBesideWork(connectionString, target, progress);
    // The CRC from the write is checked against the file read back; if this throws, the pruning
    // below never runs, so old backups stay beside a bad one.
    readBackBackup(BackupKind::Zip, target, crc, progress);
    // Only the file name is passed because the pruning list compares plain names.
    removeOldAutomaticBackups(folder, keep, QFileInfo(target).fileName());
}

AutomaticBackups::AutomaticBackups(BackupSettings &settings, const platform::Clock &clock,
                                   const platform::ExecutableFolder &folder, const data::Connection &connection)
    : settings_(settings), clock_(clock), programFolder_(folder), connection_(connection)
{
}

QString AutomaticBackups::folder() const
{
    return backupFolderIn(programFolder_.executableFolder());
}

bool AutomaticBackups::madeOn(const QDate &day) const
{
    const QStringList names = automaticBackupsIn(folder());
    // Any automatic backup stamped on `day` counts, including one left by an earlier run of the
    // program.
    return std::any_of(names.begin(), names.end(), [&](const QString &name) { return backupMomentOf(name).date() == day; });
}

bool AutomaticBackups::dueAtStart() const
{
    // The folder is listed only when backups are on, the database is open and no changes were left
    // pending, since the operators short-circuit.
    return settings_.automatic() && connection_.isOpen()
           && (settings_.changesNotBackedUp() || !madeOn(clock_.now().date()));
}

bool AutomaticBackups::dueAtClose() const
{
    // Compares the live count with the one recorded when the last backup began, so a session with
    // no writes since then makes no close backup.
    return settings_.automatic() && connection_.isOpen() && data::changeCount(connection_) != changesBackedUp_;
}

AutomaticBackupRun AutomaticBackups::prepare() const
{
    const QString bak = folder();
    // The change count is taken here, before the run, so writes made during the backup are not
    // counted as backed up.
    return {connection_.connectionString(), bak, QDir(bak).filePath(automaticBackupName(clock_.now())), settings_.keep(),
            data::changeCount(connection_)};
}

void AutomaticBackups::finished(const AutomaticBackupRun &run, const QString &failure)
{
    // failed_ reflects only the latest run, so a later success clears the failure mark from
    // statusText().
    failed_ = !failure.isEmpty();
    if (failed_) {
        // Kept in the settings rather than told at once, so tellUntoldFailure reports it later in
        // a box.
        settings_.setUntoldFailure(QStringLiteral("自动备份失败！ 失败原因：") + failure);
        return;
    }
    backedUp(run.changeCount);
    // The flag is written only when set, sparing a settings write on every success.
    if (settings_.changesNotBackedUp())
        settings_.setChangesNotBackedUp(false);
}

void AutomaticBackups::backedUp(qint64 changeCount)
{
    changesBackedUp_ = changeCount;
}

void AutomaticBackups::leaveForNextStart()
{
    settings_.setChangesNotBackedUp(true);
}

void AutomaticBackups::tellUntoldFailure(const std::function<void(const QString &message)> &tell)
{
    const QString message = settings_.untoldFailure();
    if (message.isEmpty())
        return;
    tell(message);
    // Cleared only after `tell` returns; if `tell` throws, the message stays for the next call.
    settings_.setUntoldFailure(QString());
}

QString AutomaticBackups::statusText() const
{
    const QString last = lastBackupText(folder(), clock_.now().date());
    // The failure wraps the usual text, e.g. the last-backup words inside the failure phrase's
    // brackets.
    return failed_ ? QStringLiteral("自动备份失败（%1）").arg(last) : last;
}

} // namespace backup
