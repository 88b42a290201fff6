// The snapshot reads through the engine's file handle; the check opens the file as the
// program would and then asks the engine to check every page.
#include "DatabaseFile.h"

#include "ConnectionString.h"
#include "DbError.h"
#include "Schema.h"
#include "Statement.h"

#include <sqlcipher/sqlite3.h>

namespace data {

DatabaseSnapshot::DatabaseSnapshot(const QString &connectionString)
{
    connection_.open(connectionString);
    // A deferred transaction that has read holds the shared lock until it ends: writers
    // may prepare, none may commit.
    connection_.execute(QStringLiteral("BEGIN"));
    Statement(connection_.handle(), QStringLiteral("SELECT count(*) FROM sqlite_master")).step();
    if (sqlite3_file_control(connection_.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_
        || !file_->pMethods)
        throw DbError(QStringLiteral("无法读取数据库文件：") + engineMessage(connection_.handle()));
}

DatabaseSnapshot::~DatabaseSnapshot()
{
    if (connection_.isOpen())
        sqlite3_exec(connection_.handle(), "COMMIT", nullptr, nullptr, nullptr);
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
            throw DbError(QStringLiteral("读取数据库文件失败：") + QString::fromUtf8(sqlite3_errstr(rc)));
        buffer += piece;
        offset += piece;
        length -= piece;
    }
}

void checkDatabaseFile(const QString &folder)
{
    Connection connection;
    const QString path = databasePathIn(folder);
    try {
        connection.open(buildConnectionString(folder));
    } catch (const DbError &e) {
        QString reason = e.message();
        if (const QString prefix = Connection::cannotOpenText(path); reason.startsWith(prefix))
            reason = reason.mid(prefix.size());
        throw DbError(QStringLiteral("它不是可以打开的本程序数据库：") + reason);
    }
    QStringList problems;
    try {
        Statement check(connection.handle(), QStringLiteral("PRAGMA integrity_check(20)"));
        while (check.step())
            problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check.handle(), 0)));
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("它已经损坏：") + e.message());
    }
    if (problems != QStringList{QStringLiteral("ok")})
        throw DbError(QStringLiteral("它已经损坏（完整性检查：%1）。").arg(problems.join(QStringLiteral("；"))));
    const QStringList missing = missingProgramColumns(connection.handle());
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("它不是本程序的数据库，缺少本程序要读的列：%1。").arg(missing.join(QStringLiteral("、"))));
}

} // namespace data
