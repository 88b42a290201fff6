// The database file as a whole: the snapshot a backup reads, and the check a restore
// file must pass.
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

using namespace data;
using testing_support::TestDatabase;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message of checkDatabaseFile() on `folder`; empty when it passes.
QString checkError(const QString &folder)
{
    try {
        checkDatabaseFile(folder);
    } catch (const DbError &e) {
        return e.message();
    }
    return {};
}

using Changes = QList<std::pair<QString, QString>>; // text of the program's statements -> its replacement

// A keyed file in `folder` built from the program's schema with `changes` made to its
// statements, then `more` run.
void buildVariant(const QString &folder, const Changes &changes, const QStringList &more = {})
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePathIn(folder)).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, kDatabasePassword, int(strlen(kDatabasePassword))), SQLITE_OK);
    QStringList statements = schemaStatements();
    for (const auto &[from, to] : changes)
        statements.replaceInStrings(from, to);
    for (const QString &statement : statements + more)
        ASSERT_EQ(sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << statement.toStdString();
    sqlite3_close(db);
}

} // namespace

// While a snapshot is held nobody commits, so its bytes are one state of the file; the
// snapshot reads exactly the file's bytes.
TEST(DatabaseSnapshot, KeepsWritersOutAndReadsTheFile)
{
    TestDatabase db;
    Connection writer(ConnectionOptions{100, {}});
    writer.open(db.connectionString());
    writer.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('张三')"));
    {
        const DatabaseSnapshot snapshot(db.connectionString());
        EXPECT_THROW(writer.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('李四')")), DbError);
        QByteArray bytes(snapshot.size(), '\0');
        snapshot.read(0, bytes.data(), bytes.size());
        EXPECT_EQ(bytes, fileBytes(db.path()));
    }
    // Released with the snapshot.
    EXPECT_EQ(writer.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('李四')")), 1);
}

// A journal beside the file that no writer holds (left by a write that stopped halfway)
// is dealt with by the engine before the bytes are read.
TEST(DatabaseSnapshot, LeftoverJournalIsSettledFirst)
{
    for (const QByteArray &journal : {QByteArray(), QByteArray(4096, 'j')}) {
        TestDatabase db;
        QFile leftover(db.path() + QStringLiteral("-journal"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write(journal);
        leftover.close();
        const DatabaseSnapshot snapshot(db.connectionString());
        QByteArray bytes(snapshot.size(), '\0');
        snapshot.read(0, bytes.data(), bytes.size());
        EXPECT_EQ(bytes, fileBytes(db.path()));
        if (!journal.isEmpty()) { // an empty journal is harmless and may stay
            EXPECT_FALSE(QFile::exists(leftover.fileName()));
        }
    }
}

TEST(CheckDatabaseFile, PassesTheProgramsFileAndNamesWhatIsWrong)
{
    TestDatabase db;
    EXPECT_EQ(checkError(db.folder()), QString());

    QTemporaryDir lacking;
    buildVariant(lacking.path(), {{QStringLiteral(", CUSHF_MEMO LONGTEXT)"), QStringLiteral(")")}});
    EXPECT_TRUE(checkError(lacking.path()).contains(QStringLiteral("CUSHF.CUSHF_MEMO"))) << checkError(lacking.path()).toStdString();

    QTemporaryDir missing;
    EXPECT_TRUE(checkError(missing.path()).contains(QStringLiteral("文件不存在"))) << checkError(missing.path()).toStdString();
}

// The schema of a restore file against the program's: each changed, missing or foreign
// object named by the first difference; the program's own file, and one with plain
// tables of its own, pass.
TEST(SchemaDifference, NamesTheFirstDifference)
{
    const QString reminderView = schemaStatements().filter(QStringLiteral("CREATE VIEW NOTE_VIEW")).value(0);
    const QString filesTable = schemaStatements().filter(QStringLiteral("CREATE TABLE CUSFLE")).value(0);
    struct Case {
        const char *what;
        Changes changes;
        QStringList more;
        QString difference; // empty: the file passes
    } cases[] = {
        {"the program's own file", {}, {}, {}},
        {"a table of its own with an index and a unique column", {},
         {QStringLiteral("CREATE TABLE MY_LIST (ITEM TEXT UNIQUE, NOTE TEXT)"),
          QStringLiteral("CREATE INDEX MY_LIST_NOTE_IDX ON MY_LIST (NOTE)")},
         {}},
        {"an index missing", {{QStringLiteral("CREATE INDEX NTE_NOT_DTE_IDX ON NTE (NTE_NOT_DTE)"), QStringLiteral("SELECT 1")}}, {},
         QStringLiteral("缺少本程序的索引“NTE_NOT_DTE_IDX”。")},
        {"an index with a condition", {{QStringLiteral("ON NTE (NTE_NOT_DTE)"), QStringLiteral("ON NTE (NTE_NOT_DTE) WHERE NTE_NOT<>0")}}, {},
         QStringLiteral("索引“NTE_NOT_DTE_IDX”的定义与本程序的不同：“NTE_NOT_DTE) WHERE NTE_NOT<>0”，本程序中是“NTE_NOT_DTE)”。")},
        {"another default", {{QStringLiteral("WRKHF_CMP YESNO DEFAULT 0"), QStringLiteral("WRKHF_CMP YESNO DEFAULT 1")}}, {},
         QStringLiteral("数据表“WRKHF”的列“WRKHF_CMP”默认值是“1”，本程序中默认值是“0”。")},
        {"a column that refuses empty values", {{QStringLiteral("CUSHF_NAM TEXT,"), QStringLiteral("CUSHF_NAM TEXT NOT NULL,")}}, {},
         QStringLiteral("数据表“CUSHF”的列“CUSHF_NAM”不允许空值，本程序中允许。")},
        {"the key on another column", {{QStringLiteral("CUSGUP_ID INTEGER PRIMARY KEY AUTOINCREMENT, CUSGUP_PAR_ID INTEGER"),
                                         QStringLiteral("CUSGUP_ID INTEGER, CUSGUP_PAR_ID INTEGER PRIMARY KEY")}}, {},
         QStringLiteral("数据表“CUSGUP”的列“CUSGUP_ID”不是主键，本程序中是。")},
        {"a column of its own that must be filled",
         {{QStringLiteral(", CUSHF_MEMO LONGTEXT)"), QStringLiteral(", CUSHF_MEMO LONGTEXT, CUSHF_FLAG INTEGER NOT NULL)")}}, {},
         QStringLiteral("数据表“CUSHF”有本程序没有的列“CUSHF_FLAG”。")},
        {"columns in another order", {{QStringLiteral("CUSHF_SEX TEXT, CUSHF_ENG_NAM TEXT"), QStringLiteral("CUSHF_ENG_NAM TEXT, CUSHF_SEX TEXT")}}, {},
         QStringLiteral("数据表“CUSHF”的第 4 列是“CUSHF_ENG_NAM”，本程序中是“CUSHF_SEX”。")},
        {"a column named in lower case", {{QStringLiteral("CUSHF_NAM TEXT,"), QStringLiteral("cushf_nam TEXT,")}}, {},
         QStringLiteral("数据表“CUSHF”的定义与本程序的不同：“cushf_nam TEXT, CUSHF_SEX TEXT, CUSHF_ENG_NAM TEXT, CUSHF_BI…”，"
                        "本程序中是“CUSHF_NAM TEXT, CUSHF_SEX TEXT, CUSHF_ENG_NAM TEXT, CUSHF_BI…”。")},
        {"the reminders' view as a table", {{reminderView, QStringLiteral("CREATE TABLE NOTE_VIEW (TYP, NTE_TITLE, NTE_NOT_DTE, NTE_ID)")}}, {},
         QStringLiteral("其中的“NOTE_VIEW”是数据表，本程序中是视图。")},
        {"a program table as a virtual table",
         {{filesTable, QStringLiteral("CREATE VIRTUAL TABLE CUSFLE USING fts3(CUSFLE_ID, CUSFLE_CDE, CUSFLE_FILE_NAM)")},
          {QStringLiteral("CREATE INDEX CUSFLE_CDE_IDX ON CUSFLE (CUSFLE_CDE)"), QStringLiteral("SELECT 1")}},
         {}, QStringLiteral("其中的“CUSFLE”是虚拟表，本程序中是数据表。")},
        {"the engine's statistics", {}, {QStringLiteral("ANALYZE")},
         QStringLiteral("其中有本程序的数据库没有的引擎表“sqlite_stat1”。")},
        {"a trigger on a table of its own", {},
         {QStringLiteral("CREATE TABLE MY_LIST (ITEM TEXT)"),
          QStringLiteral("CREATE TRIGGER MY_LIST_ADDED AFTER INSERT ON MY_LIST BEGIN SELECT 1; END")},
         QStringLiteral("其中有数据表“MY_LIST”上的触发器“MY_LIST_ADDED”，本程序的数据库没有触发器。")},
        {"a trigger entered as a table", {},
         {QStringLiteral("CREATE TABLE MY_LIST (ITEM TEXT)"),
          QStringLiteral("CREATE TRIGGER MY_LIST_ADDED AFTER INSERT ON MY_LIST BEGIN DELETE FROM CUSHF; END"),
          QStringLiteral("PRAGMA writable_schema=ON"),
          QStringLiteral("UPDATE sqlite_master SET type='table' WHERE name='MY_LIST_ADDED'")},
         QStringLiteral("其中有本程序的数据库没有的对象“MY_LIST_ADDED”（“table”）。")},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        buildVariant(folder.path(), c.changes, c.more);
        Connection connection;
        connection.open(buildConnectionString(folder.path()));
        EXPECT_EQ(schemaDifference(connection.handle()), c.difference) << c.what;
    }
}

// Only a restore file is held to the program's schema: the database in use opens and
// takes writes with an index of its user's own, which a restore of it would refuse.
TEST(SchemaDifference, TheFileInUseOpensWithAnIndexOfItsOwn)
{
    QTemporaryDir folder;
    buildVariant(folder.path(), {}, {QStringLiteral("CREATE INDEX CUSHF_NAM_IDX ON CUSHF (CUSHF_NAM)")});
    {
        Connection connection;
        connection.open(buildConnectionString(folder.path()));
        EXPECT_EQ(connection.execute(QStringLiteral("INSERT INTO CUSHF (CUSHF_NAM) VALUES ('张三')")), 1);
    }
    EXPECT_EQ(checkError(folder.path()),
              QStringLiteral("它不是本程序的数据库，数据表“CUSHF”上有本程序没有建立的索引“CUSHF_NAM_IDX”。"));
}
