// A database file that is damaged or missing at the start: the notice screen names the
// newest backups and keeps the restore open, the dialog restores without backing up,
// and the window then works on the restored file as after any start.
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"
#include "ReminderJumps.h"
#include "ToolFixture.h"

#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "contacts/ContactsPanel.h"
#include "controls/GroupTree.h"
#include "controls/UnboundGrid.h"
#include "data/Dataset.h"
#include "memos/MemoPanel.h"
#include "platform/ByteSource.h"
#include "reminders/ReminderWindow.h"
#include "work/WorkPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using testing_support::contentsOf;
using testing_support::restoreThrough;
using testing_support::ToolFixture;

namespace {

// The later checks rely on these rows. Group 2 gets two contacts and group 1 gets one, with one
// work item, a memo group and one memo titled 复诊 carrying a reminder time.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'甲组')"),
    QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,'张三'),(2,'李四'),(1,'王五')"),
    QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM) VALUES('年终总结')"),
    QStringLiteral("INSERT INTO NTEGUP(NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(1,'随笔')"),
    QStringLiteral("INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE,NTE_NOT,NTE_NOT_DTE) VALUES(2,'复诊',1,'2026-12-12 10:20:40')"),
};

// Collects the texts of the enabled buttons among RzToolbarButton1 to RzToolbarButton4, in button
// order. Each of the four is dereferenced without a check, so all four must exist on the window.
QStringList enabledToolbarButtons(MainWindow &window)
{
    QStringList enabled;
    for (int i = 1; i <= 4; ++i)
        if (auto *button = window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg(i)); button->isEnabled())
            enabled << button->text();
    return enabled;
}

} // namespace

class TestRestoreWithoutDatabase : public QObject {
    Q_OBJECT

private slots:
    // Three ways the database file can be unusable at start; each goes through the same notice,
    // restore and reopen steps below.
    void restoreFromTheNoticeScreen_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("damaged file") << QStringLiteral("damaged");
        QTest::newRow("truncated file") << QStringLiteral("truncated");
        QTest::newRow("missing file") << QStringLiteral("missing");
    }

    // A single run covers the whole path: seed backups, break the file, show the window, restore
    // from the notice, then use the window on the restored file.
    void restoreFromTheNoticeScreen()
    {
        QFETCH(QString, state);
        testing_support::TestDatabase db;
        // The backup folder may not exist yet, so it is created before any backup is written into
        // it.
        const QDir bak(backup::backupFolderIn(db.folder()));
        QVERIFY(bak.mkpath(QStringLiteral(".")));
        {
            // The block ends the connection's lifetime before the file is damaged or removed
            // below.
            data::Connection connection;
            connection.open(db.connectionString());
            platform::ProgressMeter progress;
            // An old backup of the empty file, then three of the seeded one.
            backup::writeBackup(backup::BackupKind::Plain, db.connectionString(), bak.filePath(QStringLiteral("20261101080000备份.mdb")), progress);
            // Seeding happens after the oldest backup, so that backup holds none of these rows
            // while the three newer ones all do.
            for (const QString &statement : kSeed)
                connection.execute(statement);
            // The restore later uses the automatic zip backup, so the restored data is this seeded
            // state.
            backup::writeBackup(backup::BackupKind::Zip, db.connectionString(), bak.filePath(QStringLiteral("20261205080000备份.zip")), progress);
            backup::writeBackup(backup::BackupKind::Zip, db.connectionString(), bak.filePath(QStringLiteral("20261210080000自动备份.zip")), progress);
            backup::writeBackup(backup::BackupKind::Plain, db.connectionString(), bak.filePath(QStringLiteral("20261211080000备份.mdb")), progress);
        }
        // Neither a safety copy nor a file of another name counts as a backup.
        QVERIFY(QFile::copy(db.path(), bak.filePath(QStringLiteral("20261211090000还原前.mdb"))));
        QVERIFY(QFile::copy(db.path(), bak.filePath(QStringLiteral("mine.mdb"))));
        // The truncated case cuts the file to 5000 bytes, the damaged case overwrites its first
        // 4096 bytes with 'x', and the missing case deletes it.
        if (state == QStringLiteral("missing")) {
            QVERIFY(QFile::remove(db.path()));
        } else {
            QFile file(db.path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (state == QStringLiteral("truncated"))
                QVERIFY(file.resize(5000));
            else
                QVERIFY(file.seek(0) && file.write(QByteArray(4096, 'x')) == 4096);
        }
        // Hash of the broken file, taken now so the safety copy made by the restore can be shown
        // to be this exact file.
        const QByteArray broken = ToolFixture::hashOf(db.path());

        testing_support::MainWindowHarness h(db.folder(), ToolFixture::firstMoment());
        MainWindow &window = h.window;
        ReminderJumps jumps(window);
        // The reminder window is asked whether the database is open through this lambda, so it
        // follows the window's state after the restore.
        reminders::ReminderWindow reminders({window.connection(), jumps, h.clock, h.boxes, [&window] { return window.databaseOpen(); }});
        window.setReminderWindow(&reminders);
        h.show();
        QVERIFY(!window.databaseOpen());
        // Showing the window reports the failure in exactly one message box; its first line
        // reappears in the notice.
        QCOMPARE(h.boxes.calls().size(), 1); // the reason the file did not open

        // The notice: what is wrong, the three newest backups, and the way to restore one.
        auto *notice = window.findChild<QLabel *>(QStringLiteral("NoDatabaseNotice"));
        QVERIFY(notice && notice->isVisible());
        const QString text = notice->text();
        QVERIFY2(text.contains(h.boxes.calls().at(0).text.section(QLatin1Char('\n'), 0, 0)), qPrintable(text));
        for (const char *name : {"20261211080000备份.mdb", "20261210080000自动备份.zip", "20261205080000备份.zip"})
            QVERIFY2(text.contains(QString::fromUtf8(name)), qPrintable(text));
        // The newest backup is named before the oldest of the three listed.
        QVERIFY(text.indexOf(QStringLiteral("20261211080000")) < text.indexOf(QStringLiteral("20261205080000")));
        // The oldest backup, the safety copy, the other-named file and the text 重新启动 must all be
        // absent.
        for (const char *name : {"20261101080000", "还原前", "mine.mdb", "重新启动"})
            QVERIFY2(!text.contains(QString::fromUtf8(name)), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(bak.path())) && text.contains(QStringLiteral("“备份还原”")), qPrintable(text));
        // With no database, restoring is the only toolbar action left enabled.
        QCOMPARE(enabledToolbarButtons(window), QStringList{QStringLiteral("备份还原")});

        // The dialog: nothing to back up, the restore works.
        bool ran = false;
        QStringList enabled;
        // The toolbar click below does not return until the modal dialog closes, so this
        // zero-delay timer runs inside the dialog's own event loop and drives it from there.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<backup::BackupDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Records which controls are enabled before the restore. With no usable file, only
            // RzBitBtn2 and te_Resto are expected.
            for (const char *name : {"cb_Zip", "RzBitBtn1", "RzBitBtn2", "te_Resto"})
                if (dialog->findChild<QWidget *>(QLatin1String(name))->isEnabled())
                    enabled << QLatin1String(name);
            // Clearing the earlier start-up box means the count at the end covers only the boxes
            // the restore shows.
            h.boxes.clearCalls();
            restoreThrough(*dialog, h.boxes, bak.filePath(QStringLiteral("20261210080000自动备份.zip")));
            // A good file in place: there is something to back up again.
            enabled << QStringLiteral("then");
            for (const char *name : {"cb_Zip", "RzBitBtn1"})
                if (dialog->findChild<QWidget *>(QLatin1String(name))->isEnabled())
                    enabled << QLatin1String(name);
            ran = true;
            dialog->close();
        });
        QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton4")), Qt::LeftButton);
        QVERIFY(ran);
        // After the restore, cb_Zip and RzBitBtn1 become enabled as well.
        QCOMPARE(enabled, (QStringList{QStringLiteral("RzBitBtn2"), QStringLiteral("te_Resto"), QStringLiteral("then"),
                                       QStringLiteral("cb_Zip"), QStringLiteral("RzBitBtn1")}));
        // The restore shows three boxes, the last being the success message.
        QCOMPARE(h.boxes.calls().size(), 3);
        QCOMPARE(h.boxes.calls().at(2).text, QStringLiteral("还原成功!"));

        // The broken file is kept as the safety copy; a missing one leaves nothing to keep.
        const QString safety = bak.filePath(QStringLiteral("20261212102030还原前.mdb"));
        // The safety copy exists exactly when there was a file to copy.
        QCOMPARE(QFileInfo::exists(safety), state != QStringLiteral("missing"));
        if (state != QStringLiteral("missing"))
            QCOMPARE(ToolFixture::hashOf(safety), broken);

        // The window as after a start on the restored file.
        QVERIFY(window.databaseOpen());
        QCOMPARE(window.windowTitle(), MainWindow::kTitle);
        // The notice widget is gone after the restore, not merely hidden.
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("NoDatabaseNotice")));
        QCOMPARE(enabledToolbarButtons(window).size(), 4);
        contacts::ContactsPanel *contacts = window.contactsPanel();
        QVERIFY(contacts);
        QCOMPARE(window.frontPanel(), static_cast<QWidget *>(contacts));
        // Two group nodes, with group 1 selected first, so the list opens on its single contact
        // 王五.
        QCOMPARE(testing_support::allNodes(*contacts->tree()).size(), 2);
        QCOMPARE(controls::GroupTree::groupId(contacts->tree()->selectedNode()), 1);
        QVERIFY(contacts->contactList().isOpen());
        QCOMPARE(contacts->contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("王五"));
        // Switching to group 2 shows its two seeded contacts.
        contacts->tree()->selectNode(testing_support::nodeOf(*contacts->tree(), 2));
        QCOMPARE(contacts->contactList().recordCount(), 2);
        QCOMPARE(testing_support::allNodes(*window.memoPanel()->tree()).size(), 2);
        // Toolbar button 2 brings the work panel forward with its one seeded task.
        QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton2")), Qt::LeftButton);
        QCOMPARE(window.frontPanel(), static_cast<QWidget *>(window.workPanel()));
        QCOMPARE(window.workPanel()->taskList().recordCount(), 1);
        // The reminder checks read the restored file.
        h.clock.setNow(ToolFixture::firstMoment().addSecs(12));
        reminders.listDueReminders();
        QCOMPARE(reminders.reminderList()->rowCount(), 1);
        QCOMPARE(reminders.reminderList()->cellText(0, 1), QStringLiteral("复诊"));
        // Neither reopening nor listing reminders showed another box.
        QCOMPARE(h.boxes.calls().size(), 3);
        // No file with "restore" in its name is left in the database folder.
        QCOMPARE(contentsOf(db.folder()).filter(QStringLiteral("restore")), QStringList());
        QVERIFY(window.close());
    }
};

QTEST_MAIN(TestRestoreWithoutDatabase)
#include "tst_restore_without_database.moc"
