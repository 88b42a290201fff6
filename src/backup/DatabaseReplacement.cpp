// The replacement's steps, each with the way back if it fails.
#include "DatabaseReplacement.h"

#include "BackupFiles.h"

#include "data/Connection.h"
#include "data/DatabaseFile.h"
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"
#include "platform/NativePath.h"
#include "desktop/Guard.h"
#include "platform/PlatformError.h"

#include <QFileInfo>

namespace backup {

DatabaseReplacement::DatabaseReplacement(data::Connection &connection, QString safetyCopy, LongStep longStep,
                                         FreeSpace freeSpace)
    : connection_(connection), live_(connection.filePath()), safetyCopy_(std::move(safetyCopy)),
      longStep_(std::move(longStep)), freeSpace_(std::move(freeSpace))
{
}

void DatabaseReplacement::disconnect()
{
    closedLists_ = true;
    QString reason;
    if (!platform::runCaught([this] { connection_.disconnect(); }, &reason))
        throw platform::PlatformError(QStringLiteral("还原没有进行，数据库没有被替换：正在编辑的资料无法保存。\n") + reason);
}

void DatabaseReplacement::removeLeftoverJournal() const
{
    // A journal beside the file would be rolled into whatever file bears the name next:
    // opening the old file once rolls it back into the file it belongs to.
    if (!data::journalHoldsAWrite(live_))
        return;
    {
        data::Connection probe;
        probe.open(connection_.connectionString());
    }
    if (data::journalHoldsAWrite(live_))
        throw platform::PlatformError(QStringLiteral("数据库文件旁边有一个未完成的事务日志“%1-journal”，可能另一个程序正在写入数据库。")
                                          .arg(platform::native(live_)));
}

void DatabaseReplacement::reconnectAfter(QString &message)
{
    QString reason;
    if (!platform::runCaught([this] { connection_.connect(); }, &reason))
        message += QStringLiteral("\n数据库也无法重新打开：") + reason;
}

void DatabaseReplacement::replaceWith(const QString &candidate)
{
    // A connection that was not open (its file did not open at the start) is not
    // opened again on the old file after a failure.
    const bool wasOpen = connection_.isOpen();
    if (wasOpen)
        disconnect();
    // A file that is gone (removed under the running program, or missing at its start)
    // leaves nothing to keep: the restore puts the first file in its place.
    const bool liveExists = QFileInfo::exists(live_);
    QString reason;
    bool cancelled = false;
    const bool replaced = platform::runCaught(
        [&] {
            removeLeftoverJournal();
            if (liveExists) {
                const QString folder = QFileInfo(safetyCopy_).absolutePath();
                platform::makeFolder(folder);
                try {
                    longStep_(QStringLiteral("正在保存当前的数据库…"), [&](platform::ProgressMeter &progress) {
                        platform::requireRoom(folder, QFileInfo(live_).size(), freeSpaceIn(freeSpace_, folder));
                        safetyCopy_ = keepSafetyCopy(live_, safetyCopy_, &progress);
                    });
                } catch (const platform::Cancelled &) {
                    cancelled = true;
                    throw;
                }
            }
            // One step that cannot be stopped halfway: afterwards the new file is in place.
            platform::replaceFile(candidate, live_);
        },
        &reason);
    if (!replaced) {
        QString message = cancelled ? QString() : QStringLiteral("还原没有进行，数据库没有被替换：") + reason;
        if (wasOpen)
            reconnectAfter(message);
        if (cancelled)
            throw platform::Cancelled(message);
        throw platform::PlatformError(message);
    }
    if (platform::runCaught([this] { connection_.connect(); }, &reason))
        return;
    // The new file will not open: the old one goes back, to the end once begun, or the
    // program would be left without its database.
    QString message = QStringLiteral("还原后的数据库无法打开：%1\n").arg(reason);
    if (!liveExists)
        throw platform::PlatformError(message + QStringLiteral("还原前数据库文件已经不存在，没有可以放回的文件。"));
    QString backReason;
    const bool putBack = platform::runCaught(
        [this] {
            longStep_(QStringLiteral("正在放回原来的数据库…"), [this](platform::ProgressMeter &progress) {
                progress.refuseCancel();
                platform::copyFileAtomically(safetyCopy_, live_, &progress);
            });
        },
        &backReason);
    if (putBack) {
        message += QStringLiteral("原来的数据库已经放回。");
        if (wasOpen)
            reconnectAfter(message);
    } else {
        message += QStringLiteral("原来的数据库无法放回（%1），它保存在“%2”。").arg(backReason, platform::native(safetyCopy_));
    }
    throw platform::PlatformError(message);
}

} // namespace backup
