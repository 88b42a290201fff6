// The restore's steps without its dialog: on a bare connection, every long step runs
// through the one runner the job is given, in the order that keeps the database safe,
// and the temporary folder goes however the restore ends.
#include "ToolFixture.h"

#include "backup/RestoreJob.h"
#include "platform/ByteSource.h"

#include <QtTest>

using testing_support::backupOf;
using testing_support::contactNames;
using testing_support::contentsOf;
using testing_support::RecordedSteps;
using testing_support::ToolFixture;

namespace {

// Each long step hands the runner its label, and the table below compares the recorded labels in
// order, so both constants must match the job's labels exactly; stopAt is also set to one of them
// to pick the step that is asked to stop.
const QString kCheck = QStringLiteral("正在检查还原文件…");
const QString kSafetyCopy = QStringLiteral("正在保存当前的数据库…");

} // namespace

// Drives RestoreJob straight, with no dialog: a recording runner stands in for the progress dialog
// and a lambda answers the archive's replace question.
class TestRestoreJob : public QObject {
    Q_OBJECT

private slots:
    void stepsRunThroughTheOneRunner_data();
    void stepsRunThroughTheOneRunner();
};

// Each row gives the backup's kind, the answer to the replace question, the step to stop, the
// expected ending and the labels the runner saw. For example, "archive, kept" answers no, so the
// job ends Kept after the check alone and never makes a safety copy.
void TestRestoreJob::stepsRunThroughTheOneRunner_data()
{
    QTest::addColumn<bool>("zip");
    QTest::addColumn<bool>("confirm");  // the answer to an archive's replace question
    QTest::addColumn<QString>("stopAt"); // the step asked to stop, none when empty
    // Compared as an int with outcome.ending.
    QTest::addColumn<int>("ending");
    QTest::addColumn<QStringList>("labels");
    using Ending = backup::RestoreJob::Ending;
    QTest::newRow("database file") << false << true << QString() << int(Ending::Restored) << QStringList{kCheck, kSafetyCopy};
    QTest::newRow("archive, replaced") << true << true << QString() << int(Ending::Restored) << QStringList{kCheck, kSafetyCopy};
    QTest::newRow("archive, kept") << true << false << QString() << int(Ending::Kept) << QStringList{kCheck};
    // A stopped check ends the job before any safety copy is made, so only its own label is
    // recorded.
    QTest::newRow("check stopped") << false << true << kCheck << int(Ending::Cancelled) << QStringList{kCheck};
    QTest::newRow("safety copy stopped") << true << true << kSafetyCopy << int(Ending::Cancelled)
                                         << QStringList{kCheck, kSafetyCopy};
}

void TestRestoreJob::stepsRunThroughTheOneRunner()
{
    QFETCH(bool, zip);
    QFETCH(bool, confirm);
    QFETCH(QString, stopAt);
    QFETCH(int, ending);
    QFETCH(QStringList, labels);
    ToolFixture f;
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'备份里的人')"));
    const QString file = backupOf(f, zip ? backup::BackupKind::Zip : backup::BackupKind::Plain,
                                  zip ? QStringLiteral("b.zip") : QStringLiteral("b.mdb"));
    f.connection.execute(QStringLiteral("UPDATE CUSHF SET CUSHF_NAM='现在的人'"));
    const QByteArray liveBefore = f.liveHash();
    const QStringList folderBefore = contentsOf(f.db.folder());

    // The predicate asks to stop only the step whose label equals stopAt, which is how a row
    // cancels the check or the safety copy.
    RecordedSteps recorded{{}, [&](const QString &label) { return label == stopAt; }};
    backup::RestoreJob job(f.connection, f.db.folder(), f.clock, recorded.longStep());
    // Counts how often the job asks whether to replace.
    int asked = 0;
    const backup::RestoreJob::Outcome outcome =
        job.run(file, zip ? backup::RestoreKind::Archive : backup::RestoreKind::Database, [&] {
            ++asked;
            return confirm;
        });

    QCOMPARE(int(outcome.ending), ending);
    QCOMPARE(outcome.leftover, QString());
    QCOMPARE(recorded.labels, labels);
    // An archive is asked about once its check has passed, and before its safety copy: "safety
    // copy stopped" is zipped and still asked once. A plain database file is never asked.
    QCOMPARE(asked, zip && stopAt != kCheck ? 1 : 0);
    QVERIFY(f.connection.isOpen());
    // On success the safety copy in BAK is named from the fixture's first moment, and its hash
    // equals the live file's hash from before, so it holds the replaced database.
    if (ending == int(backup::RestoreJob::Ending::Restored)) {
        QCOMPARE(contactNames(f.connection), QStringLiteral("备份里的人"));
        const QString safetyCopy =
            QDir(f.bak()).filePath(backup::stampOf(ToolFixture::firstMoment()) + QStringLiteral("还原前.mdb"));
        QCOMPARE(ToolFixture::hashOf(safetyCopy), liveBefore);
        QVERIFY(job.closedLists());
    } else {
        QCOMPARE(f.liveHash(), liveBefore);
        QCOMPARE(contactNames(f.connection), QStringLiteral("现在的人"));
        QCOMPARE(contentsOf(f.db.folder()).filter(QStringLiteral(".quorix-restore-")), QStringList());
        // The whole folder is compared only when the safety copy was not the stopped step.
        if (stopAt != kSafetyCopy)
            QCOMPARE(contentsOf(f.db.folder()), folderBefore);
    }
}

QTEST_GUILESS_MAIN(TestRestoreJob)
#include "tst_restore_job.moc"
