// Lock files through QLockFile: its lock is taken with the file's creation and read back
// with the owner's process id, so a file whose process no longer lives is stale.
#include "RunningCopies.h"

#include "NativePath.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>

namespace platform {

namespace {

// The lock of `path`, stale only when its process has gone (never by its age: a copy
// may run for weeks).
std::unique_ptr<QLockFile> lockOf(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

RunningCopy::RunningCopy(const QString &folder, const QString &prefix) : folder_(folder), prefix_(prefix)
{
    own_ = QDir(folder).filePath(prefix + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".lock"));
    auto lock = lockOf(own_);
    if (lock->tryLock(0))
        lock_ = std::move(lock);
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::othersRunning() const
{
    const QStringList names = QDir(folder_).entryList({prefix_ + QStringLiteral("*.lock")},
                                                      QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = QDir(folder_).filePath(name);
        if (path == own_)
            continue;
        const auto other = lockOf(path);
        if (!other->tryLock(0))
            return true;
        other->unlock(); // its copy ended: the file goes
    }
    return false;
}

QStringList removeEntries(const QString &folder, const std::function<bool(const QString &name, bool isFolder)> &isLeftover)
{
    QStringList stays;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isSymLink() || !isLeftover(entry.fileName(), entry.isDir()))
            continue;
        if (entry.isDir()) {
            // Qt removes what a folder holds without following its links.
            if (!QDir(entry.filePath()).removeRecursively())
                stays << QStringLiteral("“%1”：其中有的文件无法删除").arg(native(entry.filePath()));
        } else if (QFile file(entry.filePath()); !file.remove()) {
            stays << QStringLiteral("“%1”：%2").arg(native(entry.filePath()), file.errorString());
        }
    }
    return stays;
}

} // namespace platform
