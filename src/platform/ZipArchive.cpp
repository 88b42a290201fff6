// Zip archives on libzip. The writer feeds libzip from a byte source through a source
// callback, so the database is read once, under its lock, while it is deflated.
#include "ZipArchive.h"

#include "FileWriting.h"
#include "NativePath.h"
#include "PlatformError.h"

#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <ctime>
#include <vector>
#include <zip.h>

namespace platform {

namespace {

// What is wrong with an archive, for a user: the meaning of libzip's error, with its own
// English text after it.
QString meaningOf(int code)
{
    // Codes are grouped by what the user can do about them; any code not listed here, ZIP_ER_OK
    // included, gets the general sentence.
    switch (code) {
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("这是分成多个文件的压缩文件，不能读取");
    case ZIP_ER_SEEK:
    case ZIP_ER_READ:
    case ZIP_ER_TELL:
        return QStringLiteral("读取压缩文件出错");
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_RENAME:
        return QStringLiteral("写入压缩文件出错");
    case ZIP_ER_CRC:
        return QStringLiteral("校验和不符，压缩文件已损坏");
    case ZIP_ER_NOENT:
        return QStringLiteral("文件不存在");
    case ZIP_ER_EXISTS:
        return QStringLiteral("压缩文件中有多个同名的文件");
    case ZIP_ER_OPEN:
        return QStringLiteral("无法打开压缩文件");
    case ZIP_ER_TMPOPEN:
        return QStringLiteral("无法建立临时文件");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("压缩的数据已损坏");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("压缩文件使用了不支持的压缩方法");
    case ZIP_ER_EOF:
        return QStringLiteral("压缩文件不完整，已损坏");
    case ZIP_ER_NOZIP:
        return QStringLiteral("这不是压缩文件");
    case ZIP_ER_INCONS:
        return QStringLiteral("压缩文件的目录与内容不一致，已损坏或被改动过");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("压缩文件是加密的，不能读取");
    case ZIP_ER_CANCELLED:
        return QStringLiteral("操作已取消");
    default:
        return QStringLiteral("压缩文件有问题");
    }
}

// The meaning comes first, then libzip's own text in full-width parentheses, decoded from the
// local 8-bit encoding.
QString zipErrorText(zip_error_t *error)
{
    return QStringLiteral("%1（%2）").arg(meaningOf(zip_error_code_zip(error)), QString::fromLocal8Bit(zip_error_strerror(error)));
}

// zip_open reports only a bare code; a zip_error_t built from it gets the same wording and is
// finalised again before returning.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// What libzip reads the entry's data from: the byte source, with its checksum taken
// on the way.
struct WriterSource {
    // Not owned; it is read only while zip_close runs inside writeSingleEntryZip, which outlives
    // every callback.
    const ByteSource *source;
    ProgressMeter *progress;
    qint64 offset = 0;
    quint32 crc = 0;
    QString failure; // why reading the source failed, for the message
    // The error last set here, handed to libzip on ZIP_SOURCE_ERROR so zip_close can report it.
    zip_error_t error;
    bool cancelled = false; // stopped on request
};

zip_int64_t writerSourceCallback(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *state = static_cast<WriterSource *>(userdata);
    switch (command) {
    // Each open restarts the pass, so a source that libzip opens again is neither skipped nor
    // counted twice in crc.
    case ZIP_SOURCE_OPEN:
        state->offset = 0;
        state->crc = 0;
        if (state->progress)
            state->progress->setTotal(state->source->size);
        return 0;
    case ZIP_SOURCE_READ: {
        // Never more than remains: with size 100, offset 96 and a request of 8192 bytes, count is
        // 4; the next call gets 0, which ends the data.
        const qint64 count = std::min<qint64>(qint64(length), state->source->size - state->offset);
        if (count <= 0)
            return 0;
        // Tested after the end of the data, so a request after the last byte no longer fails the
        // archive; the flag makes fail throw Cancelled.
        if (state->progress && state->progress->cancelRequested()) {
            state->cancelled = true;
            zip_error_set(&state->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        // The exception's text is kept in failure, since libzip only learns of a read error with
        // EIO.
        try {
            state->source->read(state->offset, static_cast<char *>(data), count);
        } catch (const std::exception &e) {
            state->failure = QString::fromUtf8(e.what());
            zip_error_set(&state->error, ZIP_ER_READ, EIO);
            return -1;
        }
        // The checksum covers the uncompressed bytes in the order libzip receives them.
        state->crc = checksum(state->crc, static_cast<const char *>(data), count);
        state->offset += count;
        if (state->progress)
            state->progress->advance(count);
        return count;
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    // Only size and modification time are marked valid; the time is the moment of writing.
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(state->source->size);
        stat->mtime = std::time(nullptr);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*stat);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&state->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&state->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

// The source is streamed into the entry during zip_close, under a temporary name that is flushed
// and renamed over archivePath, so a failure leaves any older archive untouched.
quint32 writeSingleEntryZip(const QString &archivePath, const QString &entryName, const ByteSource &source,
                            ProgressMeter *progress)
{
    // Built under a name of its own beside the target and renamed over it when complete.
    const QString temp = archivePath + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    WriterSource state{&source, progress, 0, 0, {}, {}};
    zip_error_init(&state.error);
    zip_t *archive = nullptr;
    // Never returns: discards the unwritten archive, removes the temporary file and throws, naming
    // the archive and what was left behind, or throws Cancelled when the callback stopped on
    // request.
    auto fail = [&](const ErrorContext &why) {
        if (archive)
            zip_discard(archive);
        zip_error_fini(&state.error);
        const QString leftover = removeLeftoverFile(temp);
        if (state.cancelled)
            throw Cancelled(leftover);
        ErrorContext writing = errors::retold(why, QStringLiteral("无法写入压缩文件“%1”：").arg(native(archivePath)), leftover);
        writing.path = archivePath;
        throw PlatformError(writing);
    };
    auto archiveError = [&] { return ErrorContext{.reason = zipErrorText(zip_get_error(archive))}; };
    int code = 0;
    // ZIP_EXCL makes the open fail if a file of the temporary name already exists, so none is
    // overwritten.
    archive = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!archive)
        fail({.reason = zipErrorText(code)});
    zip_source_t *data = zip_source_function(archive, writerSourceCallback, &state);
    if (!data)
        fail(archiveError());
    // On success the archive takes the source; on failure the source is still the caller's, hence
    // zip_source_free before fail.
    const zip_int64_t index = zip_file_add(archive, entryName.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(data);
        fail(archiveError());
    }
    if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0)
        fail(archiveError());
    if (zip_close(archive) != 0) { // the data is read and deflated here
        zip_error_t *error = zip_get_error(archive);
        // A source read failure keeps its own text; otherwise writeFailure judges a full disk from
        // libzip's system error, with source.size needed and 0 written.
        fail(state.failure.isEmpty() ? writeFailure(QFileInfo(archivePath).absolutePath(), source.size, 0,
                                                    zip_error_code_system(error) == ENOSPC, zipErrorText(error))
                                     : ErrorContext{.reason = state.failure});
    }
    // A successful zip_close freed the archive; it is cleared so nothing discards it again.
    archive = nullptr;
    zip_error_fini(&state.error);
    // Flushed before the rename, so archivePath never names an archive not yet on disk; a failure
    // of either step removes the temporary file and rethrows.
    try {
        flushToDisk(temp);
        replaceFile(temp, archivePath);
    } catch (...) {
        rethrowLeaving(removeLeftoverFile(temp));
    }
    return state.crc;
}

ZipReader::ZipReader(const QString &path) : path_(path)
{
    // Opened once, as a regular file, and read through that descriptor alone.
    const int fd = openRegularFile(path);
    int code = 0;
    // ZIP_CHECKCONS asks for libzip's strict consistency checks. Once an open succeeds, libzip
    // owns fd and closes it with the archive; here fd is closed only when both opens failed.
    archive_ = zip_fdopen(fd, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // Entries that share a name fail the strict reading: read without it, they are all
    // listed for the caller to judge, and the data of each is still checked when read.
    if (!archive_ && code == ZIP_ER_EXISTS)
        archive_ = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive_) {
        closeDescriptor(fd);
        throw PlatformError({.kind = ErrorKind::Damaged,
                             .path = path,
                             .reason = QStringLiteral("“%1”不是可以读取的压缩文件：%2").arg(native(path), zipErrorText(code))});
    }
    // The archive is discarded by hand on failure, because the destructor does not run when a
    // constructor throws.
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive_, zip_uint64_t(i), 0, &stat) != 0) {
            const QString reason = zipErrorText(zip_get_error(archive_));
            zip_discard(archive_);
            throw PlatformError({.kind = ErrorKind::Damaged,
                                 .path = path,
                                 .reason = QStringLiteral("压缩文件“%1”的目录无法读取：%2").arg(native(path), reason)});
        }
        Entry entry;
        entry.index = i;
        entry.name = QString::fromUtf8(stat.name);
        // A size libzip does not report reads as 0, so readEntry refuses any data of that entry as
        // too long; larger sizes are clamped into qint64.
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(INT64_MAX))) : 0;
        entry.crc = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        entry.folder = entry.name.endsWith(QLatin1Char('/'));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Only an entry made on Unix carries a Unix mode, in the upper 16 bits of its external
        // attributes; file-type bits equal to the symbolic-link type mark a link.
        if (zip_file_get_external_attributes(archive_, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX)
            entry.symbolicLink = ((attributes >> 16) & 0170000) == 0120000;
        entries_.append(entry);
    }
}

ZipReader::~ZipReader()
{
    if (archive_)
        zip_discard(archive_);
}

// Streams the entry in chunks of at most kFileChunk bytes, checksumming each and writing it to
// target if one is given; a fault stops the loop and is reported only after zip_fclose.
quint32 ZipReader::readEntry(const Entry &entry, QFile *target, ProgressMeter *progress) const
{
    const QString what = QStringLiteral("压缩文件“%1”中的“%2”").arg(native(path_), entry.name);
    if (entry.encrypted)
        throw PlatformError({.kind = ErrorKind::Refused, .path = path_, .reason = what + QStringLiteral("是加密的，不能读取。")});
    zip_file_t *file = zip_fopen_index(archive_, zip_uint64_t(entry.index), 0);
    if (!file)
        throw PlatformError(what + QStringLiteral("无法读取：") + zipErrorText(zip_get_error(archive_)));
    if (progress)
        progress->setTotal(entry.size);
    std::vector<char> buffer(static_cast<size_t>(kFileChunk));
    qint64 done = 0;
    quint32 crc = 0;
    QString failure;
    bool cancelled = false;
    for (;;) {
        if (progress && progress->cancelRequested()) {
            cancelled = true;
            break;
        }
        const zip_int64_t count = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (count < 0) {
            failure = QStringLiteral("无法解压：") + zipErrorText(zip_file_get_error(file));
            break;
        }
        if (count == 0)
            break;
        // Data beyond the size the archive gives is never written: an archive that
        // lies about it could otherwise fill the disk.
        if (done + count > entry.size) {
            // With 1 MiB chunks from an entry listed as 2 MiB, a third chunk makes done + count 3
            // MiB and is refused unwritten.
            failure = QStringLiteral("解压出的数据比压缩文件记录的大小（%1 字节）更长，压缩文件已损坏或被改动过。").arg(entry.size);
            break;
        }
        crc = checksum(crc, buffer.data(), count);
        // writeFailure reports a full disk when QFile saw a ResourceError or the folder lacks
        // room, counting done bytes as written.
        if (target && target->write(buffer.data(), count) != count) {
            failure = QStringLiteral("无法写入“%1”：%2")
                          .arg(native(target->fileName()),
                               writeFailure(QFileInfo(target->fileName()).absolutePath(), entry.size, done,
                                            target->error() == QFileDevice::ResourceError, target->errorString())
                                   .reason);
            break;
        }
        done += count;
        if (progress)
            progress->advance(count);
    }
    // Closing reports a fault of the data found at its end.
    const int closed = zip_fclose(file);
    // Cancellation outranks every fault and carries no message; target may keep part of the entry,
    // which extract removes.
    if (cancelled)
        throw Cancelled();
    if (failure.isEmpty() && closed != 0)
        failure = QStringLiteral("无法解压：") + zipErrorText(closed);
    // Only the first fault is reported: a close error outranks a short entry, which outranks a
    // wrong checksum.
    if (failure.isEmpty() && done != entry.size)
        failure = QStringLiteral("解压出的数据（%1 字节）比压缩文件记录的大小（%2 字节）短，压缩文件已损坏。").arg(done).arg(entry.size);
    if (failure.isEmpty() && crc != entry.crc)
        failure = QStringLiteral("校验和不符，压缩文件已损坏。");
    if (!failure.isEmpty())
        throw PlatformError(what + failure);
    return crc;
}

// NewOnly makes the open fail if target exists, so no file is overwritten; after any later failure
// the partial file is closed and removed, and the exception is rethrown.
void ZipReader::extract(const Entry &entry, const QString &target, ProgressMeter *progress) const
{
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw PlatformError(QStringLiteral("无法写入“%1”：%2").arg(native(target), file.errorString()));
    try {
        readEntry(entry, &file, progress);
        if (!file.flush()) {
            // Every entry byte was handed to QFile by now, so all of them count as written.
            ErrorContext why = errors::retold(writeFailure(QFileInfo(target).absolutePath(), entry.size, entry.size,
                                                           file.error() == QFileDevice::ResourceError, file.errorString()),
                                              QStringLiteral("无法写入“%1”：").arg(native(target)));
            why.path = target;
            throw PlatformError(why);
        }
        file.close();
        flushToDisk(target);
    } catch (...) {
        file.close();
        rethrowLeaving(removeLeftoverFile(target));
    }
}

// Reads the whole entry with all of extract's size and checksum checks, but writes nothing.
quint32 ZipReader::verify(const Entry &entry, ProgressMeter *progress) const
{
    return readEntry(entry, nullptr, progress);
}

} // namespace platform
