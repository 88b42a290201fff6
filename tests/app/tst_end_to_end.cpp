// The built program, started as a user would from a folder of its own: it comes up
// with its database and closes cleanly when asked to end, leaving the file keyed,
// sound and holding its rows; beside no database, an empty file or a damaged one it
// still opens, shows the error, ends when asked and leaves the file as it was.
#include "TestDatabase.h"

#include "data/ConnectionString.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

namespace {

// Whether the process sits in an event loop (its own or an error box's), waiting
// for input: it has come up as far as it will without a user.
// Read from the process's wait channel, which only Linux shows.
bool waitsForInput(qint64 pid)
{
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    return wchan.open(QIODevice::ReadOnly) && wchan.readAll().contains("poll");
}

// Waits until the process has waited for input over several looks in a row.
bool waitUntilItWaitsForInput(const QProcess &process)
{
    const QDeadlineTimer deadline(20000);
    for (int quiet = 0; !deadline.hasExpired(); QTest::qWait(50)) {
        if (process.state() != QProcess::Running)
            return false;
        quiet = waitsForInput(process.processId()) ? quiet + 1 : 0;
        if (quiet == 6)
            return true;
    }
    return false;
}

// One statement on the keyed file; the first column of each row, joined by "|", or
// "error: " with the engine's message.
QString query(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_key(db, data::kDatabasePassword, int(qstrlen(data::kDatabasePassword))) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        if (sqlite3_errcode(db) != SQLITE_OK && sqlite3_errcode(db) != SQLITE_DONE)
            error = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return error.isEmpty() ? rows.join(QLatin1Char('|')) : error;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the first page of table CUSGUP with noise: the file opens, and reading the
// groups fails when the window is first shown.
bool damageGroupTable(const QString &path)
{
    sqlite3 *db = nullptr;
    int rootPage = 0, pageSize = 0;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        sqlite3_key(db, data::kDatabasePassword, int(qstrlen(data::kDatabasePassword)));
        auto readInt = [db](const char *sql) {
            sqlite3_stmt *stmt = nullptr;
            int value = 0;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
            return value;
        };
        rootPage = readInt("SELECT rootpage FROM sqlite_master WHERE name='CUSGUP'");
        pageSize = readInt("PRAGMA page_size");
    }
    sqlite3_close(db);
    QFile file(path);
    if (rootPage < 2 || pageSize <= 0 || !file.open(QIODevice::ReadWrite) || !file.seek(qint64(rootPage - 1) * pageSize))
        return false;
    return file.write(QByteArray(pageSize, '\x55')) == pageSize;
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void startsAndClosesCleanly_data()
    {
        QTest::addColumn<QString>("database");
        QTest::newRow("with its database") << QStringLiteral("made");
        QTest::newRow("beside no database") << QStringLiteral("none");
        QTest::newRow("a zero-byte file") << QStringLiteral("empty");
        QTest::newRow("a damaged file") << QStringLiteral("damaged");
    }

    void startsAndClosesCleanly()
    {
#ifndef Q_OS_LINUX
        QSKIP("waiting until the program waits for input reads the Linux wait channel");
#endif
        QFETCH(QString, database);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("orchidvale"));
        QVERIFY(QFile::copy(QStringLiteral(ORCHIDVALE_EXECUTABLE), program));
        const QString path = data::databasePathIn(dir.path());
        if (database == QStringLiteral("made") || database == QStringLiteral("damaged"))
            QCOMPARE(testing_support::TestDatabase::runTool({path}), 0);
        if (database == QStringLiteral("made")) {
            QCOMPARE(query(path, "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '甲组')"), QString());
            QCOMPARE(query(path, "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (2, '张三')"), QString());
        }
        if (database == QStringLiteral("damaged"))
            QVERIFY(damageGroupTable(path));
        if (database == QStringLiteral("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        const QByteArray before = fileBytes(path);

        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config"))); // not the user's settings
        process.setProcessEnvironment(environment);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        QVERIFY2(waitUntilItWaitsForInput(process), process.readAll().constData()); // up, or showing its error

        process.terminate(); // the system asks it to end: it closes its windows
        QVERIFY2(process.waitForFinished(20000), process.readAll().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QFile::exists(path), database != QStringLiteral("none")); // never creates the file
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));

        if (database == QStringLiteral("made")) {
            // Still keyed: without the password the file reads as noise.
            QVERIFY(!fileBytes(path).startsWith("SQLite format 3"));
            QCOMPARE(query(path, "PRAGMA integrity_check"), QStringLiteral("ok"));
            QCOMPARE(query(path, "SELECT CUSGUP_NAM FROM CUSGUP"), QStringLiteral("甲组"));
            QCOMPARE(query(path, "SELECT CUSHF_NAM || '@' || CUSHF_GUP_ID FROM CUSHF"), QStringLiteral("张三@2"));
        } else {
            // A file it could not use is neither repaired nor replaced.
            QCOMPARE(fileBytes(path), before);
        }
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
