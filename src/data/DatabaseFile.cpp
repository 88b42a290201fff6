// The snapshot reads through the engine's file handle; the check opens the file as the
// program would and then asks the engine to check every page.
#include "DatabaseFile.h"

#include "Connection.h"
#include "ConnectionString.h"
#include "DbError.h"
#include "Schema.h"
#include "Statement.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlcipher/sqlite3.h>

namespace data {

DatabaseSnapshot::DatabaseSnapshot(const QString &connectionString)
{
    const QString path = Connection::filePathOf(connectionString);
    if (!QFileInfo(path).isFile())
        throw DbError(Connection::cannotOpen(path, {.kind = ErrorKind::Missing, .reason = QStringLiteral("文件不存在。")}));
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK
        || !file_ || !file_->pMethods) {
        const ErrorContext why = db_ ? engineFailure(db_) : engineFailure(rc);
        sqlite3_close(db_);
        throw DbError(Connection::cannotOpen(path, why));
    }
    try {
        if (!lock(path)) {
            // Opening the file as the program does rolls the unfinished write back.
            Connection(ConnectionOptions{}).open(connectionString);
            if (!lock(path))
                throw DbError(QStringLiteral("数据库文件旁边有一个未完成的事务日志，无法读取一致的数据库。"), ErrorKind::Busy);
        }
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

DatabaseSnapshot::~DatabaseSnapshot()
{
    release();
    sqlite3_close(db_);
}

bool DatabaseSnapshot::lock(const QString &path)
{
    // A writer holds the file only while it commits: wait as long as the program's
    // connection would.
    const ConnectionOptions defaults;
    QElapsedTimer waited;
    waited.start();
    int rc = SQLITE_BUSY;
    while ((rc = file_->pMethods->xLock(file_, SQLITE_LOCK_SHARED)) == SQLITE_BUSY && waited.elapsed() < defaults.busyTimeoutMs)
        QThread::msleep(10);
    if (rc == SQLITE_BUSY)
        throw DbError(QStringLiteral("另一个程序正在写入数据库，请稍后再试。"), ErrorKind::Busy);
    if (rc != SQLITE_OK)
        throw DbError(errors::retold(engineFailure(rc), QStringLiteral("无法锁定数据库文件：")));
    locked_ = true;
    // A journal that no writer holds belongs to a write that stopped halfway: the file
    // alone is not a consistent state.
    int reserved = 0;
    if (journalHoldsAWrite(path) && file_->pMethods->xCheckReservedLock(file_, &reserved) == SQLITE_OK && !reserved) {
        release();
        return false;
    }
    return true;
}

bool journalHoldsAWrite(const QString &path)
{
    QFile journal(path + QStringLiteral("-journal"));
    char first = 0;
    return journal.open(QIODevice::ReadOnly) && journal.getChar(&first) && first != 0;
}

void DatabaseSnapshot::release()
{
    if (locked_)
        file_->pMethods->xUnlock(file_, SQLITE_LOCK_NONE);
    locked_ = false;
}

qint64 DatabaseSnapshot::size() const
{
    sqlite3_int64 size = 0;
    if (file_->pMethods->xFileSize(file_, &size) != SQLITE_OK)
        throw DbError(QStringLiteral("无法读取数据库文件的大小。"));
    return size;
}

void DatabaseSnapshot::read(qint64 offset, char *buffer, qint64 length) const
{
    while (length > 0) {
        const int piece = int(std::min<qint64>(length, 1 << 30));
        const int rc = file_->pMethods->xRead(file_, buffer, piece, offset);
        if (rc != SQLITE_OK)
            throw DbError(errors::retold(engineFailure(rc), QStringLiteral("读取数据库文件失败：")));
        buffer += piece;
        offset += piece;
        length -= piece;
    }
}

void checkDatabaseFile(const QString &folder, const std::function<bool()> &stopRequested)
{
    Connection connection;
    try {
        connection.open(buildConnectionString(folder));
    } catch (const DbError &e) {
        // Why it did not open, without the file's name: the user chose the file.
        ErrorContext why = e.context();
        why.operation = errors::Operation::None;
        throw DbError(errors::retold(why, QStringLiteral("它不是可以打开的本程序数据库：")));
    }
    // The engine asks every thousand steps of its program whether to go on.
    if (stopRequested)
        sqlite3_progress_handler(
            connection.handle(), 1000,
            [](void *stop) { return (*static_cast<const std::function<bool()> *>(stop))() ? 1 : 0; },
            const_cast<std::function<bool()> *>(&stopRequested));
    // The schema first: the integrity check evaluates what indexes are made of, and
    // nothing a foreign definition says may run before the definitions are known to be
    // the program's own. Neither step runs a view.
    QString difference;
    try {
        difference = schemaDifference(connection.handle());
    } catch (const DbError &e) {
        throw DbError(errors::retold(e.context(), QStringLiteral("无法读取它的结构：")));
    }
    if (!difference.isEmpty())
        throw DbError(QStringLiteral("它不是本程序的数据库，") + difference, ErrorKind::NotOurs);
    QStringList problems;
    try {
        Statement check(connection.handle(), QStringLiteral("PRAGMA integrity_check(20)"));
        while (check.step())
            problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0)));
    } catch (const DbError &e) {
        throw DbError(errors::retold(e.context(), QStringLiteral("完整性检查没有通过：")));
    }
    if (problems != QStringList{QStringLiteral("ok")})
        throw DbError(QStringLiteral("它已经损坏（完整性检查：%1）。").arg(problems.join(QStringLiteral("；"))), ErrorKind::Damaged);
}

} // namespace data
