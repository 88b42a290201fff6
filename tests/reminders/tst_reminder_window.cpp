// The reminder window beside the real main window over a real database, with a test
// clock: what a due reminder shows, the jump to the task or memo of a row, failing
// checks, and the window's life with the program. Which seconds a run of checks covers
// is tested on the store's own (tests/store/due_reminders_test.cpp).
#include "ColumnTexts.h"
#include "DueReminderRows.h"
#include "MainWindowHarness.h"
#include "ReminderJumps.h"
#include "TestDatabase.h"

#include "controls/DataGrid.h"
#include "controls/UnboundGrid.h"
#include "data/Dataset.h"
#include "memos/MemoPanel.h"
#include "reminders/ReminderWindow.h"
#include "work/WorkPanel.h"

#include <QDialog>
#include <QStackedWidget>
#include <QTableView>
#include <QWindow>
#include <QtTest>

using reminders::ReminderWindow;

namespace {

using testing_support::kReminderStart;

struct Harness : testing_support::MainWindowHarness {
    explicit Harness(const QString &folder, bool seeded = true)
        : MainWindowHarness(folder, kReminderStart), jumps(window),
          reminder({window.connection(), jumps, clock, boxes, [this] { return window.databaseOpen(); }})
    {
        reminder.checkTimer().stop(); // the tests tick by hand
        if (seeded && window.databaseOpen())
            testing_support::addDueReminderRows(window.connection());
    }
    ReminderJumps jumps;
    ReminderWindow reminder;

    controls::UnboundGrid &list() { return *reminder.reminderList(); }
    void tickAt(const QString &time)
    {
        clock.setNow(testing_support::onReminderDay(time));
        reminder.listDueReminders();
    }
    QStringList titles() { return testing_support::columnTexts(list(), 1); }
    // Clicks the first cell of a row as the user does.
    void clickRow(int row)
    {
        QTableView *view = list().view();
        const QRect cell = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

} // namespace

class ReminderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowAndList();
    void failedSecondsListedOnceACheckWorks();
    void nothingDueChangesNothing();
    void dueReminderShowsHiddenWindow();
    void closingOnlyHides();
    void jump_data();
    void jump();
    void jumpToRowsOfReplacedFile();
    void failingCheckReportedOnce();
    void noCheckWithoutDatabase();
    void clickUnderModalDialogDoesNothing();
    void givesWayToModalBoxes();
    void dueReminderRestoresMinimisedWindow_data();
    void dueReminderRestoresMinimisedWindow();
    void closingMainWindowEndsProgram();
};

void ReminderWindowTest::windowAndList()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    QCOMPARE(h.reminder.objectName(), QStringLiteral("FRM_NTE"));
    QCOMPARE(h.reminder.windowTitle(), QStringLiteral("提醒信息"));
    QVERIFY(h.reminder.isWindow());
    QVERIFY(!h.reminder.parentWidget());
    QVERIFY(h.reminder.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!h.reminder.isVisible()); // hidden until a reminder falls due
    QCOMPARE(h.reminder.geometry().topLeft(), QPoint(366, 166));
    QCOMPARE(h.reminder.font().pointSize(), 9);
    QCOMPARE(ReminderWindow::kInterval, 900);
    controls::UnboundGrid &list = h.list();
    QCOMPARE(list.columnCount(), 5);
    const QStringList captions{QStringLiteral("类型"), QStringLiteral("主题"), QStringLiteral("提醒日期"), QStringLiteral("提醒时间")};
    const int widths[] = {59, 352, 70, 70};
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(list.column(c).caption, captions[c]);
        QCOMPARE(list.column(c).width, widths[c]);
        QVERIFY(!list.column(c).offersFilter());
        QVERIFY(!list.view()->isColumnHidden(c));
    }
    QVERIFY(list.view()->isColumnHidden(4));
    QCOMPARE(list.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Seconds a failing check left behind are listed once a check works again, the last
// row current; the failure is shown once.
void ReminderWindowTest::failedSecondsListedOnceACheckWorks()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    const QString view = testing_support::reminderViewSql(h.window.connection());
    h.tickAt(QStringLiteral("15:45:11.000"));
    h.window.connection().execute(QStringLiteral("DROP VIEW NOTE_VIEW"));
    h.tickAt(QStringLiteral("15:45:12.200"));
    h.tickAt(QStringLiteral("15:45:13.100"));
    QCOMPARE(h.list().rowCount(), 0);
    h.window.connection().execute(view);
    h.tickAt(QStringLiteral("15:45:14.000"));
    QCOMPARE(h.titles(), (QStringList{QStringLiteral("写周报"), QStringLiteral("周会"), QStringLiteral("打电话")}));
    QCOMPARE(h.boxes.calls().size(), 1);
    QCOMPARE(h.list().currentRow(), 2);
}

void ReminderWindowTest::nothingDueChangesNothing()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.tickAt(QStringLiteral("15:45:10.500"));
    h.tickAt(QStringLiteral("15:45:11.400"));
    QVERIFY(!h.reminder.isVisible());
    QCOMPARE(h.list().rowCount(), 0);
    QVERIFY(h.boxes.calls().isEmpty());
}

void ReminderWindowTest::dueReminderShowsHiddenWindow()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.tickAt(QStringLiteral("15:45:11.400"));
    h.tickAt(QStringLiteral("15:45:12.300"));
    QVERIFY(h.reminder.isVisible());
    QCOMPARE(h.list().rowCount(), 2); // both of the second in one check, the task first
    const QStringList task{QStringLiteral("工作安排"), QStringLiteral("写周报"), QStringLiteral("2026/05/20"),
                           QStringLiteral("15:45:12"), QStringLiteral("1")};
    const QStringList memo{QStringLiteral("备忘录"), QStringLiteral("周会"), QStringLiteral("2026/05/20"),
                           QStringLiteral("15:45:12"), QStringLiteral("1")};
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(h.list().cellText(0, c), task[c]);
        QCOMPARE(h.list().cellText(1, c), memo[c]);
    }
    QCOMPARE(h.list().currentRow(), 1);
}

void ReminderWindowTest::closingOnlyHides()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.tickAt(QStringLiteral("15:45:12.100"));
    QVERIFY(h.reminder.isVisible());
    QVERIFY(h.reminder.close());
    QVERIFY(!h.reminder.isVisible());
    h.tickAt(QStringLiteral("15:45:13.000"));
    QVERIFY(h.reminder.isVisible());
    QCOMPARE(h.titles(), (QStringList{QStringLiteral("写周报"), QStringLiteral("周会"), QStringLiteral("打电话")}));
    QCOMPARE(h.list().currentRow(), 2);
}

void ReminderWindowTest::jump_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("panel");     // the panel in front after the click
    QTest::addColumn<QStringList>("shown"); // the titles the panel's list holds
    QTest::newRow("task") << QStringLiteral("工作安排") << QStringLiteral("3") << QStringLiteral("gb_Work")
                          << QStringList{QStringLiteral("打电话")};
    QTest::newRow("memo") << QStringLiteral("备忘录") << QStringLiteral("4") << QStringLiteral("gb_Memo")
                          << QStringList{QStringLiteral("复诊")};
    QTest::newRow("deleted task") << QStringLiteral("工作安排") << QStringLiteral("99") << QStringLiteral("gb_Work")
                                  << QStringList{};
    QTest::newRow("another type") << QStringLiteral("会议") << QStringLiteral("1") << QStringLiteral("gb_Cus")
                                  << QStringList{};
}

void ReminderWindowTest::jump()
{
    QFETCH(QString, type);
    QFETCH(QString, id);
    QFETCH(QString, panel);
    QFETCH(QStringList, shown);
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.show();
    h.tickAt(QStringLiteral("15:45:12.100")); // the window comes up with rows
    const int row = h.list().appendRow({type, QStringLiteral("点击"), QStringLiteral("2026/05/20"), QStringLiteral("15:45:12"), id});
    const int rows = h.list().rowCount();
    h.clickRow(row);
    auto *stack = h.window.findChild<QStackedWidget *>(QStringLiteral("ModulePanels"));
    QCOMPARE(stack->currentWidget()->objectName(), panel);
    data::Dataset *list = panel == QLatin1String("gb_Work") ? &h.window.workPanel()->taskList()
                          : panel == QLatin1String("gb_Memo") ? &h.window.memoPanel()->memoList()
                                                              : nullptr;
    if (list) {
        QVERIFY(list->isOpen());
        QStringList titles;
        const QString field = panel == QLatin1String("gb_Work") ? QStringLiteral("WRKHF_ITEM") : QStringLiteral("NTE_TITLE");
        for (list->first(); !list->eof(); list->next())
            titles << list->asString(field);
        QCOMPARE(titles, shown);
    }
    QVERIFY(h.reminder.isVisible());
    QCOMPARE(h.list().rowCount(), rows);
    QVERIFY(h.boxes.calls().isEmpty());
}

void ReminderWindowTest::jumpToRowsOfReplacedFile()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.show();
    h.tickAt(QStringLiteral("15:45:12.100"));
    h.reminder.databaseReplaced();
    h.clickRow(0);
    auto *stack = h.window.findChild<QStackedWidget *>(QStringLiteral("ModulePanels"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("gb_Cus"));
    h.tickAt(QStringLiteral("15:45:13.000"));
    h.clickRow(2); // listed from the file now open
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("gb_Work"));
}

void ReminderWindowTest::failingCheckReportedOnce()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.window.connection().execute(QStringLiteral("DROP VIEW NOTE_VIEW"));
    QDateTime now = kReminderStart;
    for (int i = 0; i < 20; ++i) {
        now = now.addMSecs(900);
        h.clock.setNow(now);
        h.reminder.listDueReminders();
    }
    QCOMPARE(h.boxes.calls().size(), 1);
    QCOMPARE(h.boxes.calls().first().kind, platform::MessageBoxes::Kind::Error);
    QVERIFY(h.boxes.calls().first().text.contains(QStringLiteral("NOTE_VIEW")));
    QCOMPARE(h.list().rowCount(), 0);
}

void ReminderWindowTest::noCheckWithoutDatabase()
{
    QTemporaryDir empty; // no database file in the program's folder
    Harness h(empty.path(), false);
    QVERIFY(!h.window.databaseOpen());
    h.boxes.clearCalls(); // the main window's own report of the missing file
    for (const char *time : {"15:45:11.000", "15:45:12.000", "15:45:13.000"})
        h.tickAt(QString::fromLatin1(time));
    QVERIFY(h.boxes.calls().isEmpty());
    QVERIFY(!h.reminder.isVisible());
}

void ReminderWindowTest::clickUnderModalDialogDoesNothing()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.show();
    h.tickAt(QStringLiteral("15:45:12.100"));
    QDialog confirmation(&h.window);
    confirmation.setModal(true);
    confirmation.show();
    QVERIFY(QApplication::activeModalWidget());
    h.reminder.jumpToReminder(0);
    auto *stack = h.window.findChild<QStackedWidget *>(QStringLiteral("ModulePanels"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("gb_Cus"));
    h.tickAt(QStringLiteral("15:45:13.000")); // rows still arrive
    QCOMPARE(h.list().rowCount(), 3);
    confirmation.close();
    h.reminder.jumpToReminder(0);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("gb_Work"));
}

// Above every window, but never above a box or dialog that waits for the user: the
// window is an ordinary one while a modal box is open, and on top again afterwards.
void ReminderWindowTest::givesWayToModalBoxes()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.show();
    h.tickAt(QStringLiteral("15:45:12.100"));
    QVERIFY(h.reminder.isVisible());
    const auto onTop = [&h] { return h.reminder.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };
    QVERIFY(onTop());

    // A box of the main window, then one of the whole application; a reminder falls
    // due while each is open.
    const struct {
        Qt::WindowModality modality;
        const char *due;
    } boxes[] = {{Qt::WindowModal, "15:45:13.000"}, {Qt::ApplicationModal, "15:45:15.000"}};
    for (const auto &box : boxes) {
        QDialog question(&h.window);
        question.setWindowModality(box.modality);
        question.show();
        QVERIFY(!onTop());
        const int rows = h.list().rowCount();
        h.tickAt(QString::fromLatin1(box.due));
        QCOMPARE(h.list().rowCount(), rows + 1);
        QVERIFY(!onTop());
        // A click on the reminder window hands the front and the keys back to the box.
        QApplication::setActiveWindow(&h.reminder);
        QTRY_COMPARE(QApplication::activeWindow(), &question);
        question.close();
        QVERIFY(onTop());
    }
}

void ReminderWindowTest::dueReminderRestoresMinimisedWindow_data()
{
    QTest::addColumn<bool>("boxOpen");
    QTest::newRow("at once") << false;
    QTest::newRow("once the open box is answered") << true;
}

// A reminder falling due shows the window the user minimised; never over a box that
// waits for an answer, where it would take the box's keys.
void ReminderWindowTest::dueReminderRestoresMinimisedWindow()
{
    QFETCH(bool, boxOpen);
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.show();
    h.tickAt(QStringLiteral("15:45:12.100"));
    h.reminder.showMinimized();
    QVERIFY(h.reminder.isMinimized());
    QDialog question(&h.window);
    question.setWindowModality(Qt::WindowModal);
    if (boxOpen)
        question.show();

    h.tickAt(QStringLiteral("15:45:13.000"));
    QCOMPARE(h.titles().last(), QStringLiteral("打电话"));
    QCOMPARE(h.reminder.isMinimized(), boxOpen);
    question.close();
    QVERIFY(h.reminder.isVisible());
    QVERIFY(!h.reminder.isMinimized());
}

void ReminderWindowTest::closingMainWindowEndsProgram()
{
    testing_support::TestDatabase db;
    Harness h(db.folder());
    h.show();
    h.reminder.checkTimer().start();
    h.tickAt(QStringLiteral("15:45:12.100"));
    QVERIFY(h.reminder.isVisible());
    // The program's own event loop: it must end when the main window closes.
    QTimer::singleShot(0, &h.window, [&h] { h.window.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(2); }); // the loop would have hung
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!h.window.isVisible());
    QVERIFY(!h.reminder.checkTimer().isActive());
}

QTEST_MAIN(ReminderWindowTest)
#include "tst_reminder_window.moc"
