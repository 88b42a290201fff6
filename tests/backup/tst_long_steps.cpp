// The long steps of backup and restore stopped on the way: from the progress dialog
// (its button, Escape, its close), or by a request to stop made before a step runs.
// Whatever was stopped leaves the program folder, the database file and the connection
// as they were, and a leftover that cannot be removed is named to the user.
#include "NamedWidget.h"
#include "ToolFixture.h"

#include "backup/BackupFiles.h"
#include "backup/RestoreCandidate.h"
#include "desktop/BackgroundTask.h"
#include "platform/ByteSource.h"
#include "platform/PlatformError.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

using platform::MessageBoxes;
using testing_support::backupOf;
using testing_support::callsOf;
using testing_support::contentsOf;
using testing_support::restoreThrough;
using testing_support::ToolFixture;
using Kind = MessageBoxes::Kind;

namespace {

const char *const kRestoreFolderMark = ".quorix-restore-";

// Sets or clears the flag that keeps a folder's entries from being added or removed,
// even by the superuser; false where the file system or the rights do not allow it.
bool setImmutable(const QString &folder, bool immutable)
{
    const int fd = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

} // namespace

class TestLongSteps : public QObject {
    Q_OBJECT

private slots:
    void progressDialogStopsTheRestore_data();
    void progressDialogStopsTheRestore();
    void stoppedCheckInterruptsTheEngine();
    void stoppedBackupLeavesNoFile_data();
    void stoppedBackupLeavesNoFile();
    void leftoverThatCannotBeRemovedIsNamed();
    void waitsCancelStopsTheWorkItWaitsFor();
};

void TestLongSteps::progressDialogStopsTheRestore_data()
{
    QTest::addColumn<QString>("step"); // "copy", "extraction" or "safety copy"
    QTest::addColumn<QString>("how");  // "button", "Escape" or "close"
    for (const char *step : {"copy", "extraction", "safety copy"})
        for (const char *how : {"button", "Escape", "close"})
            QTest::addRow("%s, %s", step, how) << QString::fromLatin1(step) << QString::fromLatin1(how);
}

// The step is held (in the free-space question asked on the work thread just before it)
// until the progress dialog shows and the user has asked to stop.
void TestLongSteps::progressDialogStopsTheRestore()
{
    QFETCH(QString, step);
    QFETCH(QString, how);
    ToolFixture f;
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'备份里的人')"));
    const QString file = backupOf(f, step == QLatin1String("extraction") ? backup::BackupKind::Zip : backup::BackupKind::Plain,
                                  step == QLatin1String("extraction") ? QStringLiteral("b.zip") : QStringLiteral("b.mdb"));
    f.connection.execute(QStringLiteral("UPDATE CUSHF SET CUSHF_NAM='现在的人'"));

    std::atomic<bool> asked{false};
    const bool holdSafetyCopy = step == QLatin1String("safety copy");
    backup::BackupDialog dialog({f.boxes, f.fileDialog, f.clock, f.folder, f.connection, &f.reminderChecks,
                              [&](const QString &folder) {
                                  const bool held = folder.contains(QLatin1String(kRestoreFolderMark)) != holdSafetyCopy;
                                  for (int waited = 0; held && !asked && waited < 5000; waited += 10)
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                  return qint64(1) << 40;
                              }},
                             nullptr);
    dialog.show();
    const QStringList folderBefore = contentsOf(f.db.folder());
    const QByteArray liveBefore = f.liveHash();

    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
        auto *progress = dialog.findChild<QProgressDialog *>(QStringLiteral("WorkProgress"));
        if (asked || !progress || !progress->isVisible())
            return;
        if (how == QLatin1String("button")) {
            if (auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("WorkCancel")))
                QTest::mouseClick(cancel, Qt::LeftButton);
        } else if (how == QLatin1String("Escape")) {
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            progress->close();
        }
        // Still there, saying it stops, until the step has undone its work.
        if (progress->isVisible() && progress->labelText() == QStringLiteral("正在取消…"))
            asked = true;
    });
    watch.start(20);
    restoreThrough(dialog, f.boxes, file);
    watch.stop();

    QVERIFY(asked);
    QVERIFY(callsOf(f.boxes, Kind::Error).isEmpty());
    const auto notices = callsOf(f.boxes, Kind::Notice);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.front().text, QStringLiteral("还原已取消，数据库没有被替换。"));
    QCOMPARE(contentsOf(f.db.folder()), folderBefore);
    QCOMPARE(f.liveHash(), liveBefore);
    QVERIFY(!dialog.restored());
    QVERIFY(f.connection.isOpen());
    QVERIFY(f.reminderTimer.isActive());
    QVERIFY(!dialog.busy());
}

// The engine's check of every page stops when asked to, and says it was stopped.
void TestLongSteps::stoppedCheckInterruptsTheEngine()
{
    ToolFixture f;
    f.connection.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                        "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_BUSINESS) "
                                        "SELECT 1, 'c' || i, hex(randomblob(200)) FROM n"));
    const QString file = backupOf(f, backup::BackupKind::Plain, QStringLiteral("b.mdb"));
    {
        backup::RestoreCandidate candidate(f.db.folder());
        platform::ProgressMeter progress;
        candidate.copyDatabase(file, progress);
        candidate.check(&progress); // not asked to stop: it passes
        progress.requestCancel();
        QVERIFY_THROWS_EXCEPTION(platform::Cancelled, candidate.check(&progress));
    }
    QCOMPARE(contentsOf(f.db.folder()).filter(QLatin1String(kRestoreFolderMark)), QStringList());
}

void TestLongSteps::stoppedBackupLeavesNoFile_data()
{
    QTest::addColumn<bool>("zip");
    QTest::addColumn<bool>("whileReadingBack"); // else while writing
    QTest::newRow("plain, writing") << false << false;
    QTest::newRow("plain, reading back") << false << true;
    QTest::newRow("zip, writing") << true << false;
    QTest::newRow("zip, reading back") << true << true;
}

// A backup stopped while written or read back leaves no file: one not read back is no
// backup.
void TestLongSteps::stoppedBackupLeavesNoFile()
{
    QFETCH(bool, zip);
    QFETCH(bool, whileReadingBack);
    ToolFixture f;
    const backup::BackupKind kind = zip ? backup::BackupKind::Zip : backup::BackupKind::Plain;
    QVERIFY(QDir().mkpath(f.bak()));
    const QString target = QDir(f.bak()).filePath(zip ? QStringLiteral("b.zip") : QStringLiteral("b.mdb"));
    platform::ProgressMeter progress;
    if (whileReadingBack) {
        const quint32 crc = backup::writeBackup(kind, f.connection.connectionString(), target, progress);
        progress.requestCancel();
        QVERIFY_THROWS_EXCEPTION(platform::Cancelled, backup::readBackBackup(kind, target, crc, progress));
    } else {
        progress.requestCancel();
        QVERIFY_THROWS_EXCEPTION(platform::Cancelled,
                                 backup::writeBackup(kind, f.connection.connectionString(), target, progress));
    }
    QCOMPARE(contentsOf(f.bak()), QStringList());
}

// The restore's temporary folder cannot be removed (a flag on it forbids it): the
// restore's message names it, so the user can remove it.
void TestLongSteps::leftoverThatCannotBeRemovedIsNamed()
{
    ToolFixture f;
    const QString file = backupOf(f, backup::BackupKind::Zip, QStringLiteral("b.zip"));
    QString held; // the temporary folder, flagged before the restore unpacks into it
    bool flagged = false;
    backup::BackupDialog dialog({f.boxes, f.fileDialog, f.clock, f.folder, f.connection, &f.reminderChecks,
                              [&](const QString &folder) {
                                  if (folder.contains(QLatin1String(kRestoreFolderMark)) && held.isEmpty()) {
                                      held = folder;
                                      flagged = setImmutable(folder, true);
                                  }
                                  return qint64(1) << 40;
                              }},
                             nullptr);
    const auto unflag = qScopeGuard([&] {
        if (flagged) {
            setImmutable(held, false);
            QDir(held).removeRecursively();
        }
    });
    restoreThrough(dialog, f.boxes, file);
    if (!flagged)
        QSKIP("the file system or the rights here keep a folder from being flagged unremovable");
    const auto errors = callsOf(f.boxes, Kind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().text.contains(QStringLiteral("临时文件夹“%1”无法删除").arg(QDir::toNativeSeparators(held))),
             qPrintable(errors.front().text));
    QVERIFY(!dialog.restored());
}

// The progress dialog of a wait for work already running (the start's automatic
// backup, waited for by a close) stops that work, not just the wait.
void TestLongSteps::waitsCancelStopsTheWorkItWaitsFor()
{
    platform::BackgroundTask task;
    bool told = false;
    bool toldCancelled = false;
    task.start(
        [](platform::ProgressMeter &progress) {
            for (int waited = 0; waited < 20000; waited += 10) {
                progress.checkCancelled();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        },
        [&](const QString &failure, bool cancelled) {
            told = true;
            toldCancelled = cancelled && failure.isEmpty();
        });
    QWidget owner;
    owner.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &owner, [&] {
        auto *progress = owner.findChild<QProgressDialog *>(QStringLiteral("WorkProgress"));
        if (progress && progress->isVisible())
            if (auto *cancel = progress->findChild<QPushButton *>(QStringLiteral("WorkCancel")); cancel && cancel->isEnabled())
                QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start(50);
    QElapsedTimer waited;
    waited.start();
    task.wait(&owner, QStringLiteral("正在等待"));
    QVERIFY2(waited.elapsed() < 10000, "the work ran on to its end");
    QVERIFY(told);
    QVERIFY(toldCancelled);
    QVERIFY(!task.running());
}

QTEST_MAIN(TestLongSteps)
#include "tst_long_steps.moc"
