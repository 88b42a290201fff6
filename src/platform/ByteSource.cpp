// The definitions behind ByteSource.h: the stop a long step throws, the meter's check
// for it, and a regular file read as a byte source.
#include "ByteSource.h"

#include "FileWriting.h"
#include "PlatformError.h"

#include <QDir>

namespace platform {

Cancelled::Cancelled(const QString &leftover)
    : errors::Error({.kind = errors::ErrorKind::Cancelled, .reason = QStringLiteral("操作已取消。") + leftover}),
      leftover_(leftover)
{
}

void ProgressMeter::checkCancelled() const
{
    if (cancelRequested())
        throw Cancelled();
}

FileSource::FileSource(const QString &path) : file_(path)
{
    const int fd = openRegularFile(path);
    if (!file_.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        closeDescriptor(fd);
        throw PlatformError(fileFailure(Operation::ReadFile, path, file_));
    }
    source_.size = file_.size();
    source_.read = [this, path](qint64 offset, char *buffer, qint64 length) {
        if (!file_.seek(offset) || file_.read(buffer, length) != length)
            throw PlatformError(QStringLiteral("读取文件“%1”失败：%2").arg(QDir::toNativeSeparators(path), file_.errorString()));
    };
}

} // namespace platform
