// The automatic backups: when one is due, what it is called, which old ones go, what the
// user's settings keep, what the status bar says, and the backups the main window makes
// at its start and at its close. Every test has a program folder and a settings file of
// its own.
#include "MainWindowHarness.h"
#include "ToolFixture.h"

#include "backup/AutomaticBackups.h"
#include "backup/BackupFiles.h"
#include "backup/BackupSettings.h"
#include "controls/PanedStatusBar.h"
#include "data/ChangeCount.h"
#include "data/ConnectionString.h"
#include "platform/ByteSource.h"
#include "platform/FileWriting.h"
#include "desktop/Guard.h"
#include "platform/PlatformError.h"

#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <thread>

using testing_support::contentsOf;
using testing_support::named;
using testing_support::ToolFixture;

namespace {

// Makes a file of a few bytes at `path`.
bool touch(const QString &path)
{
    // Opening with WriteOnly creates the file or empties it, and the result is true only when
    // exactly one byte went in. It fails when the folder is missing or cannot be written to, which
    // the probe in aFileThatCannotBeRemovedIsAFailure relies on.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The folder and all its parents are made first, so an empty list still leaves an empty folder
// behind. The first file that cannot be made stops the loop with false.
bool touchAll(const QString &folder, const QStringList &names)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &name : names)
        if (!touch(QDir(folder).filePath(name)))
            return false;
    return true;
}

// Whether `archive` holds exactly the bytes of the database file `database`.
void verifyBackupOf(const QString &archive, const QString &database)
{
    // The zip is read back against the checksum of the database file as it is at this moment, so
    // nothing may write to the database between the backup and this check.
    platform::ProgressMeter progress;
    backup::readBackBackup(backup::BackupKind::Zip, archive, platform::fileChecksum(database), progress);
}

// Every moment falls in December 2026; at(12, 10, 20, 30) is the same moment as
// ToolFixture::firstMoment(), the fixed clock's start.
QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

// Longer than the window waits after it is on the screen before it starts the start's
// backup, with room for a busy machine.
constexpr int kStartHandledMs = 3000;

// The main window on the database of `db` with automatic backups on, its clock at
// `now`, shown; the settings and the boxes are the harness's.
struct Started {
    // Automatic backups are switched on in the harness's settings before anything is shown, so the
    // window's first show already runs the start-of-day logic with them on.
    Started(const QString &folder, const QDateTime &now) : harness(folder, now)
    {
        harness.backupSettings.setAutomatic(true);
    }
    testing_support::MainWindowHarness harness;
    // The BAK folder sits in the harness's fixed program folder, which is the database's folder
    // handed in.
    QString bak() const { return QDir(harness.folder.executableFolder()).filePath(QStringLiteral("BAK")); }
};

} // namespace

// QtTest runs each private slot in turn, and each `_data` slot feeds the rows of the slot of the
// same name. Every test builds its own fixture or harness, so no files or settings carry over
// between tests.
class TestAutomaticBackups : public QObject {
    Q_OBJECT

private slots:
    void backupNamesAndTheirMoments_data();
    void backupNamesAndTheirMoments();
    void lastBackupTextFollowsTheNewestBackup_data();
    void lastBackupTextFollowsTheNewestBackup();
    void dueAtStartAndAtClose_data();
    void dueAtStartAndAtClose();
    void onlyOldAutomaticBackupsAreRemoved_data();
    void onlyOldAutomaticBackupsAreRemoved();
    void aFileThatCannotBeRemovedIsAFailure();
    void aRunWritesAReadBackZipAndRemovesTheOldest();
    void aFailureIsKeptAndToldOnceAtTheNextStart();
    void settingsArePerUserKeptAtOnceAndUntouchedByARestore();
    void theDialogShowsTheAutomaticPartUnderTheOthers();
    void theWindowBacksUpAtTheFirstStartOfADayAndAtACloseAfterChanges();
    void theStartsBackupWaitsWhileTheBackupDialogIsOpen();
    void writersCommitWhileTheBackupPacks();
};

// A name yields a moment only when it is 14 digits followed by the button suffix with .zip or
// .mdb, or by the automatic suffix with .zip alone. The rows with an invalid moment test each way
// of breaking that rule.
void TestAutomaticBackups::backupNamesAndTheirMoments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("moment"); // invalid: not a backup's name
    // The digits 20261212102030 read as 2026-12-12 10:20:30, the moment that every valid row
    // expects.
    const QDateTime moment = at(12, 10, 20, 30);
    QTest::newRow("zip by the button") << QStringLiteral("20261212102030备份.zip") << moment;
    QTest::newRow("copy by the button") << QStringLiteral("20261212102030备份.mdb") << moment;
    QTest::newRow("automatic") << QStringLiteral("20261212102030自动备份.zip") << moment;
    QTest::newRow("safety copy") << QStringLiteral("20261212102030还原前.mdb") << QDateTime();
    QTest::newRow("thirteen digits") << QStringLiteral("2026121210203自动备份.zip") << QDateTime();
    QTest::newRow("something before") << QStringLiteral("x20261212102030备份.zip") << QDateTime();
    QTest::newRow("a half-written one") << QStringLiteral("20261212102030备份.zip.1a2b.tmp.x") << QDateTime();
    QTest::newRow("no such month") << QStringLiteral("20261312102030自动备份.zip") << QDateTime();
    QTest::newRow("automatic copy") << QStringLiteral("20261212102030自动备份.mdb") << QDateTime();
}

void TestAutomaticBackups::backupNamesAndTheirMoments()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, moment);
    QCOMPARE(backup::backupMomentOf(name), moment);
    // The same check runs in every row and needs no fetched column: naming the clock's first
    // moment gives exactly the "automatic" row's name, so naming and parsing round-trip.
    QCOMPARE(backup::automaticBackupName(at(12, 10, 20, 30)), QStringLiteral("20261212102030自动备份.zip"));
}

// "Today" is 2026-12-13. A backup from the same year shows month-day and hour:minute, while one
// from an earlier year shows its full date. Safety copies and other files never count, so the
// 12-14 safety copy loses to the 12-13 09:30 automatic zip.
void TestAutomaticBackups::lastBackupTextFollowsTheNewestBackup_data()
{
    QTest::addColumn<QStringList>("files"); // in BAK
    QTest::addColumn<QString>("text");
    QTest::newRow("no folder") << QStringList() << QStringLiteral("尚未备份");
    QTest::newRow("only a safety copy and others")
        << QStringList{QStringLiteral("20261212102030还原前.mdb"), QStringLiteral("notes.txt")} << QStringLiteral("尚未备份");
    QTest::newRow("one by the button") << QStringList{QStringLiteral("20261211080500备份.mdb")}
                                       << QStringLiteral("上次备份：12-11 08:05");
    QTest::newRow("the newest of every kind")
        << QStringList{QStringLiteral("20261211080500备份.zip"), QStringLiteral("20261213093000自动备份.zip"),
                       QStringLiteral("20261212120000备份.mdb"), QStringLiteral("20261214000000还原前.mdb")}
        << QStringLiteral("上次备份：12-13 09:30");
    QTest::newRow("one of an earlier year") << QStringList{QStringLiteral("20251230170000自动备份.zip")}
                                            << QStringLiteral("上次备份：2025-12-30");
}

void TestAutomaticBackups::lastBackupTextFollowsTheNewestBackup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString bak = dir.filePath(QStringLiteral("BAK"));
    // The list is left untouched when empty so that the "no folder" row really has no BAK folder,
    // since touchAll would create one.
    if (!files.isEmpty())
        QVERIFY(touchAll(bak, files));
    QCOMPARE(backup::lastBackupText(bak, QDate(2026, 12, 13)), text);
}

// At start, a backup is due unless an automatic zip carries the clock's own date, 2026-12-12.
// Yesterday's and tomorrow's names do not count, and neither does the button's zip from today.
// Changes left from the last run force one anyway. At close, a backup is due only after writes
// since the start with no backup after them. With backups off, nothing is due.
void TestAutomaticBackups::dueAtStartAndAtClose_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QStringList>("files");   // in BAK
    QTest::addColumn<bool>("leftLastTime");   // the last run ended with changes not backed up
    QTest::addColumn<int>("writes");          // rows the connection changes after the start
    QTest::addColumn<bool>("backedUpAfter");  // a backup began after those changes
    QTest::addColumn<bool>("dueAtStart");
    QTest::addColumn<bool>("dueAtClose");
    const QString today = QStringLiteral("20261212000001自动备份.zip"); // the clock: 2026-12-12 10:20:30
    const QString yesterday = QStringLiteral("20261211235959自动备份.zip");
    const QString tomorrow = QStringLiteral("20261213000000自动备份.zip");
    const QString buttonToday = QStringLiteral("20261212080000备份.zip");
    QTest::newRow("first start ever") << true << QStringList() << false << 0 << false << true << false;
    QTest::newRow("only yesterday's") << true << QStringList{yesterday, tomorrow} << false << 0 << false << true << false;
    QTest::newRow("the button's today") << true << QStringList{buttonToday} << false << 0 << false << true << false;
    QTest::newRow("today's made") << true << QStringList{yesterday, today} << false << 0 << false << false << false;
    QTest::newRow("changes left last time") << true << QStringList{today} << true << 0 << false << true << false;
    QTest::newRow("changes since the start") << true << QStringList{today} << false << 2 << false << false << true;
    QTest::newRow("changes, then a backup") << true << QStringList{today} << false << 2 << true << false << false;
    QTest::newRow("off") << false << QStringList() << true << 2 << false << false << false;
}

void TestAutomaticBackups::dueAtStartAndAtClose()
{
    QFETCH(bool, on);
    QFETCH(QStringList, files);
    QFETCH(bool, leftLastTime);
    QFETCH(int, writes);
    QFETCH(bool, backedUpAfter);
    QFETCH(bool, dueAtStart);
    QFETCH(bool, dueAtClose);
    ToolFixture f;
    // Even an empty row creates BAK, so every row starts with the folder present.
    QVERIFY(touchAll(f.bak(), files));
    f.settings.setAutomatic(on);
    f.settings.setChangesNotBackedUp(leftLastTime);
    backup::AutomaticBackups &automatic = f.automaticBackups;
    // The start check happens before any write, matching the order a real start takes.
    QCOMPARE(automatic.dueAtStart(), dueAtStart);
    for (int i = 0; i < writes; ++i)
        f.connection.execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, 'g')"));
    if (backedUpAfter)
        automatic.backedUp(data::changeCount(f.connection));
    QCOMPARE(automatic.dueAtClose(), dueAtClose);
}

// The names in `others` all fail the name rules (13 digits, a trailing .bak, a leading x, a safety
// copy, a button backup), so they must all survive. Age comes from the moment in each name, not
// from list order. The just-made `newest` always stays and counts toward `keep`, even when the
// clock was put back: in the last row a and c stay, and b goes.
void TestAutomaticBackups::onlyOldAutomaticBackupsAreRemoved_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("newest"); // the one just made
    QTest::addColumn<QStringList>("left");
    const QStringList others = {QStringLiteral("20260101000000备份.zip"), QStringLiteral("20260101000000备份.mdb"),
                                QStringLiteral("20260101000000还原前.mdb"), QStringLiteral("2026010100000自动备份.zip"),
                                QStringLiteral("20260101000000自动备份.zip.bak"), QStringLiteral("x20260101000000自动备份.zip"),
                                QStringLiteral("notes.txt")};
    const QString a = QStringLiteral("20261201090000自动备份.zip");
    const QString b = QStringLiteral("20261202090000自动备份.zip");
    const QString c = QStringLiteral("20261203090000自动备份.zip");
    const QString d = QStringLiteral("20261204090000自动备份.zip");
    QTest::newRow("the oldest beyond two") << others + QStringList{c, a, d, b} << 2 << d << others + QStringList{c, d};
    QTest::newRow("all within the count") << others + QStringList{a, b} << 2 << b << others + QStringList{a, b};
    QTest::newRow("keep one") << QStringList{a, b, c} << 1 << c << QStringList{c};
    QTest::newRow("the one just made, behind a clock put back") << QStringList{a, b, c} << 2 << a << QStringList{a, c};
}

void TestAutomaticBackups::onlyOldAutomaticBackupsAreRemoved()
{
    QFETCH(QStringList, files);
    QFETCH(int, keep);
    QFETCH(QString, newest);
    QFETCH(QStringList, left);
    QTemporaryDir dir;
    QVERIFY(touchAll(dir.path(), files));
    // The files are one-byte dummies, so only their names decide what is removed.
    backup::removeOldAutomaticBackups(dir.path(), keep, newest);
    // contentsOf returns a sorted list, so the expectation is sorted to match.
    left.sort();
    QCOMPARE(contentsOf(dir.path()), left);
}

void TestAutomaticBackups::aFileThatCannotBeRemovedIsAFailure()
{
    QTemporaryDir dir;
    const QString old = QStringLiteral("20261201090000自动备份.zip");
    const QString oldPath = dir.filePath(old);
    QVERIFY(touchAll(dir.path(), {old, QStringLiteral("20261202090000自动备份.zip")}));
    // A read-only folder keeps its files from any user but the system's administrator;
    // for that one the file itself is made immutable.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The guard is declared after `dir`, so it runs first and undoes the immutable flag and the
    // read-only mode before QTemporaryDir tries to delete the folder.
    const auto writable = qScopeGuard([&] {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), oldPath});
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // If a file can still be created in a folder with no write permission, the process ignores
    // mode bits, so the old backup is made immutable instead.
    if (touch(dir.filePath(QStringLiteral("probe")))) {
        QFile::remove(dir.filePath(QStringLiteral("probe")));
        // chattr exits non-zero when the filesystem or the process's rights do not allow the flag,
        // and then nothing can stop the removal.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), oldPath}) != 0)
            QSKIP("no way to keep a file from being removed here");
    }
    try {
        // Keeping one with no newest name given means the 12-01 backup must go, and its removal
        // fails.
        backup::removeOldAutomaticBackups(dir.path(), 1);
        // Getting here means the removal returned without throwing.
        QFAIL("the removal that failed was not reported");
    } catch (const platform::PlatformError &e) {
        // The message must carry both the fixed failure text and the name of the file that stayed.
        QVERIFY2(e.message().contains(QStringLiteral("不能删除旧的自动备份")) && e.message().contains(old),
                 qPrintable(e.message()));
    }
    // The file that could not be removed is still in place.
    QVERIFY(QFileInfo::exists(oldPath));
}

// Keeping two: the 12-01 backup goes, while the 12-02 backup and the new one stay. The button's
// zip is never counted or removed.
void TestAutomaticBackups::aRunWritesAReadBackZipAndRemovesTheOldest()
{
    ToolFixture f;
    const QString oldest = QStringLiteral("20261201090000自动备份.zip");
    const QString older = QStringLiteral("20261202090000自动备份.zip");
    const QString button = QStringLiteral("20261101090000备份.zip");
    QVERIFY(touchAll(f.bak(), {oldest, older, button}));
    f.settings.setKeep(2);
    // One insert leaves a change behind, so the close check below shows that the run cleared it.
    f.connection.execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '甲组')"));
    const backup::AutomaticBackupRun run = f.automaticBackups.prepare();
    // The target is named from the fixed clock, 2026-12-12 10:20:30.
    QCOMPARE(run.target, QDir(f.bak()).filePath(QStringLiteral("20261212102030自动备份.zip")));
    platform::ProgressMeter progress;
    // Calling the run writes the zip and then prunes the folder, as the contents check on the next
    // lines confirms.
    run(progress);
    verifyBackupOf(run.target, f.db.path());
    QCOMPARE(contentsOf(f.bak()), (QStringList{button, older, QStringLiteral("20261212102030自动备份.zip")}));
    // With an empty message the run counts as done: nothing is due at close, and the status text
    // takes the run's moment to the minute.
    f.automaticBackups.finished(run, QString());
    QVERIFY(!f.automaticBackups.dueAtClose());
    QCOMPARE(f.automaticBackups.statusText(), QStringLiteral("上次备份：12-12 10:20"));
}

void TestAutomaticBackups::aFailureIsKeptAndToldOnceAtTheNextStart()
{
    testing_support::TestDatabase db;
    Started first(db.folder(), at(12, 10, 20, 30));
    // A plain file named BAK blocks the folder from being made, so the start's backup fails.
    QVERIFY(touch(first.bak())); // a file where the folder should be
    first.harness.show();
    QLabel *pane = first.harness.window.lastBackupPane();
    // QTRY keeps waiting because the start's backup runs after the window shows, not inside
    // show().
    QTRY_COMPARE(pane->text(), QStringLiteral("自动备份失败（尚未备份）"));
    QVERIFY(first.harness.boxes.calls().isEmpty()); // no box while the user works
    // The failure text is stored in the user's settings until a later start reports it.
    const QString kept = first.harness.backupSettings.untoldFailure();
    QVERIFY2(kept.startsWith(QStringLiteral("自动备份失败！ 失败原因：")), qPrintable(kept));

    // The next start tells it in a box, and the one after says nothing more.
    QVERIFY(QFile::remove(first.bak()));
    // Both later windows share the harness's settings, boxes and clock, so they see the stored
    // failure and today's backup state.
    testing_support::MainWindowHarness &h = first.harness;
    // The first later start shows one box and clears the failure; the second start shows none.
    for (int start = 0; start < 2; ++start) {
        h.boxes.clearCalls();
        MainWindow next(Services{h.boxes, h.fileDialog, h.shell, h.clock, h.folder, h.backupSettings});
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        // Waiting past the start delay lets the start's backup run. With BAK now free and no
        // automatic zip from today, it succeeds at 10:20.
        QTest::qWait(kStartHandledMs);
        QTRY_COMPARE(next.lastBackupPane()->text(), QStringLiteral("上次备份：12-12 10:20"));
        // `1 - start` expects one box on the first pass and none on the second.
        QCOMPARE(h.boxes.calls().size(), 1 - start);
        if (start == 0)
            QCOMPARE(h.boxes.calls().front().text, kept);
        QCOMPARE(h.backupSettings.untoldFailure(), QString());
    }
}

void TestAutomaticBackups::settingsArePerUserKeptAtOnceAndUntouchedByARestore()
{
    ToolFixture f;
    const QString early = QDir(f.db.folder()).filePath(QStringLiteral("early.zip"));
    {
        platform::ProgressMeter progress;
        // This backup is taken before the settings change, so the restore brings back a database
        // from before the click.
        backup::writeBackup(backup::BackupKind::Zip, f.connection.connectionString(), early, progress);
    }
    auto dialog = f.dialog();
    // Automatic backups start checked, so this click turns them off.
    named<QCheckBox>(dialog.get(), "cb_AutoBackup")->click();
    named<QSpinBox>(dialog.get(), "se_AutoBackupKeep")->setValue(7);
    // Kept at once in the user's file, as another program reads it.
    const QString file = f.settingsFolder.filePath(QStringLiteral("orchidvale.ini"));
    {
        // The file is read straight after the widget change, without closing the dialog, so the
        // write must already have happened.
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        QVERIFY2(text.contains("On=false") && text.contains("Keep=7"), text.constData());
    }
    // The hash of the settings file is taken before the restore, to show that the restore leaves
    // it byte for byte the same.
    const QByteArray before = ToolFixture::hashOf(file);
    // The default answers are Ok and then Yes, because the file is a .zip.
    testing_support::restoreThrough(*dialog, f.boxes, early);
    QVERIFY(dialog->restored());
    QCOMPARE(ToolFixture::hashOf(file), before);
    // A fresh dialog reads its state back from the settings, not from the first dialog's widgets.
    auto reopened = f.dialog();
    QVERIFY(!named<QCheckBox>(reopened.get(), "cb_AutoBackup")->isChecked());
    QCOMPARE(named<QSpinBox>(reopened.get(), "se_AutoBackupKeep")->value(), 7);
    // Out of range, the count stays within its bounds.
    f.settings.setKeep(0);
    QCOMPARE(f.settings.keep(), backup::BackupSettings::kFewestKept);
}

void TestAutomaticBackups::theDialogShowsTheAutomaticPartUnderTheOthers()
{
    ToolFixture f;
    auto dialog = f.dialog();
    auto *automatic = named<QCheckBox>(dialog.get(), "cb_AutoBackup");
    auto *keep = named<QSpinBox>(dialog.get(), "se_AutoBackupKeep");
    auto *label = named<QLabel>(dialog.get(), "lbl_AutoBackupKeep");
    QCOMPARE(automatic->text(), QStringLiteral("自动备份"));
    QVERIFY(automatic->isChecked());
    // The default is to keep 30, with a range of 1 to 999.
    QCOMPARE(keep->value(), 30);
    QCOMPARE(keep->minimum(), 1);
    QCOMPARE(keep->maximum(), 999);
    // The label is the spin box's buddy and lends it its accessible name, so both keyboard users
    // and screen readers reach the count through it.
    QCOMPARE(keep->accessibleName(), label->text());
    QCOMPARE(label->buddy(), keep);
    // The existing parts stay where they were; the new one is under them, inside the dialog.
    const QList<std::pair<const char *, QRect>> kept = {{"cb_Zip", QRect(32, 18, 160, 22)},
                                                        {"RzBitBtn1", QRect(32, 46, 120, 28)},
                                                        {"RzBitBtn2", QRect(32, 138, 120, 28)},
                                                        {"Bevel2", QRect(16, 216, 409, 2)}};
    // These four older controls must keep their exact rectangles.
    for (const auto &[name, where] : kept)
        QCOMPARE(named<QWidget>(dialog.get(), name)->geometry(), where);
    // Every new control starts below Bevel2's top at y 216 and fits wholly inside the dialog.
    for (QWidget *part : {static_cast<QWidget *>(automatic), static_cast<QWidget *>(keep), static_cast<QWidget *>(label)}) {
        QVERIFY(part->geometry().top() > 216);
        QVERIFY(QRect(QPoint(), dialog->size()).contains(part->geometry()));
    }
    // Unchecking disables the count and writes the setting at once.
    automatic->click();
    QVERIFY(!keep->isEnabled());
    QVERIFY(!f.settings.automatic());
}

void TestAutomaticBackups::theWindowBacksUpAtTheFirstStartOfADayAndAtACloseAfterChanges()
{
    testing_support::TestDatabase db;
    Started first(db.folder(), at(12, 10, 20, 30));
    testing_support::MainWindowHarness &h = first.harness;
    // The status bar's last pane, after the other five, which keep their texts.
    auto *bar = h.window.findChild<controls::PanedStatusBar *>(QStringLiteral("RzStatusBar1"));
    QStringList panes;
    // Only direct children are listed, in the order they were created, so the new pane must come
    // sixth and last.
    for (QLabel *pane : bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
        panes << pane->objectName();
    QCOMPARE(panes.last(), QStringLiteral("LastBackupPane"));
    QCOMPARE(panes.size(), 6);
    QCOMPARE(named<QLabel>(&h.window, "RzStatusPane2")->text(), QStringLiteral("版本号：3.3"));
    QCOMPARE(h.window.lastBackupPane()->text(), QStringLiteral("尚未备份"));
    // Constructing the window alone must not start a backup.
    QVERIFY(!QFileInfo::exists(first.bak())); // nothing before the window shows

    h.show();
    // One second after showing is still inside the start delay, so no folder may exist yet.
    // kStartHandledMs waits longer than that delay.
    QTest::qWait(1000);
    QVERIFY(!QFileInfo::exists(first.bak())); // not while the window's first work goes on
    const QString started = QDir(first.bak()).filePath(QStringLiteral("20261212102030自动备份.zip"));
    QTRY_COMPARE(h.window.lastBackupPane()->text(), QStringLiteral("上次备份：12-12 10:20"));
    verifyBackupOf(started, db.path());
    QVERIFY(h.boxes.calls().isEmpty());

    // A second start the same day makes none; its close after a change makes one.
    h.clock.setNow(at(12, 11, 0));
    {
        MainWindow second(Services{h.boxes, h.fileDialog, h.shell, h.clock, h.folder, h.backupSettings});
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QTest::qWait(kStartHandledMs);
        QCOMPARE(contentsOf(first.bak()), QStringList{QFileInfo(started).fileName()});
        // A write through the second window's own connection makes its close due.
        second.connection().execute(QStringLiteral("INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '甲组')"));
        // Moving the clock names the close's backup 18:45:05.
        h.clock.setNow(at(12, 18, 45, 5));
        // The close's backup must already exist when close() returns, since it is checked straight
        // after.
        QVERIFY(second.close());
    }
    const QString closed = QDir(first.bak()).filePath(QStringLiteral("20261212184505自动备份.zip"));
    verifyBackupOf(closed, db.path());
    QVERIFY(h.boxes.calls().isEmpty());
    // The first window wrote nothing: its close makes none.
    h.clock.setNow(at(12, 19, 0));
    // This first window's connection made no change, so its close adds no third file.
    QVERIFY(h.window.close());
    QCOMPARE(contentsOf(first.bak()), (QStringList{QFileInfo(started).fileName(), QFileInfo(closed).fileName()}));
}

// A restore never replaces the file under a running backup: the start's backup that
// falls due while the backup dialog is open begins once it has closed.
void TestAutomaticBackups::theStartsBackupWaitsWhileTheBackupDialogIsOpen()
{
    testing_support::TestDatabase db;
    Started first(db.folder(), at(12, 10, 20, 30));
    testing_support::MainWindowHarness &h = first.harness;
    h.show();
    QStringList whileOpen = {QStringLiteral("the dialog did not open")};
    // The timer fires inside the modal dialog's own event loop. It records BAK's contents and then
    // rejects the dialog. The starting text stays only if the timer never ran while the dialog was
    // open.
    QTimer::singleShot(kStartHandledMs, &h.window, [&] {
        whileOpen = contentsOf(first.bak());
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    h.window.openBackupDialog(); // returns when the dialog closes
    // A missing BAK also lists as empty, so no backup began while the dialog was open.
    QCOMPARE(whileOpen, QStringList());
    const QString started = QDir(first.bak()).filePath(QStringLiteral("20261212102030自动备份.zip"));
    // Once the dialog has closed, the start's backup that fell due during it now runs.
    QTRY_COMPARE(h.window.lastBackupPane()->text(), QStringLiteral("上次备份：12-12 10:20"));
    verifyBackupOf(started, db.path());
}

// The start's backup runs beside the user's work: the database's read lock, which keeps
// every save waiting, is held while the file is copied, not while it is packed.
void TestAutomaticBackups::writersCommitWhileTheBackupPacks()
{
    ToolFixture f;
    // Bytes that do not deflate: the packing takes a while.
    f.connection.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                        "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MEMO) "
                                        "SELECT 2, 'c' || i, hex(randomblob(5000)) FROM n"));
    // Only the run itself moves to the thread; prepare() stays on the test's thread.
    const backup::AutomaticBackupRun run = f.automaticBackups.prepare();
    QString failure;
    std::thread backing([&] {
        platform::ProgressMeter progress;
        // runCaught keeps any failure as text, so no exception escapes the thread.
        platform::runCaught([&] { run(progress); }, &failure);
    });
    // The join also happens when a check returns early, because destroying a joinable std::thread
    // ends the program.
    const auto joined = qScopeGuard([&] {
        if (backing.joinable())
            backing.join();
    });
    // libzip writes the archive's data under a temporary name of its own while it packs.
    const auto packing = [&] {
        // Hidden files are listed too, in case the temporary name starts with a dot.
        const QStringList names = QDir(f.bak()).entryList(QDir::Files | QDir::Hidden);
        return std::any_of(names.begin(), names.end(), [](const QString &name) { return name.contains(QLatin1String(".tmp.")); });
    };
    // The wait lasts up to 30 s for the archive's temporary file to appear, which marks the
    // packing phase.
    QTRY_VERIFY_WITH_TIMEOUT(packing(), 30000);
    sqlite3 *writer = nullptr;
    // This is a separate raw SQLite handle, so it shares no locks with the fixture's connection.
    QCOMPARE(sqlite3_open(QFile::encodeName(f.db.path()).constData(), &writer), SQLITE_OK);
    const auto closed = qScopeGuard([&] { sqlite3_close(writer); });
    // The key has to be set before any statement can read the encrypted file.
    const QByteArray key(data::kDatabasePassword);
    QCOMPARE(sqlite3_key(writer, key.constData(), int(key.size())), SQLITE_OK);
    // No waiting: a lock held now refuses the commit at once.
    const int rc = sqlite3_exec(writer, "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '甲组')", nullptr, nullptr, nullptr);
    QVERIFY2(rc == SQLITE_OK, sqlite3_errmsg(writer));
    // The join must come before `failure` is read, because the thread writes it.
    backing.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Builds the application object and runs every private slot of the class in turn.
QTEST_MAIN(TestAutomaticBackups)
#include "tst_automatic_backups.moc"
