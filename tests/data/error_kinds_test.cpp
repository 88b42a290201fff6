// Engine failures carry their kind and context: callers decide by the kind, and the
// sentence the user reads is the one the error box always showed.
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "data/SqlText.h"
#include "data/Statement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <optional>

using namespace data;
using testing_support::TestDatabase;

namespace {

// Opens a throwaway Connection that lives only for this statement and returns the DbError it
// throws, or nullopt if the open succeeds. Returning the error by value lets the test read its
// kind, codes and context after the catch block has ended.
std::optional<DbError> openFailure(const QString &connectionString)
{
    try {
        Connection(ConnectionOptions{200, {}}).open(connectionString);
    } catch (const DbError &e) {
        return e;
    }
    return std::nullopt;
}

// Same pattern for checkDatabaseFile: the caught DbError is copied out so its kind and context can
// be examined later; nullopt means the folder passed the check.
std::optional<DbError> checkFailure(const QString &folder)
{
    try {
        checkDatabaseFile(folder);
    } catch (const DbError &e) {
        return e;
    }
    return std::nullopt;
}

// Replaces the file at path with exactly these bytes; an empty array leaves a zero-length file.
// ASSERT_TRUE in a void helper returns only from this helper, so if the open fails the write is
// skipped but the calling test keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Every result code the engine can give the program maps to the kind callers decide
// by, and the box's sentence for it, alone or after the file that would not open, is
// word for word what it was.
TEST(EngineErrorKinds, EveryResultCodeHasItsKindAndItsSentence)
{
    // Extended codes such as SQLITE_BUSY_SNAPSHOT sit beside their primary code to show that each
    // one maps to the same kind and, in most rows, the same sentence. SQLITE_READONLY_DBMOVED and
    // SQLITE_CANTOPEN_ISDIR are the exceptions and get their own wording.
    const struct {
        int code;
        ErrorKind kind;
        QString meaning; // the program's words before the engine's; empty: the engine's alone
    } cases[] = {
        {SQLITE_BUSY, ErrorKind::Busy, QStringLiteral("数据库正被另一个程序使用；请稍后再试。")},
        {SQLITE_BUSY_SNAPSHOT, ErrorKind::Busy, QStringLiteral("数据库正被另一个程序使用；请稍后再试。")},
        {SQLITE_LOCKED, ErrorKind::Busy, QStringLiteral("数据库正被占用；请稍后再试。")},
        {SQLITE_LOCKED_SHAREDCACHE, ErrorKind::Busy, QStringLiteral("数据库正被占用；请稍后再试。")},
        {SQLITE_CORRUPT, ErrorKind::Damaged, QStringLiteral("文件已经损坏；请用 BAK 文件夹中的备份还原。")},
        {SQLITE_CORRUPT_VTAB, ErrorKind::Damaged, QStringLiteral("文件已经损坏；请用 BAK 文件夹中的备份还原。")},
        {SQLITE_NOTADB, ErrorKind::Damaged,
         QStringLiteral("密码不正确，或者它不是本程序的数据库文件（也可能已经损坏）。")},
        {SQLITE_FULL, ErrorKind::DiskFull, QStringLiteral("磁盘已满；请腾出磁盘空间后再试。")},
        {SQLITE_READONLY, ErrorKind::ReadOnly, QStringLiteral("文件或者它所在的文件夹是只读的，不能写入。")},
        {SQLITE_READONLY_ROLLBACK, ErrorKind::ReadOnly, QStringLiteral("文件或者它所在的文件夹是只读的，不能写入。")},
        {SQLITE_READONLY_DBMOVED, ErrorKind::ReadOnly, QStringLiteral("数据库文件在打开之后被移走或删除了，不能再写入。")},
        {SQLITE_PERM, ErrorKind::ReadOnly, QStringLiteral("没有访问文件的权限。")},
        {SQLITE_CANTOPEN, ErrorKind::Missing,
         QStringLiteral("无法打开文件：它或者它所在的文件夹不存在，或者没有读写的权限。")},
        {SQLITE_CANTOPEN_ISDIR, ErrorKind::Missing, QStringLiteral("这是一个文件夹，不是数据库文件。")},
        {SQLITE_IOERR, ErrorKind::Other, QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。")},
        {SQLITE_IOERR_READ, ErrorKind::Other, QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。")},
        {SQLITE_IOERR_SHORT_READ, ErrorKind::Other,
         QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。")},
        {SQLITE_IOERR_WRITE, ErrorKind::Other, QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。")},
        {SQLITE_IOERR_FSYNC, ErrorKind::Other, QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。")},
        {SQLITE_IOERR_LOCK, ErrorKind::Other, QStringLiteral("读写磁盘时出错：磁盘可能有故障、已被取下，或者网络连接已断开。")},
        {SQLITE_IOERR_NOMEM, ErrorKind::Other, QStringLiteral("内存不足。")},
        {SQLITE_NOMEM, ErrorKind::Other, QStringLiteral("内存不足。")},
        {SQLITE_TOOBIG, ErrorKind::Refused, QStringLiteral("内容太长，超出了数据库能保存的大小。")},
        {SQLITE_CONSTRAINT_UNIQUE, ErrorKind::Refused, {}},
        {SQLITE_MISMATCH, ErrorKind::Refused, {}},
        {SQLITE_INTERRUPT, ErrorKind::Cancelled, {}},
        {SQLITE_NOLFS, ErrorKind::Other, QStringLiteral("文件太大，这个系统不支持。")},
        {SQLITE_ERROR, ErrorKind::Other, {}},
    };
    // The folder name has a space and non-ASCII text, and the expected message passes the path
    // through QDir::toNativeSeparators, so the path is compared in its native form.
    const QString path = QDir::temp().filePath(QStringLiteral("备份 1/quorix.mdb"));
    for (const auto &c : cases) {
        const QString engineText = QString::fromUtf8(sqlite3_errstr(c.code));
        // The expected sentence is the program's words followed by the engine's text in
        // parentheses, or the engine's text alone when meaning is empty, as it is for SQLITE_ERROR
        // and SQLITE_INTERRUPT.
        const QString said = c.meaning.isEmpty() ? engineText : c.meaning + QLatin1Char('(') + engineText + QLatin1Char(')');

        const DbError alone(engineFailure(c.code));
        EXPECT_EQ(alone.kind(), c.kind) << c.code;
        EXPECT_EQ(alone.context().engineCode, c.code);
        // The primary code is the low byte of the extended code. For example, SQLITE_BUSY_SNAPSHOT
        // is 517, and 517 & 0xff = 5, which is SQLITE_BUSY.
        EXPECT_EQ(alone.primaryEngineCode(), c.code & 0xff);
        EXPECT_EQ(alone.context().engineMessage, engineText);
        EXPECT_EQ(alone.message(), said) << c.code;

        // Wrapping the same failure with cannotOpen keeps its kind, records the path, and puts the
        // fixed opening sentence with the quoted native path in front of the sentence built above.
        const DbError opening(Connection::cannotOpen(path, engineFailure(c.code)));
        EXPECT_EQ(opening.kind(), c.kind) << c.code;
        EXPECT_EQ(opening.context().path, path);
        EXPECT_EQ(opening.message(), QStringLiteral("无法打开数据库文件“%1”：").arg(QDir::toNativeSeparators(path)) + said)
            << c.code;
    }
}

// Real failures of the engine and of the program's own checks arrive with the kind a
// caller needs to decide, and the context the sentence was written from.
TEST(EngineErrorKinds, RealFailuresCarryTheirKindAndContext)
{
    // A new temporary folder holds no database file yet, so the first open fails as Missing with
    // the OpenDatabase operation and the expected path.
    QTemporaryDir dir;
    const QString path = databasePathIn(dir.path());
    const QString connection = buildConnectionString(dir.path());

    std::optional<DbError> failure = openFailure(connection);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::Missing);
    EXPECT_EQ(failure->context().operation, errors::Operation::OpenDatabase);
    EXPECT_EQ(failure->context().path, path);
    EXPECT_EQ(failure->message(), QStringLiteral("无法打开数据库文件“%1”：文件不存在。(unable to open database file)")
                                      .arg(QDir::toNativeSeparators(path)));

    // A folder standing where the database file should be is also reported as Missing. It is
    // removed again so the next cases can write a file at that path.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("quorix.mdb")));
    failure = openFailure(connection);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::Missing);
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("quorix.mdb")));

    // A plain text file is read by the engine and rejected with SQLITE_NOTADB, which the program
    // reports as Damaged.
    writeFile(path, "name,phone\nZhang,123\n");
    failure = openFailure(connection);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::Damaged);
    EXPECT_EQ(failure->primaryEngineCode(), SQLITE_NOTADB);
    EXPECT_EQ(failure->context().engineMessage, QStringLiteral("file is encrypted or is not a database"));

    // A zero-length file is refused as NotOurs and carries engine code 0, so the refusal comes
    // from the program's own check rather than from an engine result.
    writeFile(path, {});
    failure = openFailure(connection);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::NotOurs);
    EXPECT_EQ(failure->context().engineCode, 0);

    // Another program holds the file.
    TestDatabase db;
    // A second raw handle opens the test database with its key and holds an exclusive transaction
    // with an uncommitted insert. While that lasts, opening through Connection fails as Busy. The
    // rollback and close release the file for the rest of the test.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &other), SQLITE_OK);
    sqlite3_key(other, "quartzlemons", 12);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO CUSGUP(CUSGUP_PAR_ID) VALUES(1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    failure = openFailure(db.connectionString());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::Busy);
    EXPECT_EQ(failure->context().path, db.path());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // A value the program refuses, and a statement the engine refuses.
    try {
        // The refusal message is built from the caption passed as the second argument, not from
        // the value that contains the NUL.
        refuseNul(QStringLiteral("a") + QChar(0), QStringLiteral("姓名"));
        ADD_FAILURE() << "a NUL was taken";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Refused);
        EXPECT_EQ(e.message(), QStringLiteral("姓名中含有空字符（NUL），不能使用。请删除这个字符后再试。"));
    }
    Connection open;
    open.open(db.connectionString());
    try {
        // The second insert reuses CUSGUP_ID 1 and breaks the primary key. The kind is Refused,
        // while the context keeps the extended code SQLITE_CONSTRAINT_PRIMARYKEY rather than the
        // primary SQLITE_CONSTRAINT.
        open.execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_ID, CUSGUP_NAM) VALUES (1, 'a')"));
        open.execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_ID, CUSGUP_NAM) VALUES (1, 'b')"));
        ADD_FAILURE() << "a second row under one key was taken";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Refused);
        EXPECT_EQ(e.context().engineCode, SQLITE_CONSTRAINT_PRIMARYKEY);
    }
}

// The check of a restore file keeps the kind of what it found, and says why the file
// does not open without the name of the file: the user chose it.
TEST(EngineErrorKinds, CheckOfADatabaseFileKeepsTheKind)
{
    QTemporaryDir dir;
    const QString path = databasePathIn(dir.path());

    writeFile(path, "name,phone\nZhang,123\n");
    std::optional<DbError> failure = checkFailure(dir.path());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::Damaged);
    EXPECT_EQ(failure->primaryEngineCode(), SQLITE_NOTADB);
    EXPECT_EQ(failure->context().path, path);
    // Unlike the open failure, this message names no file. It starts with the check's own
    // sentence, followed by the same explanation and engine text used for SQLITE_NOTADB.
    EXPECT_EQ(failure->message(),
              QStringLiteral("它不是可以打开的本程序数据库：密码不正确，或者它不是本程序的数据库文件（也可能已经损坏）。"
                             "(file is encrypted or is not a database)"));

    writeFile(path, {});
    failure = checkFailure(dir.path());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::NotOurs);
    EXPECT_TRUE(failure->message().startsWith(QStringLiteral("它不是可以打开的本程序数据库：它不是本程序的数据库文件，")))
        << failure->message().toStdString();

    // The file is removed and the tool is run on that path, which must exit 0. The file then opens
    // through Connection, so the refusal below can only come from the view added here.
    QFile::remove(path);
    ASSERT_EQ(TestDatabase::runTool({path}), 0);
    {
        // The scoped block ends this connection before checkDatabaseFile examines the same file.
        Connection connection;
        connection.open(buildConnectionString(dir.path()));
        connection.execute(QStringLiteral("CREATE VIEW CONTACT_NAMES AS SELECT CUSHF_NAM FROM CUSHF"));
    }
    failure = checkFailure(dir.path());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), ErrorKind::NotOurs);
}
