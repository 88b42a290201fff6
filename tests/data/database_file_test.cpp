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

// A keyed file in `folder` built from the program's schema with `replace` applied to its
// statements.
void buildVariant(const QString &folder, const QString &from, const QString &to)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(databasePathIn(folder)).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_key(db, kDatabasePassword, int(strlen(kDatabasePassword))), SQLITE_OK);
    for (QString statement : schemaStatements()) {
        statement.replace(from, to);
        ASSERT_EQ(sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << statement.toStdString();
    }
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
    buildVariant(lacking.path(), QStringLiteral(", CUSHF_MEMO LONGTEXT)"), QStringLiteral(")"));
    EXPECT_TRUE(checkError(lacking.path()).contains(QStringLiteral("CUSHF.CUSHF_MEMO"))) << checkError(lacking.path()).toStdString();

    QTemporaryDir missing;
    EXPECT_TRUE(checkError(missing.path()).contains(QStringLiteral("文件不存在"))) << checkError(missing.path()).toStdString();
}
