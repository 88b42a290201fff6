// The memo panel inside the real main window over a real database: the root's memos
// at start, a group's memos, showing the panel again, new memos, edits that are never
// lost, deleting, the calendar day, the search, a group delete with an unsaved edit,
// the panel's layout, tab order and Enter rule.
#include "EnterKeys.h"
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"

#include "common/GroupTreeCommands.h"
#include "controls/BoundCheckBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundEditor.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/DataGrid.h"
#include "controls/FilterCriteria.h"
#include "controls/FilterDropDown.h"
#include "controls/GroupTree.h"
#include "controls/MonthCalendar.h"
#include "data/Dataset.h"
#include "memos/MemoEditor.h"
#include "memos/MemoPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using memos::MemoPanel;
using Button = platform::MessageBoxes::Button;

namespace {

// The moment the harness hands the window as its clock: every new memo takes its date part as
// NTE_INP_DTE, so 2026-05-20 is what the stored-row checks expect.
const QDateTime kNow(QDate(2026, 5, 20), QTime(15, 45, 10));
// The busiest calendar day of the seed: memos 2, 3 and 4 fall on it, from groups 2 and 3, so a day
// listing of it shows "周会,报价单,生日" whatever group the tree has selected.
const QDate kBusyDay(2026, 5, 21);

// Groups 2 and 3 under the root and 4 without memos. Memo 1 is in the root, 2, 3 and 6
// in group 2, 4 and 5 in group 3. On 2026/05/21 fall memo 2 (09:00, on), 3 (23:59:59,
// off) and 4 (00:00, on); 6 falls at midnight the day after; 5 has no reminder date.
constexpr qint64 kWork = 2, kHome = 3, kEmptyGroup = 4;
// Title of memo 5, the longest seeded title; its pixel width tells whether column 2 was
// best-fitted to group 3 (wider than it) or left as a search found it (narrower).
const QString kReadingTitle = QStringLiteral("读书：每天晚上读一小时书，周末去图书馆借新书");

// Inserts run in this order, so the new groups take ids 2, 3 and 4 after the root 1 and the memos
// take 1 to 6; the tests rely on those ids, and a new memo is expected to get 7. The doubled quote
// stores O'Neil, and '50%' puts a literal percent sign into memo 4's text, both for the search
// rows.
void seed(data::Connection &c)
{
    // The statements are UTF-8 literals holding Chinese text, so each is turned into a QString
    // with fromUtf8 and executed on its own, one statement per call.
    for (const char *sql : {
             "INSERT INTO NTEGUP (NTEGUP_PAR_ID, NTEGUP_NAM) VALUES (1, '工作')",
             "INSERT INTO NTEGUP (NTEGUP_PAR_ID, NTEGUP_NAM) VALUES (1, '生活')",
             "INSERT INTO NTEGUP (NTEGUP_PAR_ID, NTEGUP_NAM) VALUES (1, '空组')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_MEMO, NTE_NOT, NTE_NOT_DTE) "
             "VALUES (1, '根目录备忘', '放在根下', 1, '2026-05-20 08:00:00')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_MEMO, NTE_NOT, NTE_NOT_DTE) "
             "VALUES (2, '周会', '讨论预算和人手安排', 1, '2026-05-21 09:00:00')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_MEMO, NTE_NOT, NTE_NOT_DTE) "
             "VALUES (2, '报价单', '给O''Neil的报价', 0, '2026-05-21 23:59:59')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_MEMO, NTE_NOT, NTE_NOT_DTE) "
             "VALUES (3, '生日', '蛋糕打折 50%', 1, '2026-05-21 00:00:00')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_MEMO) VALUES (3, '读书：每天晚上读一小时书，周末去图书馆借新书', '每天读书一小时')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_MEMO, NTE_NOT, NTE_NOT_DTE) "
             "VALUES (2, '交房租', '房租', 1, '2026-05-22 00:00:00')",
         })
        c.execute(QString::fromUtf8(sql));
}

// Splits a comma-separated list of titles, e.g. "周会,报价单" into two entries.
QStringList titles(const char *list)
{
    // An empty literal must give an empty list: splitting "" would give one empty string, which
    // would never equal the grid of an empty listing.
    return list[0] ? QString::fromUtf8(list).split(QLatin1Char(',')) : QStringList();
}

// The main window on a seeded database of its own, with scripted platform services.
struct Harness : testing_support::OwnDatabase, testing_support::MainWindowHarness {
    // Base classes are built in the order they are listed, so OwnDatabase's db exists before
    // MainWindowHarness reads its folder; the rows are seeded through the window's own connection
    // before any test calls show().
    Harness() : MainWindowHarness(db.folder(), kNow) { seed(window.connection()); }

    // These accessors dereference what the panel hands out, so they are only usable once the main
    // window has built its memo panel, which the constructor above ensures.
    MemoPanel &panel() { return *window.memoPanel(); }
    data::Dataset &list() { return panel().memoList(); }
    controls::DataGrid &grid() { return *panel().memoGrid(); }
    controls::GroupTree &tree() { return *panel().tree(); }
    common::GroupTreeCommands &commands() { return *panel().treeCommands(); }

    // A fixed 1200 by 800 window keeps the layout checks (calendar above the tree, fitted column
    // widths) from depending on the screen.
    void show() { MainWindowHarness::show(QSize(1200, 800)); }
    // Clicking "RzToolbarButton3" of the main window puts the memo panel in front, as the check
    // after it in the panel-again test shows; "RzToolbarButton1" is clicked there to put another
    // panel in front.
    void showMemos() { QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton3")), Qt::LeftButton); }

    // Looks the group up in the tree; the index is invalid once the group is gone, as after the
    // group delete.
    QModelIndex node(qint64 groupId) { return testing_support::nodeOf(tree(), groupId); }
    // Selecting through the tree makes the panel react as it does to the user's choice, loading
    // that group's memos.
    void selectGroup(qint64 groupId) { tree().selectNode(node(groupId)); }
    // Reads the group id of the tree's current node; at start it is the root's id.
    qint64 selectedGroup() { return controls::GroupTree::groupId(tree().selectedNode()); }

    // The titles in the grid as displayed.
    QStringList shownTitles() { return testing_support::columnTexts(grid(), 2); }

    // Setting the calendar's date lists the memos whose reminder falls on that day, from every
    // group.
    void pickDay(const QDate &day) { panel().calendar()->setSelectedDate(day); }
    // `item` is the row of the search field's drop-down: 0 is its empty entry, 1 "主题" (NTE_TITLE),
    // 2 "备注内容" (NTE_MEMO).
    void search(int item, const QString &text) { MainWindowHarness::search(panel(), item, text); }

    // Types into the editor of `field`, leaving the change in the editor.
    void typeInto(const QString &field, const QString &text)
    {
        // qobject_cast gives null when the field's editor is not a text edit; QVERIFY then ends
        // only this void helper, and the test is still marked failed.
        auto *edit = qobject_cast<controls::BoundTextEdit *>(panel().editor()->editor(field));
        QVERIFY(edit);
        // Focusing and selecting all first makes the typed text replace the current title instead
        // of being added to it; nothing commits it, so the change is left sitting in the editor
        // for the moves under test.
        edit->lineEdit()->setFocus();
        edit->lineEdit()->selectAll();
        testing_support::typeText(edit->lineEdit(), text);
    }
};

} // namespace

// Every slot builds its own Harness, so each test and each data row starts from a freshly seeded
// database and a new main window.
class MemoPanelTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheRootsMemosBestFitted()
    {
        Harness h;
        h.show();
        QCOMPARE(h.shownTitles(), titles("根目录备忘"));
        // The start loads only the root group's memos; sql() returns the statements the list ran,
        // here a single one.
        QCOMPARE(h.list().sql(), QStringList{QStringLiteral("SELECT * FROM NTE WHERE NTE_GUP_ID=1")});
        QCOMPARE(h.selectedGroup(), common::GroupTreeCommands::kRootGroupId);
        // "提醒日期" shows the date and the time, and is fitted to it.
        QCOMPARE(h.grid().cellText(0, 1), QStringLiteral("2026/05/20 08:00:00"));
        QTableView *view = h.grid().view();
        // Strictly wider than the text: the best fit leaves room beyond the bare characters.
        QVERIFY(view->columnWidth(1) > view->fontMetrics().horizontalAdvance(QStringLiteral("2026/05/20 08:00:00")));
        // Column 0, "序号", shows the memo's NTE_ID, 1 for the root's memo.
        QCOMPARE(h.grid().cellText(0, 0), QStringLiteral("1"));
        // The editor's "text" property reads empty for the memo field, while BoundMemo::text()
        // returns the stored memo; both are checked so the difference stays as it is.
        QCOMPARE(h.panel().editor()->editor(QStringLiteral("NTE_MEMO"))->property("text").toString(), QString());
        QCOMPARE(qobject_cast<controls::BoundMemo *>(h.panel().editor()->editor(QStringLiteral("NTE_MEMO")))->text(),
                 QStringLiteral("放在根下"));
        // `boxes` records every message box asked of the scripted platform services; empty means
        // the user saw no message.
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // Each row names the group to select and the titles expected in the grid, in stored order.
    void selectingAGroupListsItsOwnMemosBestFitted_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("a group") << kWork << titles("周会,报价单,交房租");
        QTest::newRow("another group") << kHome << titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书");
        // A group without memos gives an empty grid, which has no current row (-1).
        QTest::newRow("an empty group") << kEmptyGroup << QStringList();
        QTest::newRow("the root") << common::GroupTreeCommands::kRootGroupId << titles("根目录备忘");
    }
    // Group 3 is selected first so there is a loaded listing whose column can be narrowed; the
    // row's group is then selected, which for "another group" is group 3 again.
    void selectingAGroupListsItsOwnMemosBestFitted()
    {
        QFETCH(qint64, group);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        h.selectGroup(kHome);
        QTableView *view = h.grid().view();
        view->setColumnWidth(2, 5); // best fit widens it again
        h.selectGroup(group);
        QCOMPARE(h.shownTitles(), listed);
        QCOMPARE(h.grid().currentRow(), listed.isEmpty() ? -1 : 0);
        // The header caption is the lower bound because the empty group has no titles to fit.
        QVERIFY(view->columnWidth(2) >= view->fontMetrics().horizontalAdvance(QStringLiteral("主题")));
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // `before` is what the grid shows after the listing is made, `after` what it shows once the
    // panel is in front again.
    void showingThePanelAgainKeepsAListAndReloadsAnEmptyOne_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a group") << QStringLiteral("group") << titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书") << titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书");
        QTest::newRow("a day") << QStringLiteral("day") << titles("周会,报价单,生日") << titles("周会,报价单,生日");
        QTest::newRow("a search") << QStringLiteral("search") << titles("报价单") << titles("报价单");
        // An empty day and a failed load leave nothing worth keeping, so showing the panel again
        // lists the tree's selected group, group 3.
        QTest::newRow("an empty day: the selected group") << QStringLiteral("empty day") << QStringList()
                                                          << titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书");
        QTest::newRow("a failed load: the selected group") << QStringLiteral("failed") << QStringList()
                                                           << titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书");
    }
    // After setting up a listing, the test puts another panel in front, moves the focus away, and
    // shows the memo panel again.
    void showingThePanelAgainKeepsAListAndReloadsAnEmptyOne()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, after);
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kHome);
        if (listing == QLatin1String("day"))
            h.pickDay(kBusyDay);
        else if (listing == QLatin1String("search"))
            h.search(1, QStringLiteral("报价"));
        else if (listing == QLatin1String("empty day"))
            h.pickDay(QDate(2026, 5, 1));
        else if (listing == QLatin1String("failed")) {
            // Renaming the table makes the day's query fail; the list stays closed and the
            // engine's error comes as one message box.
            h.window.connection().execute(QStringLiteral("ALTER TABLE NTE RENAME TO NTE_AWAY"));
            h.pickDay(QDate(2026, 5, 1));
            QCOMPARE(h.boxes.calls().size(), 1); // the engine's message
            QVERIFY(!h.list().isOpen());
            // The table is put back and the recorded calls cleared, so the final check counts only
            // what showing the panel again does.
            h.window.connection().execute(QStringLiteral("ALTER TABLE NTE_AWAY RENAME TO NTE"));
            h.boxes.clearCalls();
        }
        // QTEST compares with the row's "before" column by name, without fetching it first.
        QTEST(h.shownTitles(), "before");
        // Another panel goes in front, and the focus is put on the search text before the memo
        // panel comes back.
        QTest::mouseClick(h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton1")), Qt::LeftButton);
        h.panel().searchText()->setFocus();
        h.showMemos();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(&h.panel()));
        // Showing the panel again hands the focus to the tree, not to the search text where it was
        // left.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(&h.tree()));
        QCOMPARE(h.shownTitles(), after);
        QCOMPARE(h.selectedGroup(), kHome);
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // With no group selected, showing the panel runs no query and neither way of making a memo
    // stores one.
    void withoutASelectedGroupNothingIsLoadedOrCreated()
    {
        Harness h;
        h.show();
        // An empty day first, so the grid has no rows; selecting an invalid index then leaves the
        // tree without a selection.
        h.pickDay(QDate(2026, 5, 1)); // an empty list
        h.tree().selectNode({});
        // The statements run so far; if showing the panel reloaded anything, this list would
        // change.
        const QStringList before = h.list().sql();
        h.showMemos();
        QCOMPARE(h.list().sql(), before);
        // The button and the tree command's action are both tried; the count stays at the 6 seeded
        // memos.
        QTest::mouseClick(h.panel().newMemoButton(), Qt::LeftButton);
        h.commands().newRowAction()->trigger();
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 6);
        QCOMPARE(h.grid().rowCount(), 0);
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void aNewMemoIsStoredAtOnceInTheTreesGroup_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("listed"); // before the new memo, shown at the end
        QTest::newRow("the group, 新备忘录") << QStringLiteral("group") << QStringLiteral("button") << titles("周会,报价单,交房租");
        QTest::newRow("the group, 新增备忘录") << QStringLiteral("group") << QStringLiteral("menu") << titles("周会,报价单,交房租");
        QTest::newRow("a day") << QStringLiteral("day") << QStringLiteral("button") << titles("周会,报价单,生日");
        // The search for "蛋糕" finds memo 4 of group 3, yet the new memo must go to the tree's
        // group, group 2.
        QTest::newRow("a search") << QStringLiteral("search") << QStringLiteral("button") << titles("生日");
        QTest::newRow("an empty day") << QStringLiteral("empty day") << QStringLiteral("menu") << QStringList();
        // A value filter on column 2 shows only "周会"; the new memo is shown at the end even though
        // its title does not match that filter.
        QTest::newRow("the group under a column filter") << QStringLiteral("filter") << QStringLiteral("button") << titles("周会");
    }
    // Whatever the grid lists, a new memo is written at once into the tree's selected group and
    // becomes the current row.
    void aNewMemoIsStoredAtOnceInTheTreesGroup()
    {
        QFETCH(QString, listing);
        QFETCH(QString, way);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kWork);
        if (listing == QLatin1String("day"))
            h.pickDay(kBusyDay);
        else if (listing == QLatin1String("search"))
            h.search(2, QStringLiteral("蛋糕"));
        else if (listing == QLatin1String("empty day"))
            h.pickDay(QDate(2026, 5, 1));
        else if (listing == QLatin1String("filter"))
            h.grid().applyFilterChoice(2, controls::FilterDropDown::Choice::Value, QStringLiteral("周会"));
        QCOMPARE(h.shownTitles(), listed);
        // The focus is put on the search text so the test can check that making a memo leaves it
        // there.
        h.panel().searchText()->setFocus();
        if (way == QLatin1String("button")) {
            QTest::mouseClick(h.panel().newMemoButton(), Qt::LeftButton);
        } else {
            // The tree's new-row command serves memos here: it is enabled and captioned "新增备忘录".
            QVERIFY(h.commands().newRowAction()->isEnabled());
            QCOMPARE(h.commands().newRowAction()->text(), QStringLiteral("新增备忘录"));
            h.commands().newRowAction()->trigger();
        }
        // Written at once: seven rows in the file and nothing left unwritten in the list.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 7);
        // The newest memo is the one with the highest id; with six seeded it is memo 7.
        const QString newest = QStringLiteral(" FROM NTE WHERE NTE_ID=(SELECT MAX(NTE_ID) FROM NTE)");
        QCOMPARE(h.stored(QStringLiteral("SELECT NTE_GUP_ID") + newest).toLongLong(), kWork);
        QCOMPARE(h.stored(QStringLiteral("SELECT NTE_INP_DTE") + newest).toString(), QStringLiteral("2026-05-20"));
        QVERIFY(!h.list().hasUnwrittenChanges());
        // Shown at the end of the list, current, with the focus where it was.
        QCOMPARE(h.grid().rowCount(), listed.size() + 1);
        // The new row is the last one, so its index equals the old count: three rows listed for
        // group 2 make it row 3.
        QCOMPARE(h.grid().currentRow(), int(listed.size()));
        QCOMPARE(h.list().asInteger(QStringLiteral("NTE_ID")), 7);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(h.panel().searchText()));
        QCOMPARE(h.selectedGroup(), kWork);
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void editsAreNeverLost_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("another memo") << QStringLiteral("memo");
        QTest::newRow("a new memo") << QStringLiteral("new");
        QTest::newRow("another group") << QStringLiteral("group");
        QTest::newRow("a calendar day") << QStringLiteral("day");
        QTest::newRow("a search") << QStringLiteral("search");
        QTest::newRow("the program's close") << QStringLiteral("close");
    }
    // Each row leaves memo 3 with a typed, uncommitted title in a different way; every way must
    // write it.
    void editsAreNeverLost()
    {
        QFETCH(QString, then);
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kWork);
        h.grid().setCurrentRow(1); // 报价单, memo 3
        // typeInto leaves the change in the editor, not yet in the list.
        h.typeInto(QStringLiteral("NTE_TITLE"), QStringLiteral("新报价单"));
        if (then == QLatin1String("memo")) {
            QTableView *view = h.grid().view();
            // A real click on the centre of row 0's title cell, so the grid and editor go through
            // the user's path rather than a direct row change.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 2)).center());
            QCOMPARE(h.list().asInteger(QStringLiteral("NTE_ID")), 2);
        } else if (then == QLatin1String("new")) {
            QTest::mouseClick(h.panel().newMemoButton(), Qt::LeftButton);
        } else if (then == QLatin1String("group")) {
            h.selectGroup(kHome);
        } else if (then == QLatin1String("day")) {
            h.pickDay(QDate(2026, 5, 1));
        } else if (then == QLatin1String("search")) {
            h.search(1, QStringLiteral("生日"));
        } else {
            // close() returns true: the window accepts closing with the edit pending, and the edit
            // is written on the way.
            QVERIFY(h.window.close());
        }
        // Whichever way was taken, memo 3's new title is in the file.
        QCOMPARE(h.stored(QStringLiteral("SELECT NTE_TITLE FROM NTE WHERE NTE_ID=3")).toString(), QStringLiteral("新报价单"));
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // The check box and the reminder moment reach the file as the user sets them.
    void reminderSwitchAndMomentAreStored()
    {
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kHome);
        // Row 1 of group 3 is memo 5, which has no reminder and an unset check box.
        h.grid().setCurrentRow(1); // no reminder
        auto *check = qobject_cast<controls::BoundCheckBox *>(h.panel().editor()->editor(QStringLiteral("NTE_NOT")));
        QVERIFY(!check->isChecked());
        // The click goes to the check box inside the bound editor, as the user's click would.
        QTest::mouseClick(check->checkBox(), Qt::LeftButton);
        // The reminder moment is set straight on the list, without the date editor.
        h.list().setValue(QStringLiteral("NTE_NOT_DTE"), QDateTime(QDate(2026, 6, 1), QTime(7, 30, 5)));
        // Moving to another row writes memo 5's changes.
        h.grid().setCurrentRow(0);
        QCOMPARE(h.stored(QStringLiteral("SELECT NTE_NOT FROM NTE WHERE NTE_ID=5")).toInt(), 1);
        // CAST AS TEXT compares the stored moment as text, to the second: "2026-06-01 07:30:05".
        QCOMPARE(h.stored(QStringLiteral("SELECT CAST(NTE_NOT_DTE AS TEXT) FROM NTE WHERE NTE_ID=5")).toString(),
                 QStringLiteral("2026-06-01 07:30:05"));
        // The new moment puts memo 5 under 2026-06-01 in the calendar, shown as yyyy/MM/dd
        // HH:mm:ss.
        h.pickDay(QDate(2026, 6, 1));
        QCOMPARE(h.shownTitles(), titles("读书：每天晚上读一小时书，周末去图书馆借新书"));
        QCOMPARE(h.grid().cellText(0, 1), QStringLiteral("2026/06/01 07:30:05"));
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // `memos` is the row count in the file afterwards, `listed` the grid's titles.
    void deleteRemovesTheShownCurrentMemoAtOnce_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("memos"); // in the file afterwards
        QTest::addColumn<QStringList>("listed");
        // Deleting memo 3 of group 2 leaves five memos and two titles in the grid.
        QTest::newRow("the current memo") << QStringLiteral("current") << 5 << titles("周会,交房租");
        QTest::newRow("while it is being edited") << QStringLiteral("editing") << 5 << titles("周会,交房租");
        // Without a shown current memo nothing is deleted: the file keeps its six memos.
        QTest::newRow("an empty list") << QStringLiteral("empty") << 6 << QStringList();
        QTest::newRow("every row filtered out") << QStringLiteral("filtered") << 6 << QStringList();
    }
    // The delete button removes the shown current memo at once, with no question asked.
    void deleteRemovesTheShownCurrentMemoAtOnce()
    {
        QFETCH(QString, situation);
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kWork);
        h.grid().setCurrentRow(1); // 报价单, memo 3
        if (situation == QLatin1String("editing")) {
            h.typeInto(QStringLiteral("NTE_TITLE"), QStringLiteral("改了"));
            // Committing moves the typed title into the list, so the memo is being edited when the
            // delete comes.
            h.panel().editor()->editor(QStringLiteral("NTE_TITLE"))->commit();
        } else if (situation == QLatin1String("empty")) {
            h.selectGroup(kEmptyGroup);
        } else if (situation == QLatin1String("filtered")) {
            // No title matches, so memo 3 is still the list's current row but the grid shows
            // nothing.
            h.grid().applyFilterChoice(2, controls::FilterDropDown::Choice::Value, QStringLiteral("无此主题"));
            QCOMPARE(h.grid().rowCount(), 0);
        }
        QTest::mouseClick(h.panel().deleteMemoButton(), Qt::LeftButton);
        QTEST(int(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE"))), "memos");
        QTEST(h.shownTitles(), "listed");
        if (situation == QLatin1String("filtered")) { // the hidden memo is still there and listed
            h.grid().clearFilter();
            QCOMPARE(h.shownTitles(), titles("周会,报价单,交房租"));
        }
        QVERIFY(h.boxes.calls().isEmpty()); // no question
    }

    // The last memo the grid shows deleted, the hidden ones stay hidden: the editor
    // shows none of them and takes no input.
    void deletingTheLastShownMemoLeavesNothingToEdit()
    {
        // After the only shown memo is deleted, the editor must offer nothing to type into while
        // hidden memos remain.
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kWork);
        // Filtering on "报价单" leaves memo 3 as the only row shown; memos 2 and 6 are hidden.
        h.grid().applyFilterChoice(2, controls::FilterDropDown::Choice::Value, QStringLiteral("报价单"));
        QCOMPARE(h.shownTitles(), titles("报价单"));
        // Typing over the title leaves a typed change in the editor when the delete comes.
        h.typeInto(QStringLiteral("NTE_TITLE"), QStringLiteral("报价单"));

        QTest::mouseClick(h.panel().deleteMemoButton(), Qt::LeftButton);
        // Lets queued reactions to the delete run before the checks.
        QCoreApplication::processEvents();

        QCOMPARE(h.shownTitles(), QStringList());
        // The list still holds the hidden memos even though the grid shows none.
        QVERIFY(h.list().rowCount() > 0);
        // Every editor is disabled and none of them holds the focus.
        for (controls::BoundEditor *editor : h.panel().editor()->editors()) {
            QVERIFY2(!editor->isEnabled(), qPrintable(editor->label()));
            QVERIFY(QApplication::focusWidget() != editor->focusProxy());
        }
        auto *title = qobject_cast<controls::BoundTextEdit *>(h.panel().editor()->editor(QStringLiteral("NTE_TITLE")));
        QCOMPARE(title->text(), QString());
        // Typing into the disabled title starts no edit on any hidden memo.
        h.typeInto(QStringLiteral("NTE_TITLE"), QStringLiteral("隐藏"));
        QVERIFY(!h.list().isEditing());
        QVERIFY(h.window.close());
        // After closing, both hidden memos of group 2 still carry their seeded titles; nothing
        // typed reached them.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE WHERE NTE_GUP_ID=2 AND NTE_TITLE IN ('周会', '交房租')")), 2);
    }

    // An empty list has no memo to edit: neither a click on "开启提醒" nor typing into
    // the memo text starts one. A memo is started by "新备忘录" alone, and every memo
    // started on the list carries the day it was entered.
    void anEmptyListStoresNoBlankMemo_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::newRow("a group without memos") << QStringLiteral("group");
        QTest::newRow("a day without memos") << QStringLiteral("day");
    }
    // On an empty group or day, clicking the check box and typing memo text must leave the file
    // with its six memos after closing.
    void anEmptyListStoresNoBlankMemo()
    {
        QFETCH(QString, listing);
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kEmptyGroup);
        if (listing == QLatin1String("day"))
            h.pickDay(QDate(2026, 5, 1));
        QCOMPARE(h.shownTitles(), QStringList());
        auto *check = qobject_cast<controls::BoundCheckBox *>(h.panel().editor()->editor(QStringLiteral("NTE_NOT")));
        QTest::mouseClick(check->checkBox(), Qt::LeftButton);
        auto *text = qobject_cast<controls::BoundMemo *>(h.panel().editor()->editor(QStringLiteral("NTE_MEMO")));
        // Clicking into the viewport gives the text edit the focus before typing.
        QTest::mouseClick(text->textEdit()->viewport(), Qt::LeftButton);
        testing_support::typeText(text->textEdit(), QStringLiteral("记下"));
        QVERIFY(h.window.close());
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 6);
        QVERIFY(h.boxes.calls().isEmpty());
    }
    void aMemoStartedOnTheListCarriesItsEntryDay()
    {
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kEmptyGroup);
        h.list().append(); // as a keyboard insert would start it
        // Writing the appended row stores it with the day from the harness clock, though neither
        // button was used; group 4 had no memos, so it is the only row the query finds.
        h.list().writePendingRows();
        QCOMPARE(h.stored(QStringLiteral("SELECT CAST(NTE_INP_DTE AS TEXT) FROM NTE WHERE NTE_GUP_ID=4")).toString(),
                 QStringLiteral("2026-05-20"));
    }

    // A reminder moment the editor refuses stops "新备忘录" and stays to be mended; Escape
    // takes the stored moment back, and then the new memo is made.
    void aRefusedReminderMomentStaysToBeMended()
    {
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kWork);
        // The date editor shows memo 2's moment, 2026/05/21 09:00:00, since memo 2 is group 2's
        // first row.
        auto *moment = qobject_cast<controls::BoundDateEdit *>(h.panel().editor()->editor(QStringLiteral("NTE_NOT_DTE")));
        QLineEdit *line = moment->lineEdit();
        line->setFocus();
        line->selectAll();
        // Hour 25 is out of range, so the editor refuses this moment.
        QTest::keyClicks(line, QStringLiteral("2026/05/21 25:00:00"));

        // The refused moment stops the new memo: one "无效日期" message, still six memos, memo 2 still
        // current and the typed text kept.
        QTest::mouseClick(h.panel().newMemoButton(), Qt::LeftButton);

        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.boxes.calls().at(0).text, QStringLiteral("无效日期"));
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 6);
        QCOMPARE(h.list().asInteger(QStringLiteral("NTE_ID")), 2);
        QCOMPARE(line->text(), QStringLiteral("2026/05/21 25:00:00"));
        // QTRY_COMPARE keeps processing events until the focus is back on the line edit or the
        // timeout runs out.
        QTRY_COMPARE(QApplication::focusWidget(), line);

        // Escape takes the stored moment back, shown in the editor's format.
        QTest::keyClick(line, Qt::Key_Escape);
        QCOMPARE(line->text(), QStringLiteral("2026/05/21 09:00:00"));
        // Now the new memo is made with no further message, and memo 2's moment stays as stored.
        QTest::mouseClick(h.panel().newMemoButton(), Qt::LeftButton);
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 7);
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.stored(QStringLiteral("SELECT CAST(NTE_NOT_DTE AS TEXT) FROM NTE WHERE NTE_ID=2")).toString(),
                 QStringLiteral("2026-05-21 09:00:00"));
    }

    void aCalendarDayListsItsMemosFromEveryGroup_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QStringList>("listed");
        // Memo 2 (09:00, on), 3 (23:59:59, off) and 4 (00:00, on) are all listed: neither the time
        // of day nor the switch matters.
        QTest::newRow("any time of day, switched on or off") << kBusyDay << titles("周会,报价单,生日");
        // Memo 6 at 2026-05-22 00:00:00 is listed under the 22nd and not under the 21st.
        QTest::newRow("midnight belongs to its own day") << QDate(2026, 5, 22) << titles("交房租");
        QTest::newRow("a day without memos") << QDate(2026, 5, 19) << QStringList();
    }
    void aCalendarDayListsItsMemosFromEveryGroup()
    {
        QFETCH(QDate, day);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        h.showMemos();
        // The empty group is selected so every title listed comes from the day's query.
        h.selectGroup(kEmptyGroup);
        QTableView *view = h.grid().view();
        // Column 1 is narrowed so the check after the day's load can see it fitted again.
        view->setColumnWidth(1, 5);
        h.pickDay(day);
        QCOMPARE(h.shownTitles(), listed);
        // The query compares with format(...,'yyyy/mm/dd'), while Qt's format needs MM for the
        // month; 2026-05-21 gives '2026/05/21' on both sides.
        QCOMPARE(h.list().sql(), QStringList{QStringLiteral("SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='")
                                             + day.toString(QStringLiteral("yyyy/MM/dd")) + QLatin1Char('\'')});
        QVERIFY(view->columnWidth(1) > 5);
        QCOMPARE(h.selectedGroup(), kEmptyGroup); // the tree keeps its selection
        // The memo without a reminder date is under no day of its year.
        for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(31)) {
            h.pickDay(d);
            QVERIFY(!h.shownTitles().contains(QStringLiteral("读书：每天晚上读一小时书，周末去图书馆借新书")));
        }
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void theSearchCoversEveryGroup_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed");
        // Group 3's listing, kept when a search lacks a field or a text.
        const QStringList unchanged = titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书");
        QTest::newRow("title, any position") << 1 << QStringLiteral("会") << titles("周会");
        // "备" finds the root's memo even while group 3 is selected.
        QTest::newRow("title, across groups") << 1 << QStringLiteral("备") << titles("根目录备忘");
        QTest::newRow("text") << 2 << QStringLiteral("读书") << titles("读书：每天晚上读一小时书，周末去图书馆借新书");
        // The apostrophe is typed as is; the query doubles it, giving LIKE '%O''Neil%'.
        QTest::newRow("an apostrophe as typed") << 2 << QStringLiteral("O'Neil") << titles("报价单");
        // The % between the words matches the space in "蛋糕打折 50%".
        QTest::newRow("% stays a wildcard") << 2 << QStringLiteral("打折%50") << titles("生日");
        // Inside '%50%%' the trailing % also matches the literal percent sign of memo 4.
        QTest::newRow("% matches itself too") << 2 << QStringLiteral("50%") << titles("生日");
        // _ matches one character: "房_" finds "交房租" through "房租".
        QTest::newRow("_ stays a wildcard") << 1 << QStringLiteral("房_") << titles("交房租");
        QTest::newRow("nothing found") << 1 << QStringLiteral("无此备忘") << QStringList();
        // With item 0 or an empty text the search does nothing: same statements, same current row.
        QTest::newRow("only a text: nothing") << 0 << QStringLiteral("会") << unchanged;
        QTest::newRow("only a field: nothing") << 1 << QString() << unchanged;
    }
    // A search lists matches from every group, keeps the tree's selection and leaves the column
    // widths as they were.
    void theSearchCoversEveryGroup()
    {
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kHome);
        QTableView *view = h.grid().view();
        // The reading title's width is the threshold: group 3's fitted column is wider than it.
        const int longTitle = view->fontMetrics().horizontalAdvance(kReadingTitle);
        QVERIFY(view->columnWidth(2) > longTitle); // fitted to the group
        // Group 3 is listed again by way of group 2 before row 1 is made current.
        h.selectGroup(kWork);
        h.selectGroup(kHome);
        h.grid().setCurrentRow(1);
        // Narrowed to 60 pixels, the column stays narrower than the long title after the search.
        view->setColumnWidth(2, 60);
        const QStringList before = h.list().sql();
        h.search(item, text);
        QCOMPARE(h.shownTitles(), listed);
        QVERIFY(view->columnWidth(2) < longTitle); // a search does not fit the columns
        QCOMPARE(h.selectedGroup(), kHome);
        if (item == 0 || text.isEmpty()) {
            QCOMPARE(h.list().sql(), before);
            QCOMPARE(h.grid().currentRow(), 1);
        } else {
            const QString column = item == 1 ? QStringLiteral("NTE_TITLE") : QStringLiteral("NTE_MEMO");
            // The statements joined into one string, e.g. for item 2 and "O'Neil": SELECT * FROM
            // NTE WHERE NTE_MEMO LIKE '%O''Neil%'.
            QCOMPARE(h.list().sql().join(QString()),
                     QStringLiteral("SELECT * FROM NTE WHERE ") + column + QStringLiteral(" LIKE '%")
                         + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("%'"));
        }
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // Deleting a group whose memo is still being typed writes it first, then deletes
    // the group with its memos: no reload is left holding an edit of a memo that is gone.
    void aGroupDeleteWithAnUnsavedEditDoesNotTrapTheUser()
    {
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kHome);
        h.typeInto(QStringLiteral("NTE_TITLE"), QStringLiteral("未保存"));
        // Committing puts the typed title into the list, so the memo is being edited when the
        // group is deleted.
        h.panel().editor()->editor(QStringLiteral("NTE_TITLE"))->commit();
        QVERIFY(h.list().isEditing());
        // The scripted answer to the delete question is Ok.
        h.boxes.enqueueAnswer(Button::Ok);
        QTest::mouseClick(h.panel().deleteGroupButton(), Qt::LeftButton);
        QCOMPARE(h.boxes.calls().size(), 1); // the question, and no error after it
        QCOMPARE(h.boxes.calls().at(0).caption, QStringLiteral("删除确认"));
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE WHERE NTE_GUP_ID=3")), 0);
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTEGUP WHERE NTEGUP_ID=3")), 0);
        // Group 3 is gone from the tree as well as from the file.
        QVERIFY(!h.node(kHome).isValid());
        // The list follows the selection that moved on, and the program goes on working.
        QCOMPARE(h.selectedGroup(), kEmptyGroup);
        QVERIFY(!h.list().hasUnwrittenChanges());
        h.selectGroup(kWork);
        QCOMPARE(h.shownTitles(), titles("周会,报价单,交房租"));
        // Closing afterwards shows no further message.
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1);
    }

    // A memo whose write failed stays in the list and is written by the next reload,
    // not dropped by it.
    void aReloadWritesAMemoWhoseWriteFailed()
    {
        Harness h;
        h.show();
        h.showMemos();
        h.selectGroup(kWork);
        // The trigger aborts every insert with the message "磁盘已满", so the new memo's write fails.
        h.window.connection().execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON NTE BEGIN SELECT RAISE(ABORT, '磁盘已满'); END"));
        QTest::mouseClick(h.panel().newMemoButton(), Qt::LeftButton);
        QCOMPARE(h.boxes.calls().size(), 1);
        QVERIFY(h.boxes.calls().at(0).text.contains(QStringLiteral("磁盘已满")));
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 6);
        // The failed memo stays in the list as a pending row, not as an edit in progress.
        QVERIFY(h.list().hasPendingRows());
        QVERIFY(!h.list().isEditing());
        h.window.connection().execute(QStringLiteral("DROP TRIGGER refuse"));
        // Selecting another group reloads, and the reload writes the pending memo first: group 2
        // then holds four memos.
        h.selectGroup(kHome);
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM NTE WHERE NTE_GUP_ID=2")), 4);
        QCOMPARE(h.shownTitles(), titles("生日,读书：每天晚上读一小时书，周末去图书馆借新书"));
        // The retried write brings no further message.
        QCOMPARE(h.boxes.calls().size(), 1);
    }

    void theWindowWritesTheMemoListAtItsCloseButKeepsItsControls()
    {
        Harness h;
        h.show();
        // Pausing the window's data controls leaves the memo list's controls enabled.
        h.window.pauseDataControls();
        QVERIFY(!h.list().controlsDisabled());
        h.window.resumeDataControls();
        // A value set straight on the root's memo, with no editor involved, is written when the
        // window closes.
        h.list().setValue(QStringLiteral("NTE_MEMO"), QStringLiteral("关闭时写入"));
        QVERIFY(h.window.close());
        QCOMPARE(h.stored(QStringLiteral("SELECT NTE_MEMO FROM NTE WHERE NTE_ID=1")).toString(), QStringLiteral("关闭时写入"));
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void layoutAndTabOrder()
    {
        Harness h;
        h.show();
        h.showMemos();
        MemoPanel &p = h.panel();
        QCOMPARE(p.objectName(), QStringLiteral("gb_Memo"));
        QStringList bar;
        // Describes each toolbar entry past the separators: buttons by object name and text,
        // labels by text, any other widget by object name.
        for (QAction *action : p.toolBar()->actions()) {
            if (action->isSeparator())
                continue;
            QWidget *w = p.toolBar()->widgetForAction(action);
            if (auto *button = qobject_cast<QToolButton *>(w))
                bar << button->objectName() + QLatin1Char(':') + button->text();
            else if (auto *label = qobject_cast<QLabel *>(w))
                bar << label->text();
            else if (auto *button = qobject_cast<QPushButton *>(w))
                bar << button->objectName() + QLatin1Char(':') + button->text();
            else
                bar << w->objectName();
        }
        QCOMPARE(bar, (QStringList{QStringLiteral("RzToolButton3:新组别"), QStringLiteral("RzToolButton6:刪除组别"),
                                   QStringLiteral("RzToolButton8:新备忘录"), QStringLiteral("RzToolButton9:删除备忘录"),
                                   QStringLiteral("  查找字段 "), QStringLiteral("cb_Memo"), QStringLiteral("  查找内容 "),
                                   QStringLiteral("te_Memo"), QStringLiteral("RzBitBtn2:查找")}));
        // Three non-editable entries: an empty one and the two searchable fields.
        QCOMPARE(p.searchField()->count(), 3);
        QCOMPARE(p.searchField()->itemText(0), QString());
        QCOMPARE(p.searchField()->itemText(1), QStringLiteral("主题"));
        QCOMPARE(p.searchField()->itemText(2), QStringLiteral("备注内容"));
        QVERIFY(!p.searchField()->isEditable());

        // The calendar above the tree on the left, the grid above the editor on the right.
        QCOMPARE(p.calendar()->objectName(), QStringLiteral("RzCalendar1"));
        // The calendar's bottom edge lies above the tree's top edge.
        QVERIFY(p.calendar()->geometry().bottom() < p.tree()->geometry().top());
        QCOMPARE(p.tree()->objectName(), QStringLiteral("tvwMemo"));
        QCOMPARE(p.memoGrid()->view()->objectName(), QStringLiteral("GV_NTE"));
        // The grid is read-only; memos are changed in the editor below it.
        QVERIFY(!p.memoGrid()->isEditable());
        QStringList captions;
        for (int c = 0; c < p.memoGrid()->columnCount(); ++c)
            captions << p.memoGrid()->column(c).caption;
        QCOMPARE(captions, titles("序号,提醒日期,主题"));
        // Column 0 offers no filter.
        QVERIFY(!p.memoGrid()->column(0).offersFilter());
        QCOMPARE(p.memoGrid()->column(1).kind, controls::ColumnKind::DateTime);
        QCOMPARE(p.memoGrid()->column(2).kind, controls::ColumnKind::Memo);
        // The grid's parent is a vertical splitter with the editor as its second widget.
        auto *splitter = qobject_cast<QSplitter *>(p.memoGrid()->parentWidget());
        QVERIFY(splitter && splitter->orientation() == Qt::Vertical);
        QCOMPARE(splitter->widget(1), static_cast<QWidget *>(p.editor()));

        // Tab walks the editor in its order; each editor is named after its label.
        QStringList names;
        // The editors come in the order Tab walks them.
        for (controls::BoundEditor *editor : p.editor()->editors())
            names << editor->objectName() + QLatin1Char(':') + editor->label();
        QCOMPARE(names, (QStringList{QStringLiteral("cxDBTextEdit5:主题"), QStringLiteral("cxDBCheckBox2:开启提醒"),
                                     QStringLiteral("cxDBDateEdit9:提醒日期"), QStringLiteral("cxDBMemo6:备注内容")}));
        const QList<controls::BoundEditor *> &chain = p.editor()->editors();
        chain.first()->setFocus();
        // From each editor Tab reaches the next one's focus proxy, or the editor itself when it
        // has none.
        for (qsizetype i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chain.at(i)->focusProxy() ? chain.at(i)->focusProxy() : chain.at(i));
        }
        // The memo text fills the rest of the editor.
        QVERIFY(chain.last()->height() > chain.first()->height() * 3);
    }

    // The rows added there supply the `key` and `modifiers` columns.
    void enterMovesOnExceptInTheMemoText_data() { testing_support::addEnterKeyRows(); }
    // The key moves the focus through the editors, but in the memo text it adds a line break and
    // keeps the focus.
    void enterMovesOnExceptInTheMemoText()
    {
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Harness h;
        h.show();
        h.showMemos();
        const QList<controls::BoundEditor *> &chain = h.panel().editor()->editors();
        chain.at(0)->setFocus();
        for (qsizetype i = 1; i < chain.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            // Each key press must land on the next editor's focus proxy.
            QCOMPARE(QApplication::focusWidget(), chain.at(i)->focusProxy());
        }
        auto *memo = qobject_cast<controls::BoundMemo *>(chain.last());
        // The cursor goes to the end, so the line break follows the root memo's text: "放在根下\n".
        memo->textEdit()->moveCursor(QTextCursor::End);
        QTest::keyClick(memo->textEdit(), key, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memo->textEdit()));
        QCOMPARE(memo->textEdit()->toPlainText(), QStringLiteral("放在根下\n"));
    }
};

// QTEST_MAIN builds a full application object, which the widgets of the main window need.
QTEST_MAIN(MemoPanelTest)
#include "tst_memo_panel.moc"
