// The temporary names, exactly as they are made: QTemporaryDir's and QSaveFile's six
// letters or digits, the zip writer's 32 hex digits and ".tmp", and libzip's own six.
#include "Leftovers.h"

#include "BackupFiles.h"

#include "platform/RunningCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace backup {

namespace {

bool matches(const QString &pattern, const QString &name)
{
    return QRegularExpression(pattern).match(name).hasMatch();
}

} // namespace

std::unique_ptr<platform::RunningCopy> markRunningCopy(const QString &programFolder)
{
    return std::make_unique<platform::RunningCopy>(programFolder, platform::kOrganiserCopyPrefix);
}

bool isProgramFolderLeftover(const QString &name, bool isFolder)
{
    // RestoreCandidate's folder.
    return isFolder && matches(QStringLiteral("^\\.quorix-restore-[A-Za-z0-9]{6}$"), name);
}

bool isBackupFolderLeftover(const QString &name, bool isFolder)
{
    if (isFolder)
        return false;
    // A plain backup's or a safety copy's atomic write; a zip backup built under its
    // temporary name, and libzip's file while it writes that.
    return matches(QStringLiteral("^\\d{14}(备份|还原前(\\(\\d+\\))?)\\.mdb\\.[A-Za-z0-9]{6}$"), name)
        || matches(QStringLiteral("^\\d{14}(自动)?备份\\.zip\\.[0-9a-f]{32}\\.tmp(\\.[A-Za-z0-9]{6})?$"), name)
        // An automatic backup's plain copy that it packs from, and that copy's atomic write.
        || matches(QStringLiteral("^\\d{14}自动备份\\.zip\\.[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$"), name);
}

QStringList removeLeftovers(const QString &programFolder, const platform::RunningCopy &self)
{
    if (!self.marked() || self.othersRunning())
        return {};
    QStringList stays = platform::removeEntries(programFolder, isProgramFolderLeftover);
    const QString backups = backupFolderIn(programFolder);
    if (QFileInfo(backups).isDir())
        stays << platform::removeEntries(backups, isBackupFolderLeftover);
    return stays;
}

} // namespace backup
