// The connection string, opening the file and every way opening can fail, and the
// file-creating tool.
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/Statement.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace data;
using testing_support::TestDatabase;

namespace {

// Hashes the whole file with SHA-256 so a test can prove a failed open left it byte-for-byte
// unchanged; a file that cannot be opened gives an empty array.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Tries to open with the options {200, {}} and returns the DbError text, or an empty string when
// the open succeeded, which is how the lock test confirms the file opens again once released.
QString openError(const QString &connectionString)
{
    Connection connection(ConnectionOptions{200, {}});
    try {
        connection.open(connectionString);
    } catch (const DbError &e) {
        // A failed open must leave the connection closed, not half-open.
        EXPECT_FALSE(connection.isOpen());
        return e.message();
    }
    return {};
}

} // namespace

TEST(ConnectionString, IsBuiltFromItsFifteenTextsAndParsedBack)
{
    // The folder has Chinese characters and a space, and they appear unquoted in Data Source with
    // the file name quorix.mdb appended.
    const QString text = buildConnectionString(QStringLiteral("/opt/客户 管理"));
    EXPECT_EQ(text,
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/opt/客户 管理/quorix.mdb;"
                             "Mode=Share Deny None;Extended Properties=\"\";Jet OLEDB:System database=\"\";"
                             "Jet OLEDB:Registry Path=\"\";Jet OLEDB:Database Password=\"quartzlemons\";"
                             "Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;Jet OLEDB:Global Partial Bulk Ops=2;"
                             "Jet OLEDB:Global Bulk Transactions=1;Jet OLEDB:New Database Password=\"\";"
                             "Jet OLEDB:Create System Database=False;Jet OLEDB:Encrypt Database=False;"
                             "Jet OLEDB:Don't Copy Locale on Compact=False;Jet OLEDB:Compact Without Replica Repair=False;"
                             "Jet OLEDB:SFP=False"));
    // Parsing lower-cases the keys, as the lookups on "mode" and "jet oledb:sfp" show, and strips
    // the quotes: Password="quartzlemons" gives quartzlemons and Extended Properties="" gives an
    // empty string.
    const ConnectionSettings settings = parseConnectionString(text);
    EXPECT_EQ(settings.dataSource, QStringLiteral("/opt/客户 管理/quorix.mdb"));
    EXPECT_EQ(settings.password, QStringLiteral("quartzlemons"));
    EXPECT_EQ(settings.all.value(QStringLiteral("mode")), QStringLiteral("Share Deny None"));
    EXPECT_EQ(settings.all.value(QStringLiteral("jet oledb:sfp")), QStringLiteral("False"));
    EXPECT_EQ(settings.all.value(QStringLiteral("extended properties")), QString());
}

TEST(ConnectionString, FolderSeparatorRule)
{
    // A separator is added only when the folder lacks a trailing one, so "/srv/app/" and
    // "/srv/app" both end up as "/srv/app/quorix.mdb".
    EXPECT_EQ(databasePathIn(QStringLiteral("/srv/app/")), QStringLiteral("/srv/app/quorix.mdb"));
    EXPECT_EQ(databasePathIn(QStringLiteral("/srv/app")), QStringLiteral("/srv/app/quorix.mdb"));
    // A root folder keeps its separator: two in a row, which the file system accepts.
    EXPECT_EQ(databasePathIn(QStringLiteral("/")), QStringLiteral("//quorix.mdb"));
    // Shows that a doubled leading separator still names a directory, which the root case above
    // relies on.
    EXPECT_TRUE(QFileInfo(QStringLiteral("//tmp")).isDir());
    // A string with neither a Data Source nor a password is refused with DbError rather than
    // parsed into empty settings.
    EXPECT_THROW(parseConnectionString(QStringLiteral("Provider=x;Mode=Share Deny None")), DbError);
}

TEST(Connection, OpensFromAFolderWithChineseAndSpaces)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/客户 资料");
    ASSERT_TRUE(QDir().mkpath(folder));
    // runTool creates a keyed database at the given path and returns the tool's exit code, 0 on
    // success.
    ASSERT_EQ(TestDatabase::runTool({databasePathIn(folder)}), 0);
    Connection connection;
    connection.open(buildConnectionString(folder));
    EXPECT_TRUE(connection.isOpen());
    // execute returns the number of rows changed, 1 here, so the file opened writable and with the
    // program's tables.
    EXPECT_EQ(connection.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'a')")), 1);
}

// Three failures in one folder, each judged by its message and by the files left afterwards.
TEST(Connection, OpenFailuresGiveAClearErrorAndTouchNothing)
{
    QTemporaryDir dir;
    const QString path = databasePathIn(dir.path());

    // Missing file: an error, and no file appears.
    QString error = openError(buildConnectionString(dir.path()));
    EXPECT_TRUE(error.contains(QStringLiteral("不存在"))) << error.toStdString();
    // Opening a missing file must not create an empty one in its place.
    EXPECT_FALSE(QFile::exists(path));

    // A text file under the database's name.
    {
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("name,phone\nZhang,123\n");
    }
    // The hash taken before the open proves the open neither rewrote nor truncated the text file.
    const QByteArray before = fileHash(path);
    error = openError(buildConnectionString(dir.path()));
    EXPECT_TRUE(error.contains(QStringLiteral("not a database"))) << error.toStdString();
    EXPECT_EQ(fileHash(path), before);
    // Exactly one file in the folder means no journal or other side file was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // A real database under another password.
    QFile::remove(path);
    // The text file is replaced by a real database made by the tool, which keys it with the
    // program's password.
    ASSERT_EQ(TestDatabase::runTool({path}), 0);
    const QByteArray made = fileHash(path);
    QString wrong = buildConnectionString(dir.path());
    // Only the password value changes, so the error can come only from the key.
    wrong.replace(QStringLiteral("Password=\"quartzlemons\""), QStringLiteral("Password=\"lemons\""));
    error = openError(wrong);
    // A wrong key reaches the user with the SQLITE_NOTADB meaning listed in the engine-message
    // table below.
    EXPECT_TRUE(error.contains(QStringLiteral("密码不正确"))) << error.toStdString();
    EXPECT_EQ(fileHash(path), made);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(Connection, AFileLockedByAnotherWriterGivesTheEnginesMessage)
{
    TestDatabase db;
    sqlite3 *other = nullptr;
    // encodeName converts the path to the local 8-bit form that sqlite3_open takes.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &other), SQLITE_OK);
    // 12 is the byte length of "quartzlemons".
    sqlite3_key(other, "quartzlemons", 12);
    // An exclusive transaction with a pending write keeps the lock until ROLLBACK, so the other
    // open fails even after waiting.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO CUSGUP(CUSGUP_PAR_ID) VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString error = openError(db.connectionString());
    EXPECT_TRUE(error.contains(QStringLiteral("locked"))) << error.toStdString();
    // Releasing the lock and then opening successfully shows the earlier failure came from the
    // lock alone.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(openError(db.connectionString()).isEmpty());
}

// A write that stopped before its journal's header was synced leaves a journal whose
// first byte is zero: the engine calls it finished and leaves it, the file being whole.
// The next open removes it, but never the journal of a program still writing.
TEST(Connection, OpenRemovesAFinishedJournalButNeverAWritersOwn)
{
    TestDatabase db;
    const QString journal = db.path() + QStringLiteral("-journal");
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.path()).constData(), &writer), SQLITE_OK);
    sqlite3_key(writer, "quartzlemons", 12);
    // A transaction that has written in rollback-journal mode keeps a -journal file beside the
    // database until it ends.
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN; INSERT INTO CUSGUP(CUSGUP_NAM) VALUES('写入中')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    QFile held(journal);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    const QByteArray writersJournal = held.readAll();
    held.close();
    ASSERT_FALSE(writersJournal.isEmpty());
    ASSERT_EQ(writersJournal.at(0), 0) << "a journal's header is zero until the write syncs it";
    {
        // This open runs while the writer's transaction is live, so it must see the writer's lock
        // and leave the journal alone; the braces close the reader before the commit.
        Connection reader(ConnectionOptions{200, {}});
        reader.open(db.connectionString());
        EXPECT_TRUE(QFileInfo::exists(journal)) << "the journal of the program still writing";
    }
    // The commit makes the one row permanent and deletes the journal, which is why each case below
    // expects exactly one row.
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);

    struct Case {
        const char *name;
        QByteArray journalBytes;
    };
    // Two stale leftovers are tried in turn, a copy of the writer's zero-headed journal and an
    // empty file; with no writer present, both must be removed by open.
    for (const Case &c : {Case{"left by a write that stopped", writersJournal}, Case{"empty", QByteArray()}}) {
        QFile left(journal);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(c.journalBytes);
        left.close();
        Connection connection;
        connection.open(db.connectionString());
        EXPECT_FALSE(QFileInfo::exists(journal)) << c.name;
        // One row read back shows the committed insert survived, so the stale journal was not
        // played back over it.
        Dataset read(connection, WriteMode::Batch);
        read.addSql(QStringLiteral("SELECT CUSGUP_NAM FROM CUSGUP"));
        read.open();
        EXPECT_EQ(read.recordCount(), 1) << c.name;
    }
}

// An engine failure tells what it means for the user before the engine's own words,
// by its result code; a code about the statement itself keeps the engine's words alone.
TEST(EngineMessages, SayWhatTheCodeMeansBeforeTheEnginesText)
{
    const struct {
        int code;
        QString meaning; // part of the words before the engine's; empty: none
    } cases[] = {
        {SQLITE_CORRUPT, QStringLiteral("文件已经损坏；请用 BAK 文件夹中的备份还原。")},
        {SQLITE_NOTADB, QStringLiteral("密码不正确，或者它不是本程序的数据库文件")},
        {SQLITE_FULL, QStringLiteral("磁盘已满")},
        {SQLITE_READONLY, QStringLiteral("文件或者它所在的文件夹是只读的")},
        {SQLITE_READONLY_ROLLBACK, QStringLiteral("文件或者它所在的文件夹是只读的")},
        {SQLITE_READONLY_DBMOVED, QStringLiteral("被移走或删除了")},
        {SQLITE_CANTOPEN, QStringLiteral("无法打开文件")},
        {SQLITE_CANTOPEN_ISDIR, QStringLiteral("这是一个文件夹")},
        {SQLITE_IOERR, QStringLiteral("读写磁盘时出错")},
        {SQLITE_IOERR_FSYNC, QStringLiteral("读写磁盘时出错")},
        {SQLITE_IOERR_NOMEM, QStringLiteral("内存不足")},
        {SQLITE_PERM, QStringLiteral("没有访问文件的权限")},
        {SQLITE_BUSY, QStringLiteral("另一个程序")},
        {SQLITE_TOOBIG, QStringLiteral("太长")},
        {SQLITE_ERROR, {}},
        {SQLITE_CONSTRAINT_UNIQUE, {}},
    };
    for (const auto &c : cases) {
        // sqlite3_errstr gives the engine's own English text for the code.
        const QString engineText = QString::fromUtf8(sqlite3_errstr(c.code));
        const QString message = engineCodeMessage(c.code);
        // Codes about the statement itself, with an empty meaning, must give the engine's text
        // exactly, with no prefix.
        if (c.meaning.isEmpty()) {
            EXPECT_EQ(message, engineText) << c.code;
            continue;
        }
        // The message must start with engineCodeMeaning, and that meaning must contain the
        // expected words; extended codes such as SQLITE_READONLY_ROLLBACK share their primary
        // code's words, while SQLITE_IOERR_NOMEM has its own.
        EXPECT_TRUE(message.startsWith(engineCodeMeaning(c.code)) && engineCodeMeaning(c.code).contains(c.meaning))
            << c.code << ": " << message.toStdString();
        // The engine's text closes the message in parentheses, as in the full readonly message
        // checked below.
        EXPECT_TRUE(message.endsWith(QLatin1Char('(') + engineText + QLatin1Char(')'))) << message.toStdString();
    }

    // The same words for a statement's failure on a file the engine may only read.
    TestDatabase db;
    sqlite3 *reader = nullptr;
    // Opened read-only with no create flag; the key is still needed before any statement can read
    // the schema.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_key(reader, kDatabasePassword, int(strlen(kDatabasePassword)));
    try {
        // A write stepped on the read-only handle must throw a DbError with the readonly meaning
        // followed by the engine's words.
        Statement(reader, QStringLiteral("INSERT INTO CUSGUP (CUSGUP_NAM) VALUES ('a')")).step();
        ADD_FAILURE() << "the write was not refused";
    } catch (const DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("文件或者它所在的文件夹是只读的，不能写入。(attempt to write a readonly database)"));
    }
    // Reached after either branch, so the handle is closed whether or not the write was refused.
    sqlite3_close(reader);
}

TEST(Connection, DisconnectClosesEveryDatasetAndConnectOpensAgain)
{
    TestDatabase db;
    Connection connection;
    connection.open(db.connectionString());
    // The row gives the dataset a current record to edit.
    connection.execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_NOTE) VALUES(7,'old')"));
    Dataset calls(connection, WriteMode::Batch);
    calls.addSql(QStringLiteral("SELECT * FROM CUSCAL"));
    // The program's before-close rule: a row still being edited is written first.
    calls.setReaction(Reaction::BeforeClose, [](Dataset &ds) { if (ds.isEditing()) ds.writePendingRows(); });
    // Disconnect closes every dataset, which fires the BeforeClose reaction while the edit is
    // still pending.
    calls.open();
    // Setting a value puts the row into editing without writing it.
    calls.setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("edited"));

    connection.disconnect();
    EXPECT_FALSE(calls.isOpen());
    EXPECT_FALSE(connection.isOpen());
    // A closed connection refuses statements rather than reopening itself.
    EXPECT_THROW(connection.execute(QStringLiteral("SELECT 1")), DbError);

    // connect() takes no string, so it reopens the file last given to open.
    connection.connect();
    calls.open();
    // The new value read back proves the reaction wrote the edited row during disconnect.
    EXPECT_EQ(calls.asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("edited"));
}

TEST(DatabaseTool, CreatesAnEncryptedFileAndNeverOverwrites)
{
    TestDatabase db;
    {
        Connection connection;
        connection.open(db.connectionString());
        // A known name is inserted so the raw file can be searched for it.
        connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'Zebulon Quartermaine')"));
    }
    QFile file(db.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Neither the inserted name nor the schema text appears in the raw bytes, so the pages are
    // stored encrypted.
    EXPECT_FALSE(bytes.contains("Zebulon"));
    EXPECT_FALSE(bytes.contains("CREATE TABLE"));
    EXPECT_FALSE(QFile::exists(db.path() + QStringLiteral("-journal")));

    // Refuses an existing file, with a message and a non-zero exit; the file stays as it was.
    const QByteArray before = fileHash(db.path());
    QString output;
    // Passing an output string captures what the tool prints; an existing path must give a
    // non-zero exit.
    EXPECT_NE(TestDatabase::runTool({db.path()}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("已经存在"))) << output.toStdString();
    EXPECT_EQ(fileHash(db.path()), before);

    // A folder that does not exist: an error and nothing left behind.
    EXPECT_NE(TestDatabase::runTool({db.folder() + QStringLiteral("/no/such/quorix.mdb")}, &output), 0);
    // The tool must not create missing folders along the path.
    EXPECT_FALSE(QFile::exists(db.folder() + QStringLiteral("/no")));
    EXPECT_EQ(QDir(db.folder()).entryList(QDir::Files).size(), 1);
}

TEST(DatabaseTool, StandaloneShellNeedsTheKey)
{
    TestDatabase db;
    // Runs the sqlcipher shell on the file, feeding it the given input on stdin; the channels are
    // merged so errors such as "not a database" appear in the returned text, and an empty string
    // means the shell failed to start.
    auto shell = [&](const QByteArray &input) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("sqlcipher"), {db.path()});
        if (!p.waitForStarted())
            return QString();
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished();
        return QString::fromUtf8(p.readAll());
    };
    // The lambda is only defined above, so skipping here means the shell is never run when it is
    // not found.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is not installed";
    EXPECT_TRUE(shell(".tables\n").contains(QStringLiteral("not a database")));
    const QString tables = shell("PRAGMA key='quartzlemons';\n.tables\n");
    // Once keyed, the shell lists every table and the view of the program's schema.
    for (const char *name : {"CUSGUP", "CUSHF", "CUSCAL", "CUSVST", "CUSFLE", "WRKHF", "WRKFLE", "NTEGUP", "NTE", "NOTE_VIEW"})
        EXPECT_TRUE(tables.contains(QLatin1String(name))) << name;
    // The "delete" journal mode means the journal is removed at commit, matching the journal
    // checks above.
    EXPECT_TRUE(shell("PRAGMA key='quartzlemons';\nPRAGMA journal_mode;\n").contains(QStringLiteral("delete")));
}
