// The restore's steps, in the order that keeps the database safe.
#include "RestoreJob.h"

#include "BackupFiles.h"

#include "data/Connection.h"
#include "platform/ByteSource.h"
#include "platform/Clock.h"
#include "platform/FileWriting.h"

#include <QDir>
#include <QScopeGuard>

namespace backup {

RestoreJob::RestoreJob(data::Connection &connection, QString programFolder, platform::Clock &clock, LongStep runner,
                       FreeSpace freeSpace)
    : connection_(connection), programFolder_(std::move(programFolder)), clock_(clock), runner_(std::move(runner)),
      freeSpace_(std::move(freeSpace))
{
}

RestoreJob::Outcome RestoreJob::run(const QString &file, RestoreKind kind, const ConfirmReplace &confirmReplace)
{
    // Copied or unpacked beside the database and checked before anything is touched.
    RestoreCandidate candidate(programFolder_);
    bool replaced = false;
    try {
        replaced = replaceDatabaseBy(candidate, file, kind, confirmReplace);
    } catch (const platform::Cancelled &cancelled) {
        return {Ending::Cancelled, cancelled.leftover() + candidate.removeFolder()};
    } catch (...) {
        platform::rethrowLeaving(candidate.removeFolder());
    }
    return {replaced ? Ending::Restored : Ending::Kept, candidate.removeFolder()};
}

bool RestoreJob::replaceDatabaseBy(RestoreCandidate &candidate, const QString &file, RestoreKind kind,
                                   const ConfirmReplace &confirmReplace)
{
    runner_(QStringLiteral("正在检查还原文件…"), [&](platform::ProgressMeter &progress) {
        if (kind == RestoreKind::Archive)
            candidate.unpackDatabase(file, freeSpace_, progress);
        else
            candidate.copyDatabase(file, progress, freeSpace_);
        progress.setTotal(0); // the check counts no bytes
        candidate.check(&progress);
    });
    if (kind == RestoreKind::Archive && !confirmReplace())
        return false;
    const QString safetyCopy = QDir(backupFolderIn(programFolder_)).filePath(safetyCopyName(clock_.now()));
    DatabaseReplacement replacement(connection_, safetyCopy, runner_, freeSpace_);
    // Lists closed on the way need opening again, also when the replacement fails.
    const auto noteClosedLists = qScopeGuard([&] { closedLists_ = closedLists_ || replacement.closedLists(); });
    replacement.replaceWith(candidate.path());
    return true;
}

} // namespace backup
