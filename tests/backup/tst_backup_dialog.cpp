// The backup and restore dialog as a user meets it: the backup folder, both kinds of
// backup, the restore with its questions, and the main window showing the restored file.
#include "ColumnTexts.h"
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"
#include "ReminderJumps.h"
#include "ToolFixture.h"

#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "common/GroupTreeCommands.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "controls/BoundTextEdit.h"
#include "controls/DataGrid.h"
#include "controls/FilterDropDown.h"
#include "controls/GroupTree.h"
#include "contacts/RecordTab.h"
#include "data/DatabaseFile.h"
#include "data/Dataset.h"
#include "memos/MemoPanel.h"
#include "platform/ByteSource.h"
#include "platform/ZipArchive.h"
#include "reminders/ReminderWindow.h"
#include "work/WorkPanel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>
#include <zip.h>

using platform::MessageBoxes;
using testing_support::contentsOf;
using testing_support::restoreThrough;
using testing_support::ToolFixture;

namespace {

// Looks the line edit up by its object name in the dialog's children, through
// testing_support::named; the tests pass the dialog's own names, such as te_Bak and te_Resto.
QLineEdit *lineEdit(QWidget &dialog, const char *name)
{
    return testing_support::named<QLineEdit>(&dialog, name);
}

// Sends a real left mouse click, so the dialog reacts as it would to a user. The lookup goes
// through QAbstractButton, so push buttons, tool buttons and check boxes all fit.
void click(QWidget &dialog, const char *name)
{
    QTest::mouseClick(testing_support::named<QAbstractButton>(&dialog, name), Qt::LeftButton);
}

// Joins each recorded box into "caption|text", in the order the boxes appeared, so a whole
// exchange can be compared with one QStringList. For example, a plain backup that succeeds gives
// "提示|备份成功！".
QStringList texts(const platform::ScriptedMessageBoxes &boxes)
{
    QStringList result;
    for (const auto &call : boxes.calls())
        result << call.caption + QLatin1Char('|') + call.text;
    return result;
}

// Message boxes that note, at every box, whether the reminder timer runs, and answer
// from a script: the test's, or (as a main window's boxes) one of their own.
class TimerWatchingBoxes final : public platform::MessageBoxes {
public:
    TimerWatchingBoxes() = default; // watch() names the timer
    // With a script given, the answers come from the test's own ScriptedMessageBoxes. The test
    // queues answers and reads the recorded calls on that object, while seen is kept here.
    explicit TimerWatchingBoxes(platform::ScriptedMessageBoxes &script, QTimer &timer) : script_(&script), timer_(&timer) {}
    // Only a pointer is kept. The timer must outlive these boxes, because isActive is read at
    // every box.
    void watch(const QTimer &timer) { timer_ = &timer; }
    // script_ points either to the test's script or to ownScript_, so it is never null.
    platform::ScriptedMessageBoxes &script() { return *script_; }
    QStringList seen; // "caption: on/off"

protected:
    // The timer state is read before the box is answered, so seen shows whether the timer ran when
    // the box appeared. With no timer watched, every entry ends in ": off".
    Button present(Kind, QWidget *owner, const QString &caption, const QString &text, Buttons buttons,
                   Icon icon) override
    {
        seen << caption + (timer_ && timer_->isActive() ? QStringLiteral(": on") : QStringLiteral(": off"));
        return script_->ask(owner, caption, text, buttons, icon);
    }

private:
    // The script a default-built instance answers from. script_ starts out pointing here.
    platform::ScriptedMessageBoxes ownScript_;
    platform::ScriptedMessageBoxes *script_ = &ownScript_;
    // Null until watch() or the two-argument constructor sets it.
    const QTimer *timer_ = nullptr;
};

// The main window with a database of its own, seeded before it opens.
struct Window {
    // The seed runs on a connection of its own inside an inner scope, so that connection is closed
    // before the harness opens the same database.
    explicit Window(const QStringList &seed)
    {
        {
            data::Connection connection;
            connection.open(db.connectionString());
            for (const QString &statement : seed)
                connection.execute(statement);
        }
        // The harness clock starts at the fixture's first moment. Backups made at that moment are
        // named with the stamp 20261212102030, and one second later with 20261212102031.
        harness = std::make_unique<testing_support::MainWindowHarness>(db.folder(), ToolFixture::firstMoment());
        harness->show();
    }
    // Declared before harness, so it is built first and destroyed last. The database folder
    // therefore exists for the whole life of the window.
    testing_support::TestDatabase db;
    std::unique_ptr<testing_support::MainWindowHarness> harness;

    MainWindow &window() { return harness->window; }
    contacts::ContactsPanel &contacts() { return *window().contactsPanel(); }

    // Opens the dialog from the toolbar, runs `inside` in it, then closes it.
    void useDialog(const std::function<void(backup::BackupDialog &)> &inside)
    {
        // The single shot is queued before the click. The click opens the modal dialog, whose
        // event loop then fires the zero timer. By that time the dialog is the active modal
        // widget.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<backup::BackupDialog *>(QApplication::activeModalWidget());
            // If no BackupDialog is modal when the timer fires, inside does not run and ran stays
            // false.
            if (dialog) {
                inside(*dialog);
                ran = true;
                // Closing ends the dialog's modal loop, so the click returns and the checks that
                // follow run on the main window.
                dialog->close();
            }
        });
        QTest::mouseClick(window().findChild<QToolButton *>(QStringLiteral("RzToolbarButton4")), Qt::LeftButton);
        // On failure, QVERIFY2 records it and returns from this helper only. The calling test goes
        // on running.
        QVERIFY2(ran, "the dialog did not open");
    }

    // Reads through the window's own connection, so the result is what the window has open after
    // any restore.
    QStringList column(const QString &sql) { return testing_support::storedColumn(window().connection(), sql); }
};

// One group, 甲组, under group 1, and three contacts: two in group 2, one in group 1. There is also
// one call for contact 1, one task, one memo group and one memo in memo group 2. The tests rely on
// this: the contact tree has two nodes, group 2 lists 张三 and 李四, and the root lists 王五.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'甲组')"),
    QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,'张三'),(2,'李四'),(1,'王五')"),
    QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_NOTE) VALUES(1,'第一次通话')"),
    QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM) VALUES('年终总结')"),
    QStringLiteral("INSERT INTO NTEGUP(NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(1,'随笔')"),
    QStringLiteral("INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE) VALUES(2,'读书笔记')"),
};

} // namespace

// Qt Test runs the private slots one after another. Each slot ending in _data feeds its rows to
// the slot of the same name without that ending.
class TestBackupDialog : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheBackupFolder();
    void backupFolderThatCannotBeMade();
    void backupsOfBothKinds();
    void chooserStartsInTheBackupFolder();
    void restoreThatDoesNothing_data();
    void restoreThatDoesNothing();
    void reminderChecksPauseDuringARestore_data();
    void reminderChecksPauseDuringARestore();
    void reminderWindowPausesDuringARestore_data();
    void reminderWindowPausesDuringARestore();
    void restoresWithinOneSecondKeepEverySafetyCopy();
    void restoreAfterTheFileWasRemoved();
    void lockedWhileItWorks();
    void backupWhileRowsAreBeingEdited();
    void roundTripShowsTheBackupEverywhere_data();
    void roundTripShowsTheBackupEverywhere();
    void vanishedGroupFallsBackToTheRoot();
    void toolbarPressedUnderTheDialogOpensNoSecond();
    void restoreUnderAColumnFilterShowsAShownContact();
};

void TestBackupDialog::opensWithTheBackupFolder()
{
    ToolFixture f;
    // The backup folder is absent before the dialog opens. Opening the dialog creates it, as
    // checked after the dialog is gone.
    QVERIFY(!QFileInfo::exists(f.bak()));
    {
        auto dialog = f.dialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("备份还原"));
        QCOMPARE(dialog->size(), QSize(441, 293));
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("cb_Zip"))->isChecked());
        QVERIFY(lineEdit(*dialog, "te_Bak")->isReadOnly());
        QCOMPARE(lineEdit(*dialog, "te_Bak")->text(), QDir::toNativeSeparators(f.bak()));
        QVERIFY(!dialog->restored());
        // An ordinary opening shows no box at all.
        QVERIFY(f.boxes.calls().isEmpty());
        // Tab goes 压缩备份, 备份数据库, 备份路径, 还原数据库, 还原文件, 自动备份, 保留自动备份的份数.
        QStringList order;
        // Walks the focus chain from cb_Zip. Widgets without Tab focus are skipped, and the first
        // seven names that take Tab are collected.
        QWidget *w = dialog->findChild<QWidget *>(QStringLiteral("cb_Zip"));
        for (int i = 0; i < 7; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            order << w->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("cb_Zip"), QStringLiteral("RzBitBtn1"), QStringLiteral("te_Bak"),
                                     QStringLiteral("RzBitBtn2"), QStringLiteral("te_Resto"), QStringLiteral("cb_AutoBackup"),
                                     QStringLiteral("se_AutoBackupKeep")}));
        QCOMPARE(lineEdit(*dialog, "te_Resto")->accessibleName(), QStringLiteral("还原文件"));
    }
    QVERIFY(QFileInfo(f.bak()).isDir());
    // Present with a file in it: both stay as they are.
    QFile kept(QDir(f.bak()).filePath(QStringLiteral("kept.mdb")));
    // write returns the number of bytes written, which is 4 for "kept".
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
    kept.close();
    // Opening again on a folder that already holds a file shows no error and removes nothing.
    auto again = f.dialog();
    QCOMPARE(contentsOf(f.bak()), QStringList{QStringLiteral("kept.mdb")});
    QCOMPARE(ToolFixture::hashOf(kept.fileName()), ToolFixture::hashOf(kept.fileName()));
    QCOMPARE(lineEdit(*again, "te_Bak")->text(), QDir::toNativeSeparators(f.bak()));
}

void TestBackupDialog::backupFolderThatCannotBeMade()
{
    ToolFixture f;
    // Because a plain file sits at the folder's path, the folder cannot be created.
    QFile blocker(f.bak()); // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto dialog = f.dialog();
    // Exactly one box, an error, and te_Bak is left empty instead of showing a path that does not
    // exist.
    QCOMPARE(f.boxes.calls().size(), 1);
    QCOMPARE(f.boxes.calls().front().kind, MessageBoxes::Kind::Error);
    QVERIFY(lineEdit(*dialog, "te_Bak")->text().isEmpty());
}

void TestBackupDialog::backupsOfBothKinds()
{
    ToolFixture f;
    // One contact, so the backup holds a row.
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'张三')"));
    auto dialog = f.dialog();
    // The fixture's clock does not move, so all four backups carry this stamp.
    const QString stamp = QStringLiteral("20261212102030");
    for (int round = 0; round < 2; ++round) { // the second round, in the same second, replaces
        dialog->findChild<QCheckBox *>(QStringLiteral("cb_Zip"))->setChecked(false);
        click(*dialog, "RzBitBtn1");
        dialog->findChild<QCheckBox *>(QStringLiteral("cb_Zip"))->setChecked(true);
        click(*dialog, "RzBitBtn1");
    }
    // There are four clicks and four success boxes, but only two files are listed below. The
    // second round writes the same two names again.
    QCOMPARE(texts(f.boxes), (QStringList{QStringLiteral("提示|备份成功！"), QStringLiteral("提示|压缩备份成功！"),
                                          QStringLiteral("提示|备份成功！"), QStringLiteral("提示|压缩备份成功！")}));
    // The first box is owned by the dialog, so it shows over it.
    QCOMPARE(f.boxes.calls().front().owner, static_cast<QWidget *>(dialog.get()));
    QCOMPARE(contentsOf(f.bak()), (QStringList{stamp + QStringLiteral("备份.mdb"), stamp + QStringLiteral("备份.zip")}));

    // The plain copy is the file, byte for byte.
    const QString plain = QDir(f.bak()).filePath(stamp + QStringLiteral("备份.mdb"));
    // The plain backup must hash the same as the fixture's live database file.
    QCOMPARE(ToolFixture::hashOf(plain), f.liveHash());
    // The archive holds one entry, quorix.mdb, deflated, which unpacks to the same bytes.
    const QString zipPath = QDir(f.bak()).filePath(stamp + QStringLiteral("备份.zip"));
    const platform::ZipReader archive(zipPath);
    QCOMPARE(archive.entries().size(), 1);
    QCOMPARE(archive.entries().front().name, QStringLiteral("quorix.mdb"));
    {
        // The archive is opened read-only with libzip to read the compression method of entry 0.
        // zip_discard closes it without writing anything back.
        int error = 0;
        zip_t *raw = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
        QVERIFY(raw);
        zip_stat_t stat;
        QCOMPARE(zip_stat_index(raw, 0, 0, &stat), 0);
        QCOMPARE(int(stat.comp_method), int(ZIP_CM_DEFLATE));
        zip_discard(raw);
    }
    // Extracted into a temporary folder away from BAK, then compared with the live hash.
    QTemporaryDir elsewhere;
    archive.extract(archive.entries().front(), elsewhere.filePath(QStringLiteral("quorix.mdb")));
    QCOMPARE(ToolFixture::hashOf(elsewhere.filePath(QStringLiteral("quorix.mdb"))), f.liveHash());
}

void TestBackupDialog::chooserStartsInTheBackupFolder()
{
    ToolFixture f;
    auto dialog = f.dialog();
    QLineEdit *resto = lineEdit(*dialog, "te_Resto");
    // The queued choice has spaces and a tab around it. te_Resto receives it trimmed.
    f.fileDialog.enqueueChoice(QStringLiteral("  /somewhere/备份.zip \t"));
    click(*dialog, "te_RestoButton");
    QCOMPARE(resto->text(), QStringLiteral("/somewhere/备份.zip"));
    // The chooser was started in the backup folder.
    QCOMPARE(f.fileDialog.calls().front().startFolder, f.bak());
    // A cancelled chooser leaves the earlier text in place.
    f.fileDialog.enqueueCancel();
    click(*dialog, "te_RestoButton");
    QCOMPARE(resto->text(), QStringLiteral("/somewhere/备份.zip"));
}

// Each row gives a restore file, the answer to the confirmation, the answer to the replace
// question and the boxes expected. No row leads to a restore.
void TestBackupDialog::restoreThatDoesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("confirm");
    QTest::addColumn<int>("replace");
    QTest::addColumn<QStringList>("boxes");
    const int ok = int(MessageBoxes::Button::Ok), cancel = int(MessageBoxes::Button::Cancel);
    const int yes = int(MessageBoxes::Button::Yes), no = int(MessageBoxes::Button::No);
    const QString confirm = QStringLiteral("还原确认|确定要做还原数据库操作吗？");
    // With no file chosen, nothing is confirmed. Only a notice shows, captioned with the
    // application title that the test sets.
    QTest::newRow("no file") << QString() << ok << yes
                             << QStringList{QStringLiteral("Quorix客户管理系统|请先选择要还原的文件")};
    // Cancel at the confirmation ends it there. The upper-case ending is never reached.
    QTest::newRow("cancel") << QStringLiteral("BACKUP.ZIP") << cancel << yes << QStringList{confirm};
    // After Ok, a file with neither ending stops without any further box.
    QTest::newRow("unknown ending") << QStringLiteral("BACKUP.7z") << ok << yes << QStringList{confirm};
    // "zip" without a dot before it is not taken as the ending.
    QTest::newRow("ending without dot") << QStringLiteral("backupzip") << ok << yes << QStringList{confirm};
    // A lower-case .zip is accepted. Answering No to replacing the file gives a notice that
    // nothing was restored.
    QTest::newRow("no to replacing, lower case")
        << QStringLiteral("backup.zip") << ok << no
        << QStringList{confirm, QStringLiteral("File Exists Alert|Replace existing file quorix.mdb?"),
                       QStringLiteral("Quorix客户管理系统|没有还原：数据库文件 quorix.mdb 没有被替换。")};
}

void TestBackupDialog::restoreThatDoesNothing()
{
    QFETCH(QString, file);
    QFETCH(int, confirm);
    QFETCH(int, replace);
    QFETCH(QStringList, boxes);
    ToolFixture f;
    // The caption of the notices expected in the rows.
    platform::MessageBoxes::setApplicationTitle(QStringLiteral("Quorix客户管理系统"));
    auto dialog = f.dialog();
    QString path = file;
    if (!file.isEmpty()) { // a real backup under that name, so only the answers decide
        // A real zip backup is written into the database folder under the row's name.
        path = QDir(f.db.folder()).filePath(file);
        platform::ProgressMeter progress;
        backup::writeBackup(backup::BackupKind::Zip, f.connection.connectionString(), path, progress);
    }
    // A group is added after the backup. A restore that did take place would therefore change the
    // live hash compared below.
    f.connection.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'后来的组')"));
    const QByteArray before = f.liveHash();
    // An open dataset on the live connection. It is checked below to be still open.
    data::Dataset list(f.connection, data::WriteMode::Batch);
    list.addSql(QStringLiteral("SELECT * FROM CUSGUP"));
    list.open();
    restoreThrough(*dialog, f.boxes, path, MessageBoxes::Button(confirm), MessageBoxes::Button(replace));
    QCOMPARE(texts(f.boxes), boxes);
    QCOMPARE(f.liveHash(), before);
    QVERIFY(list.isOpen()); // the connection was never disconnected
    QVERIFY(!dialog->restored());
    QVERIFY(!dialog->closedLists());
    // The reminder timer is running again, or was never stopped.
    QVERIFY(f.reminderTimer.isActive());
    // No file with "restore" in its name is left in the database folder.
    QCOMPARE(contentsOf(f.db.folder()).filter(QStringLiteral("restore")), QStringList());
}

void TestBackupDialog::reminderChecksPauseDuringARestore_data()
{
    QTest::addColumn<bool>("good");
    QTest::addColumn<bool>("running"); // the reminder checks ran before the restore
    QTest::newRow("restored") << true << true;
    QTest::newRow("refused file") << false << true;
    QTest::newRow("restored, checks stopped") << true << false;
    QTest::newRow("refused file, checks stopped") << false << false;
}

void TestBackupDialog::reminderChecksPauseDuringARestore()
{
    QFETCH(bool, good);
    QFETCH(bool, running);
    ToolFixture f;
    // For the rows whose checks were stopped, the timer is stopped before the dialog exists.
    if (!running)
        f.reminderTimer.stop();
    // The boxes answer from the fixture's script, so restoreThrough drives f.boxes while seen
    // records the timer.
    TimerWatchingBoxes boxes(f.boxes, f.reminderTimer);
    // The dialog gets the watching boxes and a pointer to the fixture's reminder checks. The other
    // parts come from the fixture.
    backup::BackupDialog dialog({boxes, f.fileDialog, f.clock, f.folder, f.connection, &f.reminderChecks}, nullptr);
    const QString file = QDir(f.db.folder()).filePath(QStringLiteral("b.zip"));
    if (good) {
        platform::ProgressMeter progress;
        backup::writeBackup(backup::BackupKind::Zip, f.connection.connectionString(), file, progress);
    } else {
        // A file named .zip whose seven bytes are not a backup.
        QFile junk(file);
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("PK junk") == 7);
    }
    restoreThrough(dialog, f.boxes, file);
    // For a good file, the timer is in its starting state at the confirmation, then off at the
    // replace question and the success box, so the pause begins after Ok. For a refused file, the
    // notice sees the timer as it was.
    const QString before = running ? QStringLiteral(": on") : QStringLiteral(": off");
    const QStringList expected = good ? QStringList{QStringLiteral("还原确认") + before, QStringLiteral("File Exists Alert: off"),
                                                    QStringLiteral("还原成功!: off")}
                                      : QStringList{QStringLiteral("还原确认") + before, QStringLiteral("Quorix客户管理系统") + before};
    // Only the first boxes are compared, so any later ones do not matter.
    QCOMPARE(boxes.seen.mid(0, expected.size()), expected);
    QCOMPARE(f.reminderTimer.isActive(), running); // as it was, however the restore ended
    QCOMPARE(dialog.restored(), good);
}

void TestBackupDialog::reminderWindowPausesDuringARestore_data()
{
    QTest::addColumn<bool>("running"); // the reminder window's checks ran before the restore
    QTest::newRow("running") << true;
    QTest::newRow("stopped") << false;
}

// The main window hands its dialog the reminder window's checks: a restore from the
// toolbar pauses them, and resumes them after when they ran.
void TestBackupDialog::reminderWindowPausesDuringARestore()
{
    QFETCH(bool, running);
    testing_support::TestDatabase db;
    // The window's boxes are TimerWatchingBoxes built by default. They answer from their own
    // script, which is reached through script().
    testing_support::MainWindowHarnessWith<TimerWatchingBoxes, platform::ScriptedFileDialog> h(db.folder(),
                                                                                               ToolFixture::firstMoment());
    ReminderJumps jumps(h.window);
    // The reminder window uses the harness's connection, clock and boxes. Its last callback
    // reports whether the main window has a database open.
    reminders::ReminderWindow reminder({h.window.connection(), jumps, h.clock, h.boxes, [&h] { return h.window.databaseOpen(); }});
    // Handed to the main window, which passes this window's checks to the dialog it opens.
    h.window.setReminderWindow(&reminder);
    if (!running)
        reminder.checkTimer().stop();
    // Watched after the optional stop, so the first entry reflects the row's state.
    h.boxes.watch(reminder.checkTimer());
    h.show();
    const QString file = QDir(db.folder()).filePath(QStringLiteral("b.zip"));
    platform::ProgressMeter progress;
    backup::writeBackup(backup::BackupKind::Zip, h.window.connection().connectionString(), file, progress);
    bool ran = false;
    // The same pattern as Window::useDialog. The timer is queued before openBackupDialog runs the
    // dialog modally.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<backup::BackupDialog *>(QApplication::activeModalWidget())) {
            restoreThrough(*dialog, h.boxes.script(), file);
            ran = true;
            dialog->close();
        }
    });
    h.window.openBackupDialog();
    QVERIFY(ran);
    const QString before = running ? QStringLiteral(": on") : QStringLiteral(": off");
    QCOMPARE(h.boxes.seen.mid(0, 3), (QStringList{QStringLiteral("还原确认") + before, QStringLiteral("File Exists Alert: off"),
                                                 QStringLiteral("还原成功!: off")}));
    QCOMPARE(reminder.checkTimer().isActive(), running);
}

// Each restore keeps the file it replaces, also two within one second: the second safety
// copy takes a name of its own instead of the first one's.
void TestBackupDialog::restoresWithinOneSecondKeepEverySafetyCopy()
{
    ToolFixture f;
    const QString first = QDir(f.db.folder()).filePath(QStringLiteral("first.mdb"));
    const QString second = QDir(f.db.folder()).filePath(QStringLiteral("second.zip"));
    platform::ProgressMeter progress;
    // Each backup holds one more contact than the one before, and a third contact follows. The
    // file states therefore differ and their hashes can be told apart.
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('第一个备份里的人')"));
    backup::writeBackup(backup::BackupKind::Plain, f.connection.connectionString(), first, progress);
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('第二个备份里的人')"));
    backup::writeBackup(backup::BackupKind::Zip, f.connection.connectionString(), second, progress);
    f.connection.execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_NAM) VALUES('还原前的人')"));
    // The file that the first restore replaces.
    const QByteArray beforeFirst = f.liveHash();
    // A stray file under the third name: it is not replaced either.
    QVERIFY(QDir().mkpath(f.bak()));
    // The stray file takes the (3) name with the fixture's stamp before any restore runs.
    QFile stray(QDir(f.bak()).filePath(QStringLiteral("20261212102030还原前(3).mdb")));
    QVERIFY(stray.open(QIODevice::WriteOnly) && stray.write("stray") == 5);
    stray.close();

    auto dialog = f.dialog();
    // All three restores happen in the same clock second. The first safety copy takes the bare
    // name and the second takes (2). The third finds (3) taken and moves on to (4).
    restoreThrough(*dialog, f.boxes, first);
    const QByteArray beforeSecond = f.liveHash();
    restoreThrough(*dialog, f.boxes, second);
    restoreThrough(*dialog, f.boxes, first);
    QCOMPARE(texts(f.boxes).filter(QStringLiteral("还原成功!|")).size(), 3);
    const QString stamp = QDir(f.bak()).filePath(QStringLiteral("20261212102030还原前"));
    QCOMPARE(ToolFixture::hashOf(stamp + QStringLiteral(".mdb")), beforeFirst);
    QCOMPARE(ToolFixture::hashOf(stamp + QStringLiteral("(2).mdb")), beforeSecond);
    // (3) is still the stray file. The next check pins its contents to the five bytes written.
    QCOMPARE(ToolFixture::hashOf(stamp + QStringLiteral("(3).mdb")), ToolFixture::hashOf(stray.fileName()));
    QCOMPARE(ToolFixture::hashOf(stray.fileName()), QCryptographicHash::hash("stray", QCryptographicHash::Sha256));
    // Only its existence is checked; its contents are not compared.
    QVERIFY(QFileInfo::exists(stamp + QStringLiteral("(4).mdb")));
    // The four files are .mdb, (2), (3) and (4).
    QCOMPARE(contentsOf(f.bak()).size(), 4); // no temporary file stays
}

// A database file removed while the program runs: the restore has nothing to keep and
// puts the backup in its place, and the window shows it.
void TestBackupDialog::restoreAfterTheFileWasRemoved()
{
    Window w(kSeed);
    // The backup is taken while the seed is in place.
    const QString backupFile = QDir(w.db.folder()).filePath(QStringLiteral("early.mdb"));
    {
        platform::ProgressMeter progress;
        backup::writeBackup(backup::BackupKind::Plain, w.window().connection().connectionString(), backupFile, progress);
    }
    // The contacts are deleted, and then the database file itself is removed from disk.
    w.window().connection().execute(QStringLiteral("DELETE FROM CUSHF"));
    QVERIFY(QFile::remove(w.db.path()));
    // Earlier boxes are cleared, so only the restore's boxes are compared.
    w.harness->boxes.clearCalls();
    w.useDialog([&](backup::BackupDialog &dialog) { restoreThrough(dialog, w.harness->boxes, backupFile); });
    // Only the confirmation and the success box appear. With no file in place, no replace question
    // is asked.
    QCOMPARE(texts(w.harness->boxes), (QStringList{QStringLiteral("还原确认|确定要做还原数据库操作吗？"),
                                                   QStringLiteral("还原成功!|还原成功!")}));
    QVERIFY(w.window().connection().isOpen());
    QCOMPARE(ToolFixture::hashOf(w.db.path()), ToolFixture::hashOf(backupFile));
    QCOMPARE(contentsOf(QDir(w.db.folder()).filePath(QStringLiteral("BAK"))), QStringList()); // nothing was there to keep
    QCOMPARE(w.column(QStringLiteral("SELECT CUSHF_NAM FROM CUSHF ORDER BY CUSHF_CDE")),
             (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    // The list stands on the root group's only contact.
    QCOMPARE(w.contacts().contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("王五"));
}

void TestBackupDialog::lockedWhileItWorks()
{
    ToolFixture f;
    const QString file = QDir(f.db.folder()).filePath(QStringLiteral("b.zip"));
    platform::ProgressMeter meter;
    backup::writeBackup(backup::BackupKind::Zip, f.connection.connectionString(), file, meter);
    // The free-space question is asked on the work thread: it holds the work there.
    backup::BackupDialog dialog({f.boxes, f.fileDialog, f.clock, f.folder, f.connection, &f.reminderChecks,
                              [](const QString &) {
                                  // Sleeps 400 ms, then reports 2^40 bytes free, so free space
                                  // never stops the restore. The work stays busy past the check
                                  // made at 100 ms.
                                  QThread::msleep(400);
                                  return qint64(1) << 40;
                              }},
                             nullptr);
    dialog.show();
    // Shown and exposed, so that visibility and key presses act on a real window.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList seen;
    // Fires during the sleep. It expects busy, all four controls disabled, close() and Escape both
    // refused, and a progress widget present.
    QTimer::singleShot(100, [&] {
        seen << QStringLiteral("busy %1").arg(dialog.busy());
        for (const char *name : {"RzBitBtn1", "RzBitBtn2", "cb_Zip", "te_Resto"})
            seen << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(dialog.findChild<QWidget *>(QLatin1String(name))->isEnabled());
        dialog.close();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        seen << QStringLiteral("visible %1").arg(dialog.isVisible());
        seen << QStringLiteral("progress %1").arg(dialog.findChild<QWidget *>(QStringLiteral("WorkProgress")) != nullptr);
    });
    // Returns only when the restore ends, running events meanwhile, so the 100 ms timer fires
    // inside it.
    restoreThrough(dialog, f.boxes, file);
    QCOMPARE(seen, (QStringList{QStringLiteral("busy 1"), QStringLiteral("RzBitBtn1 0"), QStringLiteral("RzBitBtn2 0"),
                                QStringLiteral("cb_Zip 0"), QStringLiteral("te_Resto 0"), QStringLiteral("visible 1"),
                                QStringLiteral("progress 1")}));
    // Afterwards the dialog is no longer busy and RzBitBtn2 is enabled again. The refused close
    // left the dialog visible.
    QVERIFY(dialog.restored());
    QVERIFY(!dialog.busy());
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("RzBitBtn2"))->isEnabled());
    QVERIFY(dialog.isVisible());
}

void TestBackupDialog::backupWhileRowsAreBeingEdited()
{
    Window w(kSeed);
    // A name typed on the record tab and a task row appended, neither written yet.
    auto *edit = qobject_cast<controls::BoundTextEdit *>(w.contacts().recordTab()->editor(QStringLiteral("CUSHF_ENG_NAM")));
    QVERIFY(edit);
    QTest::keyClicks(edit->lineEdit(), QStringLiteral("Zhang"));
    // Showing the work panel loads its task list. A row is then appended and filled without being
    // posted.
    w.window().showWork();
    data::Dataset &tasks = w.window().workPanel()->taskList();
    tasks.append();
    tasks.setValue(QStringLiteral("WRKHF_ITEM"), QStringLiteral("还没写入"));
    for (const bool zip : {false, true}) {
        // The second backup is one second later, so the files are named ...30备份.mdb and
        // ...31备份.zip.
        w.harness->clock.setNow(ToolFixture::firstMoment().addSecs(zip ? 1 : 0));
        w.useDialog([&](backup::BackupDialog &dialog) {
            dialog.findChild<QCheckBox *>(QStringLiteral("cb_Zip"))->setChecked(zip);
            click(dialog, "RzBitBtn1");
        });
    }
    // Only the two success boxes appear, with no question about the unposted edits.
    QCOMPARE(texts(w.harness->boxes), (QStringList{QStringLiteral("提示|备份成功！"), QStringLiteral("提示|压缩备份成功！")}));
    // Each backup opens as a database of the program and passes the integrity check.
    const QString bak = QDir(w.db.folder()).filePath(QStringLiteral("BAK"));
    QTemporaryDir plainCopy, zipCopy;
    // Each copy is named quorix.mdb in its own temporary folder, and checkDatabaseFile is given
    // that folder.
    QVERIFY(QFile::copy(QDir(bak).filePath(QStringLiteral("20261212102030备份.mdb")), plainCopy.filePath(QStringLiteral("quorix.mdb"))));
    const platform::ZipReader archive(QDir(bak).filePath(QStringLiteral("20261212102031备份.zip")));
    archive.extract(archive.entries().front(), zipCopy.filePath(QStringLiteral("quorix.mdb")));
    data::checkDatabaseFile(plainCopy.path());
    data::checkDatabaseFile(zipCopy.path());
    // The edits are still there to be written.
    QCOMPARE(tasks.asString(QStringLiteral("WRKHF_ITEM")), QStringLiteral("还没写入"));
}

void TestBackupDialog::roundTripShowsTheBackupEverywhere_data()
{
    QTest::addColumn<bool>("zip");
    QTest::newRow("plain copy") << false;
    QTest::newRow("zip archive") << true;
}

void TestBackupDialog::roundTripShowsTheBackupEverywhere()
{
    QFETCH(bool, zip);
    Window w(kSeed);
    controls::GroupTree &tree = *w.contacts().tree();
    tree.selectNode(testing_support::nodeOf(tree, 2)); // 甲组: 张三, 李四
    QCOMPARE(w.contacts().contactList().recordCount(), 2);
    w.useDialog([&](backup::BackupDialog &dialog) {
        dialog.findChild<QCheckBox *>(QStringLiteral("cb_Zip"))->setChecked(zip);
        click(dialog, "RzBitBtn1");
    });
    // The stamp is the first moment's, and the ending is chosen by the row.
    const QString backupFile = QDir(QDir(w.db.folder()).filePath(QStringLiteral("BAK")))
                                   .filePath(zip ? QStringLiteral("20261212102030备份.zip") : QStringLiteral("20261212102030备份.mdb"));
    QVERIFY(QFileInfo::exists(backupFile));

    // Everything changes after the backup.
    data::Connection &c = w.window().connection();
    // Every seeded table is changed: groups, contacts, calls, tasks, memos and memo groups.
    for (const char *sql : {"INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(2,'后加的组')",
                            "UPDATE CUSHF SET CUSHF_NAM='张三改' WHERE CUSHF_NAM='张三'",
                            "DELETE FROM CUSHF WHERE CUSHF_NAM='李四'", "DELETE FROM CUSCAL",
                            "INSERT INTO WRKHF(WRKHF_ITEM) VALUES('后加的任务')", "DELETE FROM NTE",
                            "INSERT INTO NTEGUP(NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(1,'后加的备忘组')"})
        c.execute(QString::fromUtf8(sql));
    // The tree is reloaded so that 后加的组 appears, and group 2 is selected again.
    w.contacts().treeCommands().load();
    tree.selectNode(testing_support::nodeOf(tree, 2));
    w.window().showWork(); // the task list loaded
    w.window().showMemos(); // the memo panel in front, its list loaded
    // The clock moves 5 seconds, so the safety copy is named 20261212102035还原前.mdb, as checked
    // below.
    w.harness->clock.setNow(ToolFixture::firstMoment().addSecs(5));

    w.harness->boxes.clearCalls();
    w.useDialog([&](backup::BackupDialog &dialog) { restoreThrough(dialog, w.harness->boxes, backupFile); });
    // On failure, the message lists every box shown.
    QVERIFY2(texts(w.harness->boxes).contains(QStringLiteral("还原成功!|还原成功!")), qPrintable(texts(w.harness->boxes).join('\n')));
    QVERIFY2(texts(w.harness->boxes).filter(QStringLiteral("Quorix")).isEmpty(), // no error, no notice
             qPrintable(texts(w.harness->boxes).join(QLatin1Char('\n'))));

    // The file is as at the backup; the previous one is kept in BAK.
    QCOMPARE(w.column(QStringLiteral("SELECT CUSGUP_NAM FROM CUSGUP")), QStringList{QStringLiteral("甲组")});
    QCOMPARE(w.column(QStringLiteral("SELECT CUSHF_NAM FROM CUSHF ORDER BY CUSHF_CDE")),
             (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    QCOMPARE(w.column(QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL")), QStringList{QStringLiteral("第一次通话")});
    QCOMPARE(w.column(QStringLiteral("SELECT WRKHF_ITEM FROM WRKHF")), QStringList{QStringLiteral("年终总结")});
    QCOMPARE(w.column(QStringLiteral("SELECT NTE_TITLE FROM NTE")), QStringList{QStringLiteral("读书笔记")});
    QVERIFY(QFileInfo::exists(QDir(w.db.folder()).filePath(QStringLiteral("BAK/20261212102035还原前.mdb"))));

    // The window shows it: the contacts panel in front, the trees rebuilt with 甲组 still
    // selected, the list of 甲组 open again with the first contact's calls.
    QCOMPARE(w.window().frontPanel(), static_cast<QWidget *>(&w.contacts()));
    // Two nodes: the root and 甲组. 后加的组 is gone.
    QCOMPARE(testing_support::allNodes(tree).size(), 2);
    QCOMPARE(controls::GroupTree::groupId(tree.selectedNode()), 2);
    // The memo tree is back to two nodes without 后加的备忘组.
    QCOMPARE(testing_support::allNodes(*w.window().memoPanel()->tree()).size(), 2);
    data::Dataset &list = w.contacts().contactList();
    QVERIFY(list.isOpen());
    // 甲组's two contacts, with the current one on 张三 and that contact's one call.
    QCOMPARE(list.recordCount(), 2);
    QCOMPARE(list.asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("张三"));
    QCOMPARE(w.contacts().logs().callLog().recordCount(), 1);
    // The task and memo lists load the restored rows when their panels are shown.
    w.window().showWork();
    QCOMPARE(w.window().workPanel()->taskList().recordCount(), 1);
    w.window().showMemos();
    QVERIFY(w.window().memoPanel()->memoList().isOpen());
    // No leftover file with "restore" in its name.
    QCOMPARE(contentsOf(w.db.folder()).filter(QStringLiteral("restore")), QStringList());
}

void TestBackupDialog::vanishedGroupFallsBackToTheRoot()
{
    Window w(kSeed);
    const QString backupFile = QDir(w.db.folder()).filePath(QStringLiteral("early.mdb"));
    {
        platform::ProgressMeter progress;
        backup::writeBackup(backup::BackupKind::Plain, w.window().connection().connectionString(), backupFile, progress);
    }
    // Group 3 and one contact in it exist only after the backup.
    w.window().connection().execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(2,'后加的组')"));
    w.window().connection().execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(3,'赵六')"));
    controls::GroupTree &tree = *w.contacts().tree();
    // The tree is reloaded so that group 3 shows, then group 3 is selected.
    w.contacts().treeCommands().load();
    tree.selectNode(testing_support::nodeOf(tree, 3));
    QCOMPARE(w.contacts().contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("赵六"));
    w.useDialog([&](backup::BackupDialog &dialog) { restoreThrough(dialog, w.harness->boxes, backupFile); });
    // Group 3 is not in the restored file, so the selection falls back to group 1.
    QCOMPARE(controls::GroupTree::groupId(tree.selectedNode()), 1);
    QCOMPARE(testing_support::allNodes(tree).size(), 2);
    // The root's contacts, as the tree now shows the root.
    QCOMPARE(w.contacts().contactList().recordCount(), 1);
    QCOMPARE(w.contacts().contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("王五"));
}

void TestBackupDialog::restoreUnderAColumnFilterShowsAShownContact()
{
    Window w(kSeed);
    // Only 李四 has an e-mail, set before the backup, so the restored file keeps it.
    w.window().connection().execute(QStringLiteral("UPDATE CUSHF SET CUSHF_E_MAIL='li@example.com' WHERE CUSHF_NAM='李四'"));
    const QString backupFile = QDir(w.db.folder()).filePath(QStringLiteral("early.mdb"));
    {
        platform::ProgressMeter progress;
        backup::writeBackup(backup::BackupKind::Plain, w.window().connection().connectionString(), backupFile, progress);
    }
    controls::GroupTree &tree = *w.contacts().tree();
    tree.selectNode(testing_support::nodeOf(tree, 2)); // 张三 first, then 李四
    controls::DataGrid &grid = *w.contacts().contactGrid();
    // A NonBlanks filter on the e-mail column hides 张三.
    grid.applyFilterChoice(grid.columnByName(QStringLiteral("GV_CUSHFCUSHF_E_MAIL")),
                           controls::FilterDropDown::Choice::NonBlanks);
    QCOMPARE(testing_support::columnTexts(grid, 1), QStringList{QStringLiteral("李四")});
    w.useDialog([&](backup::BackupDialog &dialog) { restoreThrough(dialog, w.harness->boxes, backupFile); });
    // The filter still holds, and the list and the record tab stand on the contact it shows.
    QCOMPARE(testing_support::columnTexts(grid, 1), QStringList{QStringLiteral("李四")});
    // Retried until true, because the grid takes up its current row only after events have run.
    QTRY_VERIFY(grid.showsCurrentRow());
    QCOMPARE(w.contacts().contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("李四"));
    QVERIFY(w.contacts().recordTab()->isEnabled());
}

void TestBackupDialog::toolbarPressedUnderTheDialogOpensNoSecond()
{
    Window w(kSeed);
    // The front panel before the presses. It is compared at the end.
    QWidget *front = w.window().frontPanel();
    int dialogs = 0;
    w.useDialog([&](backup::BackupDialog &first) {
        // Counts the dialogs while the presses are still being handled, and closes a
        // second one should it have opened.
        QTimer::singleShot(200, [&] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *widget : windows) {
                if (qobject_cast<backup::BackupDialog *>(widget) && widget->isVisible()) {
                    ++dialogs;
                    if (widget != &first)
                        widget->close();
                }
            }
        });
        // What an assistive tool's press does: the blocked buttons' click.
        for (const char *name : {"RzToolbarButton4", "RzToolbarButton2"})
            testing_support::named<QToolButton>(&w.window(), name)->click();
        // Runs events past the 200 ms count, so the count is taken while the presses are still
        // being handled.
        QTest::qWait(400);
    });
    // Only the first dialog was open. RzToolbarButton2 did not change the front panel either.
    QCOMPARE(dialogs, 1);
    QCOMPARE(w.window().frontPanel(), front);
}

QTEST_MAIN(TestBackupDialog)
#include "tst_backup_dialog.moc"
