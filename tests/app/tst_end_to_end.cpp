// The built program, started as a user would from a folder of its own: it comes up
// with its database and closes cleanly when asked to end; beside no database it
// still opens.
#include "TestDatabase.h"

#include "data/ConnectionString.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void startsAndClosesCleanly_data()
    {
        QTest::addColumn<bool>("withDatabase");
        QTest::newRow("with its database") << true;
        QTest::newRow("beside no database") << false;
    }

    void startsAndClosesCleanly()
    {
        QFETCH(bool, withDatabase);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("orchidvale"));
        QVERIFY(QFile::copy(QStringLiteral(ORCHIDVALE_EXECUTABLE), program));
        const QString database = data::databasePathIn(dir.path());
        if (withDatabase)
            QCOMPARE(testing_support::TestDatabase::runTool({database}), 0);

        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        QTest::qWait(2000); // up and showing (or showing its error) by now
        QCOMPARE(process.state(), QProcess::Running);

        process.terminate(); // the system asks it to end: it closes its windows
        QVERIFY2(process.waitForFinished(20000), process.readAll().constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QFile::exists(database), withDatabase); // never creates the file
        QVERIFY(!QFile::exists(database + QStringLiteral("-journal")));
    }
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
