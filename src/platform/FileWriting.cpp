// Atomic file writing on Qt's QSaveFile, with the flushes it leaves out: the data before
// the rename and the folder after it.
#include "FileWriting.h"

#include "NativePath.h"
#include "PlatformError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>
#include <zlib.h>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Flushes an open descriptor's data to the disk.
bool syncDescriptor(int fd)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != 0;
#else
    return fsync(fd) == 0;
#endif
}

// Flushes a folder's entries (a rename in it) to the disk; Windows has no such step.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw PlatformError(systemFailure(Operation::OpenFolder, folder, errno));
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!synced)
        throw PlatformError(systemFailure(Operation::SyncFolder, folder, error));
#else
    Q_UNUSED(folder)
#endif
}

// Reads all of `source` chunk by chunk, hands each chunk to `use` and returns the CRC-32
// of the whole. Stops with Cancelled between chunks when asked to.
template <class Use>
quint32 readAll(const ByteSource &source, ProgressMeter *progress, Use &&use)
{
    if (progress)
        progress->setTotal(source.size);
    std::vector<char> buffer(size_t(std::min(source.size, kFileChunk)) + 1);
    quint32 crc = 0;
    for (qint64 offset = 0; offset < source.size;) {
        if (progress)
            progress->checkCancelled();
        const qint64 length = std::min(kFileChunk, source.size - offset);
        source.read(offset, buffer.data(), length);
        crc = checksum(crc, buffer.data(), length);
        use(buffer.data(), length);
        offset += length;
        if (progress)
            progress->advance(length);
    }
    return crc;
}

// A size as people read it: "4.0 KB", "95.3 MB", "1.25 GB".
QString readableSize(qint64 bytes)
{
    const double kilo = 1024.0;
    if (bytes < kilo * kilo)
        return QString::number(double(bytes) / kilo, 'f', 1) + QStringLiteral(" KB");
    if (bytes < kilo * kilo * kilo)
        return QString::number(double(bytes) / (kilo * kilo), 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / (kilo * kilo * kilo), 'f', 2) + QStringLiteral(" GB");
}

#ifndef Q_OS_WIN
// Why a file of this type is no file to read; empty for a regular file. Reading a pipe,
// a device or a socket can wait for ever, or never end.
QString notRegularText(const QString &path, mode_t mode)
{
    QString what;
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("无法读取“%1”：这是一个文件夹，不是文件。").arg(native(path));
    if (S_ISFIFO(mode))
        what = QStringLiteral("这是一个命名管道");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        what = QStringLiteral("这是一个设备");
    else if (S_ISSOCK(mode))
        what = QStringLiteral("这是一个套接字");
    else
        what = QStringLiteral("这是一个特殊文件");
    return QStringLiteral("无法读取“%1”：%2，不是普通文件，不能读取。").arg(native(path), what);
}
#endif

// A file to read that is not there.
ErrorContext missingFile(const QString &path)
{
    return {.kind = ErrorKind::Missing, .operation = Operation::ReadFile, .path = path, .reason = QStringLiteral("文件不存在。")};
}

// A rename or replacement of `from` by `to` that the system refused with `reason`.
[[noreturn]] void failMoving(Operation operation, const QString &from, const QString &to, ErrorKind kind,
                             const QString &reason)
{
    throw PlatformError(
        {.kind = kind, .operation = operation, .path = from, .otherPath = to, .systemError = reason, .reason = reason});
}

} // namespace

void requireFile(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.isDir())
        throw PlatformError({.kind = ErrorKind::Refused,
                             .path = path,
                             .reason = QStringLiteral("无法读取“%1”：这是一个文件夹，不是文件。").arg(native(path))});
    if (!info.exists())
        throw PlatformError(missingFile(path));
#else
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw PlatformError(missingFile(path));
        if (errno == ELOOP)
            throw PlatformError({.kind = ErrorKind::Missing,
                                 .operation = Operation::ReadFile,
                                 .path = path,
                                 .reason = QStringLiteral("这是一个循环的符号链接，它最终又指向自己。")});
        throw PlatformError(systemFailure(Operation::ReadFile, path, errno));
    }
    if (const QString refused = notRegularText(path, status.st_mode); !refused.isEmpty())
        throw PlatformError({.kind = ErrorKind::Refused, .path = path, .reason = refused});
#endif
}

void closeDescriptor(int fd)
{
#ifdef Q_OS_WIN
    _close(fd);
#else
    close(fd);
#endif
}

int openRegularFile(const QString &path)
{
    requireFile(path);
#ifdef Q_OS_WIN
    const int fd = _wopen(reinterpret_cast<const wchar_t *>(native(path).utf16()), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0)
        throw PlatformError(systemFailure(Operation::ReadFile, path, errno));
    return fd;
#else
    // Without waiting: a pipe swapped in after the check would otherwise hold the open.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw PlatformError(systemFailure(Operation::ReadFile, path, errno));
    struct stat status;
    std::optional<ErrorContext> refused;
    if (fstat(fd, &status) != 0)
        refused = systemFailure(Operation::ReadFile, path, errno);
    else if (const QString notRegular = notRegularText(path, status.st_mode); !notRegular.isEmpty())
        refused = ErrorContext{.kind = ErrorKind::Refused, .path = path, .reason = notRegular};
    const int flags = fcntl(fd, F_GETFL);
    if (!refused && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
        refused = systemFailure(Operation::ReadFile, path, errno);
    if (refused) {
        close(fd);
        throw PlatformError(*refused);
    }
    return fd;
#endif
}

quint32 checksum(quint32 crc, const char *data, qint64 length)
{
    uLong value = crc;
    while (length > 0) {
        const uInt piece = uInt(std::min<qint64>(length, 1 << 30));
        value = crc32(value, reinterpret_cast<const Bytef *>(data), piece);
        data += piece;
        length -= piece;
    }
    return quint32(value);
}

quint32 writeFileAtomically(const QString &target, const ByteSource &source, ProgressMeter *progress)
{
    QSaveFile file(target);
    // A file of that name that cannot be written is still replaced: the rename decides.
    file.setDirectWriteFallback(false);
    qint64 written = 0;
    auto fail = [&](const QString &reason) {
        const bool noRoom = file.error() == QFileDevice::ResourceError;
        file.cancelWriting();
        ErrorContext why = writeFailure(QFileInfo(target).absolutePath(), source.size, written, noRoom, reason);
        why.operation = Operation::WriteFile;
        why.path = target;
        throw PlatformError(why);
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // A source that throws, or a cancel, ends it here; the temporary file goes with `file`.
    const quint32 crc = readAll(source, progress, [&](const char *data, qint64 length) {
        if (file.write(data, length) != length)
            fail(file.errorString());
        written += length;
    });
    if (!file.flush() || !syncDescriptor(file.handle()))
        fail(file.errorString().isEmpty() ? QStringLiteral("数据无法写入磁盘。") : file.errorString());
    if (!file.commit())
        fail(file.errorString());
    syncFolder(QFileInfo(target).absolutePath());
    return crc;
}

quint32 copyFileAtomically(const QString &source, const QString &target, ProgressMeter *progress)
{
    const FileSource from(source);
    return writeFileAtomically(target, from.source(), progress);
}

QString copyFileToFreeName(const QString &source, const std::function<QString(int number)> &nameFor,
                           ProgressMeter *progress)
{
    const QString first = nameFor(1);
    const FileSource from(source);
    // Written beside the first name under the same kind of temporary name an atomic
    // write uses, then given the first free name without replacing anything.
    QTemporaryFile file(first + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw PlatformError(fileFailure(Operation::WriteFile, first, file));
    qint64 written = 0;
    auto fail = [&](const QString &reason) {
        ErrorContext why = writeFailure(QFileInfo(first).absolutePath(), from.source().size, written,
                                        file.error() == QFileDevice::ResourceError, reason);
        why.operation = Operation::WriteFile;
        why.path = first;
        throw PlatformError(why);
    };
    readAll(from.source(), progress, [&](const char *data, qint64 length) {
        if (file.write(data, length) != length)
            fail(file.errorString());
        written += length;
    });
    if (!file.flush() || !syncDescriptor(file.handle()))
        fail(file.errorString().isEmpty() ? QStringLiteral("数据无法写入磁盘。") : file.errorString());
    const QString temporary = file.fileName();
    file.close();
    // Enough numbers for every restore a second could see; beyond them something is wrong.
    constexpr int kNumbers = 1000;
    for (int number = 1; number <= kNumbers; ++number) {
        const QString name = number == 1 ? first : nameFor(number);
        if (renameWithoutReplacing(temporary, name)) {
            file.setAutoRemove(false); // it bears its name now
            return name;
        }
    }
    throw PlatformError({.operation = Operation::WriteFile,
                         .path = first,
                         .reason = QStringLiteral("这个名字加上编号的 %1 个文件都已经存在。").arg(kNumbers)});
}

quint32 fileChecksum(const QString &path, ProgressMeter *progress)
{
    const FileSource file(path);
    return readAll(file.source(), progress, [](const char *, qint64) {});
}

void flushToDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !syncDescriptor(file.handle()))
        throw PlatformError(fileFailure(Operation::SyncFile, path, file));
}

void replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const bool renamed = MoveFileExW(reinterpret_cast<LPCWSTR>(native(from).utf16()), reinterpret_cast<LPCWSTR>(native(to).utf16()),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    const ErrorKind kind = ErrorKind::Other;
    const QString reason = renamed ? QString() : QStringLiteral("系统错误 %1").arg(GetLastError());
#else
    const bool renamed = rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    const ErrorKind kind = renamed ? ErrorKind::Other : systemErrorKind(errno);
    const QString reason = renamed ? QString() : QString::fromLocal8Bit(strerror(errno));
#endif
    if (!renamed)
        failMoving(Operation::ReplaceFile, from, to, kind, reason);
    syncFolder(QFileInfo(to).absolutePath());
}

bool renameWithoutReplacing(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const bool renamed = MoveFileExW(reinterpret_cast<LPCWSTR>(native(from).utf16()), reinterpret_cast<LPCWSTR>(native(to).utf16()),
                                     MOVEFILE_WRITE_THROUGH) != 0;
    const DWORD error = renamed ? 0 : GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return false;
    const ErrorKind kind = ErrorKind::Other;
    const QString reason = QStringLiteral("系统错误 %1").arg(error);
#else
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    auto unsupported = [] { return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EPERM; };
#ifdef Q_OS_LINUX
    bool renamed = renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
    bool tryLink = !renamed && unsupported();
#else
    bool renamed = false;
    bool tryLink = true;
#endif
    bool tryPlainRename = false;
    if (tryLink) {
        // A file system without such a rename: a second name for the file cannot be
        // made where the name exists; then the temporary name goes. Should it stay, it
        // is a leftover the next start removes.
        renamed = link(source.constData(), target.constData()) == 0;
        if (renamed)
            unlink(source.constData());
        tryPlainRename = !renamed && unsupported();
    }
    if (tryPlainRename) {
        // Nor links (a FAT disk): the name is checked, then taken; only this program
        // names files there.
        if (QFileInfo::exists(to))
            return false;
        renamed = rename(source.constData(), target.constData()) == 0;
    }
    if (!renamed && errno == EEXIST)
        return false;
    const ErrorKind kind = renamed ? ErrorKind::Other : systemErrorKind(errno);
    const QString reason = renamed ? QString() : QString::fromLocal8Bit(strerror(errno));
#endif
    if (!renamed)
        failMoving(Operation::RenameFile, from, to, kind, reason);
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

void makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.isSymLink() && !info.exists()) {
#ifndef Q_OS_WIN
        struct stat status;
        if (stat(QFile::encodeName(path).constData(), &status) != 0 && errno == ELOOP)
            throw PlatformError({.kind = ErrorKind::Missing,
                                 .operation = Operation::UseFolder,
                                 .path = path,
                                 .reason = QStringLiteral("这是一个循环的符号链接，它最终又指向自己，不通向任何文件夹。")});
#endif
        throw PlatformError({.kind = ErrorKind::Missing,
                             .operation = Operation::UseFolder,
                             .path = path,
                             .reason = QStringLiteral("这是一个符号链接，它指向的“%1”不存在。").arg(native(info.symLinkTarget()))});
    }
    if (info.exists())
        throw PlatformError({.kind = ErrorKind::Refused,
                             .operation = Operation::MakeFolder,
                             .path = path,
                             .reason = QStringLiteral("已经有一个同名的文件。")});
    // The folders to make, outermost first. A new folder's name is on the disk only once
    // the folder holding it is flushed: before, a power cut could take it away with
    // every file written into it since.
    QStringList missing;
    for (QFileInfo folder(info.absoluteFilePath()); !folder.exists() && !folder.isSymLink() && !folder.isRoot();
         folder = QFileInfo(folder.absolutePath()))
        missing.prepend(folder.absoluteFilePath());
    if (!QDir().mkpath(path))
        throw PlatformError({.kind = ErrorKind::ReadOnly,
                             .operation = Operation::MakeFolder,
                             .path = path,
                             .reason = QStringLiteral("没有权限，或者所在的磁盘不能写入。")});
    for (const QString &folder : missing)
        syncFolder(QFileInfo(folder).absolutePath());
}

qint64 freeSpace(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        throw PlatformError({.path = folder, .reason = QStringLiteral("无法读取文件夹“%1”所在磁盘的剩余空间。").arg(native(folder))});
    return storage.bytesAvailable();
}

QString diskFullText(const QString &folder, qint64 needed, qint64 free)
{
    return QStringLiteral("磁盘空间不足：在“%1”中需要 %2 字节（%3），磁盘上只有 %4 字节可用（%5）。")
        .arg(native(folder))
        .arg(needed)
        .arg(readableSize(needed))
        .arg(free)
        .arg(readableSize(free));
}

void requireRoom(const QString &folder, qint64 needed, qint64 free)
{
    if (needed > free)
        throw PlatformError({.kind = ErrorKind::DiskFull, .path = folder, .reason = diskFullText(folder, needed, free)});
}

ErrorContext writeFailure(const QString &folder, qint64 needed, qint64 written, bool noRoom, const QString &reason)
{
    const ErrorContext failed{.systemError = reason, .reason = reason};
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        return failed;
    // What is free without the part already written, which goes with the failure.
    const qint64 free = storage.bytesAvailable() + written;
    if (noRoom || free < needed)
        return {.kind = ErrorKind::DiskFull, .systemError = reason, .reason = diskFullText(folder, needed, free)};
    return failed;
}

QString removeLeftoverFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(path);
    if (file.remove())
        return {};
    return QStringLiteral("\n临时文件“%1”无法删除（%2），请手动删除。").arg(native(path), file.errorString());
}

QString removeLeftoverFolder(const QString &path)
{
    if (!QFileInfo(path).exists() || (QDir(path).removeRecursively() && !QFileInfo(path).exists()))
        return {};
    return QStringLiteral("\n临时文件夹“%1”无法删除，请手动删除。").arg(native(path));
}

void rethrowLeaving(const QString &leftover)
{
    if (leftover.isEmpty())
        throw;
    try {
        throw;
    } catch (const Cancelled &cancelled) {
        throw Cancelled(cancelled.leftover() + leftover);
    } catch (const errors::Error &error) {
        throw PlatformError(errors::retold(error.context(), {}, leftover));
    } catch (const std::exception &error) {
        throw PlatformError(QString::fromUtf8(error.what()) + leftover);
    }
}

} // namespace platform
