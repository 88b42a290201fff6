#include "Connection.h"

#include "ConnectionString.h"
#include "DatabaseFile.h"
#include "Dataset.h"
#include "DbError.h"
#include "JetFunctions.h"
#include "Schema.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace data {

Connection::Connection(ConnectionOptions options) : options_(std::move(options)) {}

Connection::~Connection()
{
    for (Dataset *ds : datasets_)
        ds->connectionGone();
    if (db_)
        sqlite3_close(db_);
}

void Connection::attach(Dataset *dataset)
{
    datasets_.push_back(dataset);
}

void Connection::detach(Dataset *dataset)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), dataset), datasets_.end());
}

sqlite3 *Connection::handle() const
{
    if (!db_)
        throw DbError(QStringLiteral("数据库连接没有打开。"));
    return db_;
}

static QString localPath(const QString &dataSource)
{
#ifdef Q_OS_WIN
    return dataSource;
#else
    return QDir::fromNativeSeparators(dataSource);
#endif
}

// Why nothing could be written to the file, or empty. A write needs the file and,
// for its journal beside it, the folder.
static QString readOnlyReasonFor(sqlite3 *db, const QFileInfo &file)
{
    if (sqlite3_db_readonly(db, "main") == 1 || !file.isWritable())
        return QStringLiteral("数据库文件“%1”是只读的。").arg(QDir::toNativeSeparators(file.filePath()));
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("数据库文件所在的文件夹“%1”不可写，保存时无法建立日志文件。")
            .arg(QDir::toNativeSeparators(file.absolutePath()));
    return {};
}

namespace {

// A write that stopped before its journal's header was synced leaves a journal the
// engine calls finished (journalHoldsAWrite) and never removes: the file is whole and
// the journal holds nothing to roll back. It goes while this connection holds the
// write lock, so a journal that another program is still writing is never the one
// removed; the engine's own file layer removes it, as it removes every journal.
void removeFinishedJournal(sqlite3 *db, const QString &path, int busyTimeoutMs)
{
    const QString journal = path + QStringLiteral("-journal");
    if (!QFileInfo::exists(journal))
        return;
    sqlite3_busy_timeout(db, 0); // a writer at work keeps its journal: no waiting for it
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        sqlite3_vfs *vfs = nullptr;
        if (!journalHoldsAWrite(path) && sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK
            && vfs)
            vfs->xDelete(vfs, QFile::encodeName(journal).constData(), 0);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
}

} // namespace

QString Connection::filePathOf(const QString &connectionString)
{
    return localPath(parseConnectionString(connectionString).dataSource);
}

ErrorContext Connection::cannotOpen(const QString &path, ErrorContext why)
{
    why.operation = errors::Operation::OpenDatabase;
    why.path = path;
    return why;
}

void Connection::open(const QString &connectionString)
{
    if (db_)
        disconnect();
    connectionString_ = connectionString;
    const ConnectionSettings settings = parseConnectionString(connectionString);
    const QString path = localPath(settings.dataSource);
    filePath_ = path;

    // Checked here only to word the message; the engine is also told never to create.
    const QFileInfo file(path);
    if (file.isDir())
        throw DbError(cannotOpen(path, {.kind = ErrorKind::Missing, .reason = QStringLiteral("这是一个文件夹，不是数据库文件。")}));
    if (!file.isFile())
        throw DbError(cannotOpen(path, {.kind = ErrorKind::Missing,
                                        .reason = QStringLiteral("文件不存在。(unable to open database file)")}));

    sqlite3 *db = nullptr;
    const QByteArray vfs = options_.vfs.toUtf8();
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                                   vfs.isEmpty() ? nullptr : vfs.constData());
    auto failWith = [&](const ErrorContext &why) {
        sqlite3_close(db);
        throw DbError(cannotOpen(path, why));
    };
    if (rc != SQLITE_OK)
        failWith(db ? engineFailure(db) : engineFailure(rc));
    const QByteArray key = settings.password.toUtf8();
    if (!key.isEmpty() && sqlite3_key(db, key.constData(), int(key.size())) != SQLITE_OK)
        failWith(engineFailure(db));
    sqlite3_busy_timeout(db, options_.busyTimeoutMs);
    // Reading the schema proves the key: a wrong password or a file that is not a
    // database fails here, before anything else touches it.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        failWith(engineFailure(db));
    // A file that opens but lacks the program's tables (an empty file among them) is
    // not this program's database: nothing would work on it.
    QStringList missing;
    try {
        missing = missingProgramTables(db);
    } catch (const DbError &e) {
        failWith(e.context());
    }
    if (!missing.isEmpty())
        failWith({.kind = ErrorKind::NotOurs,
                  .reason = QStringLiteral("它不是本程序的数据库文件，其中没有本程序的数据表（缺少 %1）。")
                                .arg(missing.join(QStringLiteral("、")))});
    // EXTRA, not FULL: a commit ends by deleting the journal, and only a sync of the
    // folder makes that deletion last; without it a power cut brings the journal back
    // and the next open rolls the committed transaction back with it.
    for (const char *pragma : {"PRAGMA cell_size_check=ON", "PRAGMA mmap_size=0",
                               "PRAGMA journal_mode=DELETE", "PRAGMA synchronous=EXTRA"}) {
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            failWith(engineFailure(db));
    }
    try {
        registerJetFunctions(db);
    } catch (const DbError &e) {
        failWith(e.context());
    }
    db_ = db;
    ++openCount_;
    installRowWrittenHook();
    readOnlyReason_ = readOnlyReasonFor(db, file);
    if (readOnlyReason_.isEmpty())
        removeFinishedJournal(db, path, options_.busyTimeoutMs);
}

void Connection::disconnect()
{
    // Closing would end the transaction under the guards that still own it.
    if (liveGuards_ > 0)
        throw DbError(QStringLiteral("事务进行中，不能断开数据库连接。"));
    // A copy: closing may run reactions that open or close other datasets.
    const std::vector<Dataset *> open = datasets_;
    for (Dataset *ds : open)
        if (std::find(datasets_.begin(), datasets_.end(), ds) != datasets_.end())
            ds->close();
    if (db_) {
        sqlite3_close_v2(db_); // rolls back what a refused rollback left open
        db_ = nullptr;
        transactionDepth_ = 0;
    }
    readOnlyReason_.clear();
}

void Connection::connect()
{
    open(connectionString_);
}

void Connection::setRowWrittenHandler(RowWrittenHandler handler)
{
    rowWritten_ = std::move(handler);
    if (db_)
        installRowWrittenHook();
}

void Connection::installRowWrittenHook()
{
    if (!rowWritten_) {
        sqlite3_update_hook(db_, nullptr, nullptr);
        return;
    }
    sqlite3_update_hook(
        db_,
        [](void *self, int /*operation*/, const char * /*database*/, const char *table, sqlite3_int64 rowId) {
            static_cast<Connection *>(self)->rowWritten_(table, rowId);
        },
        this);
}

void Connection::notice(const QString &message)
{
    if (!noticesWaiting_) {
        qWarning().noquote() << message;
        return;
    }
    notices_ << message;
    if (notices_.size() == 1)
        noticesWaiting_();
}

QStringList Connection::takeNotices()
{
    return std::exchange(notices_, {});
}

void Connection::rollBackAbandonedTransaction()
{
    if (transactionDepth_ == 0 || liveGuards_ > 0)
        return;
    sqlite3 *db = handle();
    // A failed COMMIT or an error may have ended the engine's transaction meanwhile.
    if (!sqlite3_get_autocommit(db) && sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(errors::retold(engineFailure(db), QStringLiteral("上一个事务没有能够撤销：")));
    transactionDepth_ = 0;
}

int Connection::execute(const QString &sql, const Params &params)
{
    rollBackAbandonedTransaction(); // a statement never joins a transaction left to be undone
    Statement statement(handle(), sql);
    statement.bindNamed(params);
    while (statement.step()) {
    }
    return sqlite3_changes(db_);
}

} // namespace data
