// Atomic file writing on Qt's QSaveFile, with the flushes it leaves out: the data before
// the rename and the folder after it.
#include "FileWriting.h"

#include "PlatformError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <zlib.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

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
        throw PlatformError(QStringLiteral("无法打开文件夹“%1”：%2").arg(native(folder), QString::fromLocal8Bit(strerror(errno))));
    const bool synced = fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!synced)
        throw PlatformError(QStringLiteral("无法把文件夹“%1”写入磁盘：%2").arg(native(folder), QString::fromLocal8Bit(strerror(error))));
#else
    Q_UNUSED(folder)
#endif
}

// Reads all of `source` chunk by chunk, hands each chunk to `use` and returns the CRC-32
// of the whole.
template <class Use>
quint32 readAll(const ByteSource &source, ProgressMeter *progress, Use &&use)
{
    if (progress)
        progress->setTotal(source.size);
    std::vector<char> buffer(size_t(std::min(source.size, kFileChunk)) + 1);
    quint32 crc = 0;
    for (qint64 offset = 0; offset < source.size;) {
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

} // namespace

void requireFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw PlatformError(QStringLiteral("无法读取“%1”：这是一个文件夹，不是文件。").arg(native(path)));
    if (!info.exists())
        throw PlatformError(QStringLiteral("无法读取文件“%1”：文件不存在。").arg(native(path)));
}

FileSource::FileSource(const QString &path) : file_(path)
{
    requireFile(path);
    if (!file_.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("无法读取文件“%1”：%2").arg(native(path), file_.errorString()));
    source_.size = file_.size();
    source_.read = [this, path](qint64 offset, char *buffer, qint64 length) {
        if (!file_.seek(offset) || file_.read(buffer, length) != length)
            throw PlatformError(QStringLiteral("读取文件“%1”失败：%2").arg(native(path), file_.errorString()));
    };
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
    auto fail = [&](const QString &reason) {
        file.cancelWriting();
        throw PlatformError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), reason));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // A source that throws ends it here; the temporary file goes with `file`.
    const quint32 crc = readAll(source, progress, [&](const char *data, qint64 length) {
        if (file.write(data, length) != length)
            fail(file.errorString());
    });
    if (!file.flush() || !syncDescriptor(file.handle()))
        fail(file.errorString().isEmpty() ? QStringLiteral("数据无法写入磁盘。") : file.errorString());
    if (!file.commit())
        throw PlatformError(QStringLiteral("无法写入文件“%1”：%2").arg(native(target), file.errorString()));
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
        throw PlatformError(QStringLiteral("无法写入文件“%1”：%2").arg(native(first), file.errorString()));
    auto fail = [&](const QString &reason) {
        throw PlatformError(QStringLiteral("无法写入文件“%1”：%2").arg(native(first), reason));
    };
    readAll(from.source(), progress, [&](const char *data, qint64 length) {
        if (file.write(data, length) != length)
            fail(file.errorString());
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
    throw PlatformError(QStringLiteral("无法写入文件“%1”：这个名字加上编号的 %2 个文件都已经存在。").arg(native(first)).arg(kNumbers));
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
        throw PlatformError(QStringLiteral("无法把文件“%1”写入磁盘：%2").arg(native(path), file.errorString()));
}

void replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const bool renamed = MoveFileExW(reinterpret_cast<LPCWSTR>(native(from).utf16()), reinterpret_cast<LPCWSTR>(native(to).utf16()),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    const QString reason = renamed ? QString() : QStringLiteral("系统错误 %1").arg(GetLastError());
#else
    const bool renamed = rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    const QString reason = renamed ? QString() : QString::fromLocal8Bit(strerror(errno));
#endif
    if (!renamed)
        throw PlatformError(QStringLiteral("无法用“%1”替换“%2”：%3").arg(native(from), native(to), reason));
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
    const QString reason = renamed ? QString() : QString::fromLocal8Bit(strerror(errno));
#endif
    if (!renamed)
        throw PlatformError(QStringLiteral("无法把“%1”改名为“%2”：%3").arg(native(from), native(to), reason));
    syncFolder(QFileInfo(to).absolutePath());
    return true;
}

void makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return;
    if (info.exists())
        throw PlatformError(QStringLiteral("无法创建文件夹“%1”：已经有一个同名的文件。").arg(native(path)));
    if (!QDir().mkpath(path))
        throw PlatformError(QStringLiteral("无法创建文件夹“%1”：没有权限，或者所在的磁盘不能写入。").arg(native(path)));
}

qint64 freeSpace(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid())
        throw PlatformError(QStringLiteral("无法读取文件夹“%1”所在磁盘的剩余空间。").arg(native(folder)));
    return storage.bytesAvailable();
}

} // namespace platform
