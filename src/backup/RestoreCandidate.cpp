// The restore file's copy, unpacked defensively: an archive is input from anywhere.
#include "RestoreCandidate.h"

#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "platform/FileWriting.h"
#include "platform/PlatformError.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QRegularExpression>

namespace backup {

namespace {

const QString kDatabaseName = QString::fromLatin1(data::kDatabaseFileName);

// Folder separators of stored names, of either system.
const QRegularExpression &separators()
{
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
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || drive.match(name).hasMatch())
        return true;
    return name.split(separators()).contains(QStringLiteral(".."));
}

QString baseNameOf(const QString &name)
{
    return name.section(separators(), -1);
}

} // namespace

RestoreKind restoreKindOf(const QString &fileName)
{
    const QString ending = fileName.right(4).toUpper();
    if (ending == QLatin1String(".MDB"))
        return RestoreKind::Database;
    if (ending == QLatin1String(".ZIP"))
        return RestoreKind::Archive;
    return RestoreKind::None;
}

RestoreCandidate::RestoreCandidate(const QString &programFolder)
    : folder_(QDir(programFolder).filePath(QStringLiteral(".quorix-restore-XXXXXX")))
{
    if (!folder_.isValid())
        refuse(QStringLiteral("无法在程序文件夹“%1”中建立临时文件夹：%2")
                   .arg(QDir::toNativeSeparators(programFolder), folder_.errorString()));
}

QString RestoreCandidate::path() const
{
    return data::databasePathIn(folder_.path());
}

void RestoreCandidate::copyDatabase(const QString &file, platform::ProgressMeter &progress)
{
    platform::copyFileAtomically(file, path(), &progress);
}

void RestoreCandidate::unpackDatabase(const QString &file, const FreeSpace &freeSpace,
                                      platform::ProgressMeter &progress)
{
    const platform::ZipReader archive(file);
    const platform::ZipReader::Entry *chosen = nullptr;
    for (const platform::ZipReader::Entry &entry : archive.entries()) {
        if (entry.folder || baseNameOf(entry.name).compare(kDatabaseName, Qt::CaseInsensitive) != 0)
            continue;
        if (entry.name == baseNameOf(entry.name)) {
            chosen = &entry;
            break;
        }
        if (!chosen)
            chosen = &entry;
    }
    if (!chosen)
        refuse(QStringLiteral("压缩文件中没有数据库文件 %1，不能用来还原。").arg(kDatabaseName));
    const QString what = QStringLiteral("压缩文件中的“%1”").arg(chosen->name);
    if (climbsOut(chosen->name))
        refuse(what + QStringLiteral("带有指向程序文件夹之外的路径，不能用来还原。"));
    if (chosen->symbolicLink)
        refuse(what + QStringLiteral("是一个符号链接，不是数据库文件，不能用来还原。"));
    if (chosen->encrypted)
        refuse(what + QStringLiteral("是加密的，不能用来还原。"));
    const qint64 free = freeSpace(folder_.path());
    if (chosen->size > free)
        refuse(what + QStringLiteral("解压后有 %1 字节，磁盘上只有 %2 字节可用，不能还原。").arg(chosen->size).arg(free));
    archive.extract(*chosen, path(), &progress);
}

void RestoreCandidate::check() const
{
    try {
        data::checkDatabaseFile(folder_.path());
    } catch (const data::DbError &e) {
        throw data::DbError(QStringLiteral("所选的文件不能用来还原，") + e.message());
    }
}

} // namespace backup
