// Whole files written so that a failure never leaves a half file under the real name:
// written beside the target under a temporary name, flushed to disk, then renamed over
// it in one step, and the folder flushed. Also the checks and folder services the
// backup needs. Every function throws PlatformError with the system's reason.
#pragma once

#include "ByteSource.h"
#include "PlatformError.h"

#include <QString>

#include <functional>

namespace platform {

// Bytes read and written at a time.
inline constexpr qint64 kFileChunk = 1 << 20;

// Throws unless `path` names an existing regular file: "不存在", "是一个文件夹" or
// "命名管道", "设备", "套接字" says why. Looks at the type without opening the file.
void requireFile(const QString &path);

// Opens the regular file `path` for reading and returns its descriptor, which the caller
// closes. Never waits on the file: a named pipe, device or socket is refused before it
// is opened, and the opened file is looked at again, so one swapped in meanwhile is
// refused too. Throws PlatformError.
int openRegularFile(const QString &path);
// Closes a descriptor openRegularFile() returned.
void closeDescriptor(int fd);

// Writes all of `source` to `target`, replacing a file of that name only when complete.
// Returns the CRC-32 of the bytes written.
quint32 writeFileAtomically(const QString &target, const ByteSource &source, ProgressMeter *progress = nullptr);

// Copies `source` to `target` the same way; returns the CRC-32 of the copy.
quint32 copyFileAtomically(const QString &source, const QString &target, ProgressMeter *progress = nullptr);

// Copies `source` into a new file under the first of nameFor(1), nameFor(2), … that no
// file bears, and returns that path; a file of any of these names is never replaced.
// The copy is complete and on disk before it bears its name.
QString copyFileToFreeName(const QString &source, const std::function<QString(int number)> &nameFor,
                           ProgressMeter *progress = nullptr);

// The CRC-32 of the bytes of `path`, read from the disk.
quint32 fileChecksum(const QString &path, ProgressMeter *progress = nullptr);

// The CRC-32 of `length` bytes at `data`, continuing `crc` (0 to start).
quint32 checksum(quint32 crc, const char *data, qint64 length);

// Flushes the data of the file `path` to disk; the rename that puts it in place
// (replaceFile) flushes the folder.
void flushToDisk(const QString &path);

// Renames `from` over `to` in one step (both in one file system) and flushes the folder
// of `to`: afterwards `to` is either the old file or the new one, never a mix.
void replaceFile(const QString &from, const QString &to);

// Renames `from` to `to` in one step unless a file `to` exists: false then, and `from`
// stays as it was. Both in one file system; the folder of `to` is flushed.
bool renameWithoutReplacing(const QString &from, const QString &to);

// Makes the folder `path` (and its parents) unless it exists, and flushes the folders
// that hold the new ones. A symbolic link that leads nowhere or in a circle stands in
// the way and is named as such.
void makeFolder(const QString &path);

// The bytes free for this user on the file system of `folder`.
qint64 freeSpace(const QString &folder);

// The message for a disk without room: the bytes needed and the bytes free.
QString diskFullText(const QString &folder, qint64 needed, qint64 free);
// Throws that message unless `needed` bytes fit into `free`.
void requireRoom(const QString &folder, qint64 needed, qint64 free);
// Why writing `needed` bytes into `folder` failed after `written` of them, the system
// having said `reason`: a full disk with the disk-full message when the disk has no
// room for them (or the system said so: `noRoom`), else `reason`.
ErrorContext writeFailure(const QString &folder, qint64 needed, qint64 written, bool noRoom, const QString &reason);

// Remove what an operation leaves behind: empty when it is gone (or never was), else a
// sentence naming what is left, for the operation's message.
QString removeLeftoverFile(const QString &path);
QString removeLeftoverFolder(const QString &path);
// Throws the exception being handled again with `leftover` added to its message: a
// Cancelled stays one, any other becomes a PlatformError. Only inside a catch block.
[[noreturn]] void rethrowLeaving(const QString &leftover);

} // namespace platform
