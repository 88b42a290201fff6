// The restore file's copy, unpacked defensively: an archive is input from anywhere.
#include "RestoreCandidate.h"

#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace backup {

namespace {

const QString kDatabaseName = QString::fromLatin1(data::kDatabaseFileName);

// Folder separators of stored names, of either system.
const QRegularExpression &separators()
{
    // Both slash and backslash are separators, so names stored by either system split the same
    // way.
    static const QRegularExpression pattern(QStringLiteral("[/\\\\]"));
    return pattern;
}

[[noreturn]] void refuse(const QString &reason)
{
    throw platform::PlatformError(reason);
}

// A stored name whose folder part could lead out of the folder it is unpacked into.
bool climbsOut(const QString &name)
{
    // A leading slash or backslash, or a drive such as "C:", makes the name absolute.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch())
        return true;
    // Only a whole ".." part counts: "a/../../x.mdb" climbs out, but "a..b/x.mdb" does not.
    return name.split(separators()).contains(QStringLiteral(".."));
}

QString baseNameOf(const QString &name)
{
    // Returns the last part: "dir/sub/x.mdb" gives "x.mdb". A name without separators comes back
    // whole.
    return name.section(separators(), -1);
}

} // namespace

RestoreKind restoreKindOf(const QString &fileName)
{
    // The ending is compared without case, so ".Mdb" is a Database. A name shorter than four
    // characters, or any other ending, gives None.
    const QString ending = fileName.right(4).toUpper();
    if (ending == QLatin1String(".MDB"))
        return RestoreKind::Database;
    if (ending == QLatin1String(".ZIP"))
        return RestoreKind::Archive;
    return RestoreKind::None;
}

qint64 freeSpaceIn(const FreeSpace &freeSpace, const QString &folder)
{
    return freeSpace ? freeSpace(folder) : platform::freeSpace(folder);
}

RestoreCandidate::RestoreCandidate(const QString &programFolder)
    : folder_(QDir(programFolder).filePath(QStringLiteral(".quorix-restore-XXXXXX")))
{
    // QTemporaryDir fills in the XXXXXX. A folder that could not be made is refused with the
    // system's reason.
    if (!folder_.isValid())
        refuse(QStringLiteral("无法在程序文件夹“%1”中建立临时文件夹：%2")
                   .arg(QDir::toNativeSeparators(programFolder), folder_.errorString()));
}

QString RestoreCandidate::path() const
{
    return data::databasePathIn(folder_.path());
}

QString RestoreCandidate::removeFolder()
{
    const QString folder = folder_.path();
    // Auto-removal is switched off so that the destructor does not remove the folder a second
    // time. What removeLeftoverFolder returns is passed on.
    folder_.setAutoRemove(false);
    return platform::removeLeftoverFolder(folder);
}

void RestoreCandidate::copyDatabase(const QString &file, platform::ProgressMeter &progress, const FreeSpace &freeSpace)
{
    // The file's existence is checked before its size is read, so a missing file gets its own
    // error rather than a size of zero.
    platform::requireFile(file);
    platform::requireRoom(folder_.path(), QFileInfo(file).size(), freeSpaceIn(freeSpace, folder_.path()));
    platform::copyFileAtomically(file, path(), &progress);
}

void RestoreCandidate::unpackDatabase(const QString &file, const FreeSpace &freeSpace,
                                      platform::ProgressMeter &progress)
{
    const platform::ZipReader archive(file);
    QList<const platform::ZipReader::Entry *> atTop, inFolders;
    for (const platform::ZipReader::Entry &entry : archive.entries()) {
        // Folders are skipped, and the base name is compared without case, so the database name in
        // any case and at any depth is a candidate.
        if (entry.folder || baseNameOf(entry.name).compare(kDatabaseName, Qt::CaseInsensitive) != 0)
            continue;
        (entry.name == baseNameOf(entry.name) ? atTop : inFolders) << &entry;
    }
    // Top-level matches win. With "x.mdb" and "old/x.mdb" the top one is taken; with only
    // "a/x.mdb" and "b/x.mdb" the two are refused as ambiguous.
    const QList<const platform::ZipReader::Entry *> &found = atTop.isEmpty() ? inFolders : atTop;
    if (found.isEmpty())
        refuse(QStringLiteral("压缩文件中没有数据库文件 %1，不能用来还原。").arg(kDatabaseName));
    if (found.size() > 1) {
        QStringList names;
        for (const platform::ZipReader::Entry *entry : found)
            names << QStringLiteral("“%1”").arg(entry->name);
        refuse(QStringLiteral("压缩文件中有不止一个数据库文件（%1），无法确定用哪一个，不能用来还原。")
                   .arg(names.join(QStringLiteral("、"))));
    }
    const platform::ZipReader::Entry *chosen = found.front();
    const QString what = QStringLiteral("压缩文件中的“%1”").arg(chosen->name);
    // These checks run on the chosen entry before any byte is written.
    if (climbsOut(chosen->name))
        refuse(what + QStringLiteral("带有指向程序文件夹之外的路径，不能用来还原。"));
    if (chosen->symbolicLink)
        refuse(what + QStringLiteral("是一个符号链接，不是数据库文件，不能用来还原。"));
    if (chosen->encrypted)
        refuse(what + QStringLiteral("是加密的，不能用来还原。"));
    try {
        platform::requireRoom(folder_.path(), chosen->size, freeSpaceIn(freeSpace, folder_.path()));
    } catch (const platform::PlatformError &e) {
        // The room error is rethrown with the entry's name in front of it.
        refuse(what + QStringLiteral("不能解压：") + e.message());
    }
    archive.extract(*chosen, path(), &progress);
}

void RestoreCandidate::check(const platform::ProgressMeter *progress) const
{
    try {
        std::function<bool()> stopRequested;
        // Without a progress meter stopRequested stays empty, so the check cannot be stopped.
        if (progress)
            stopRequested = [progress] { return progress->cancelRequested(); };
        data::checkDatabaseFile(folder_.path(), stopRequested);
    } catch (const data::DbError &e) {
        if (progress)
            progress->checkCancelled(); // the engine stopped because it was asked to
        // Any other DbError is rethrown with a prefix added to the engine's own message.
        throw data::DbError(QStringLiteral("所选的文件不能用来还原，") + e.message());
    }
}

} // namespace backup
