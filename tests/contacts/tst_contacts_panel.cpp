// The contacts panel inside the real main window over a real database: a group's list
// and the logs of its first contact, the way from a group to a stored call, the search
// over every group, the row numbers, deleting a contact with its logs, moving contacts
// by dropping them on the tree, the "W" and "M" buttons, the record dialog's two ways
// in, record-tab edits that are never lost, and the panel's layout.
#include "ColumnTexts.h"
#include "LongText.h"
#include "MainWindowHarness.h"
#include "GroupTreeProbe.h"

#include "common/GroupTreeCommands.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "contacts/ContactRecordDialog.h"
#include "contacts/RecordTab.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundEditor.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/DataGrid.h"
#include "controls/GroupTree.h"
#include "data/Dataset.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <optional>

using contacts::ContactsPanel;
using platform::MessageBoxes;
using Button = platform::MessageBoxes::Button;

namespace {

using testing_support::typeText;

// A fixed clock for the harness, so "today" is known. The new-call test compares the stored call
// date with kNow.date() and does not read the system clock.
const QDateTime kNow(QDate(2026, 5, 20), QTime(9, 30, 0));

// Groups 2 and 3 under the root, 4 under 2, and 5 without contacts. Contacts 1 to 3 are
// in group 2, 4 and 6 in group 3, 5 in the root and 7 in group 4. Contact 1 has two
// calls, a visit and a file; contact 2 a call; contact 7 a call.
constexpr qint64 kGroupA = 2, kGroupB = 3, kSubgroup = 4, kEmptyGroup = 5;
// pointOf turns this into a point 5 pixels from the left and 3 above the bottom of the tree's
// viewport, below the tree's nodes. The drop test expects such a drop to move nothing.
constexpr qint64 kNoNode = -1; // a drop on the tree's empty space

// The inserts run in order, and the ids in the comment above follow that order. The log rows name
// contacts 1, 2 and 7 by CUSCAL_CDE, so reordering the contact inserts would give the calls, the
// visit and the file to other people. The doubled quote in O''Neil is SQL escaping for one
// apostrophe. The long mobile of 赵六 is the value the first test measures the mobile column
// against.
void seed(data::Connection &c)
{
    for (const char *sql : {
             "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '甲组')",
             "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '乙组')",
             "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (2, '甲组下级')",
             "INSERT INTO CUSGUP (CUSGUP_PAR_ID, CUSGUP_NAM) VALUES (1, '空组')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MOB, CUSHF_WEB) VALUES (2, '张三', '13900000001', 'www.zhang.example')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MOB) VALUES (2, '李四', '13800000002')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MOB) VALUES (2, '王五', '13900000003')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (3, '张伟')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MOB) VALUES (1, '赵六', '0086-139-1234-5678-000')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (3, 'O''Neil')",
             "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (4, '张明')",
             "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (1, '2026-05-01', '呼出', '报价')",
             "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (1, '2026-05-02', '呼入', '回电')",
             "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (2, '2026-05-03', '呼出', '问候')",
             "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_DTE, CUSCAL_TYP, CUSCAL_NOTE) VALUES (7, '2026-05-04', '呼出', '约见')",
             "INSERT INTO CUSVST (CUSVST_CDE, CUSVST_DTE, CUSVST_NOTE) VALUES (1, '2026-05-05', '拜访')",
             "INSERT INTO CUSFLE (CUSFLE_CDE, CUSFLE_FILE_NAM) VALUES (1, '/tmp/合同.txt')",
         })
        c.execute(QString::fromUtf8(sql));
}

// The main window on a seeded database of its own, with scripted platform services.
struct Harness : testing_support::OwnDatabase, testing_support::MainWindowHarness {
    // OwnDatabase is the first base, so it is built before MainWindowHarness and db.folder()
    // already exists when the window is built. The seed rows go in through the window's own
    // connection before any test shows the window.
    Harness() : MainWindowHarness(db.folder(), kNow) { seed(window.connection()); }

    // Short paths to the panel's parts, all taken from the window on each call.
    ContactsPanel &panel() { return *window.contactsPanel(); }
    data::Dataset &list() { return panel().contactList(); }
    controls::DataGrid &grid() { return *panel().contactGrid(); }
    controls::GroupTree &tree() { return *panel().tree(); }

    // Every test shows the window at the same size, so the geometry checks in layoutAndTabOrder
    // are repeatable.
    void show() { MainWindowHarness::show(QSize(1200, 800)); }

    // Finds the tree node of a group id. selectGroup then selects it through the tree, so the
    // panel reacts as it does to a tree selection.
    QModelIndex node(qint64 groupId) { return testing_support::nodeOf(tree(), groupId); }
    void selectGroup(qint64 groupId) { tree().selectNode(node(groupId)); }

    // The names in the list as displayed.
    QStringList names() { return testing_support::columnTexts(grid(), 1); }
    // Returns an empty string on an empty list instead of reading a field with no current row.
    QString currentName() { return list().isEmpty() ? QString() : list().asString(QStringLiteral("CUSHF_NAM")); }

    // Here item is the index in the panel's field combo box, where 0 is the blank entry (see
    // layoutAndTabOrder). The search tests expect item 0 to change nothing.
    void search(int item, const QString &text) { MainWindowHarness::search(panel(), item, text); }

    // Types into the record tab's editor of `field`, leaving the change in the editor.
    void typeInto(const QString &field, const QString &text)
    {
        // If the field has no line editor, QVERIFY fails the test and returns from this helper
        // only, so nothing is typed.
        auto *edit = qobject_cast<controls::BoundTextEdit *>(panel().recordTab()->editor(field));
        QVERIFY(edit);
        // The record tab is brought to the front first, so its editor is visible and can take
        // focus.
        panel().pages()->setCurrentWidget(panel().recordTab());
        edit->lineEdit()->setFocus();
        // Selecting everything makes the typed text replace the old value. With an empty text,
        // keyClicks types nothing and the selection stays. recordTabKeepsANameThatIsEmptied then
        // removes the selection with Backspace.
        edit->lineEdit()->selectAll();
        QTest::keyClicks(edit->lineEdit(), text);
    }

    // Gives the point a drop lands on. It is the centre of the group's node, or, for kNoNode, a
    // spot in the tree's empty space.
    QPoint pointOf(qint64 groupId)
    {
        if (groupId == kNoNode)
            return QPoint(5, tree().viewport()->height() - 3);
        return tree().visualRect(node(groupId)).center();
    }

    // A closed log counts as zero rows, so the tests can compare counts whether or not the panel
    // opened that log for the current contact.
    int logRows(data::Dataset &log) { return log.isOpen() ? log.rowCount() : 0; }
    int callRows() { return logRows(panel().logs().callLog()); }
    int visitRows() { return logRows(panel().logs().visitLog()); }
    int fileRows() { return logRows(panel().logs().fileLog()); }
};

// Turns a comma-separated literal into a list, for example "张伟,O'Neil" into two names. An empty
// literal gives an empty list rather than the one empty string that split would return.
QStringList names(const char *list)
{
    return list[0] ? QString::fromUtf8(list).split(QLatin1Char(',')) : QStringList();
}

// Every row of every table of the file, as text: what a command left behind.
QString fileContents(data::Connection &connection)
{
    // Lists the tables through sqlite_master in name order. Only entries of type 'table' are read,
    // so a trigger created later does not change this text.
    data::Dataset tables(connection, data::WriteMode::Batch);
    tables.addSql(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    tables.open();
    QStringList rows;
    for (tables.first(); !tables.eof(); tables.next()) {
        data::Dataset table(connection, data::WriteMode::Batch);
        // Each table's rows are read in rowid order. Every row is written as its table name
        // followed by its cells, joined with '|'. Two snapshots are therefore equal only when
        // every table holds the same rows in the same order.
        table.addSql(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(tables.asString(0)));
        table.open();
        for (int row = 0; row < table.rowCount(); ++row) {
            QStringList cells{tables.asString(0)};
            for (int column = 0; column < table.fieldCount(); ++column)
                cells << table.textAt(row, column);
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows.join(QLatin1Char('\n'));
}

// Closes the modal dialog that the next action opens and hands it over just before.
template <class Check>
void whenDialogOpens(Check check)
{
    // The zero timer can only fire once an event loop runs, which here is the modal loop of the
    // dialog that the next action opens. The helper must therefore be called before that action,
    // because the action does not return until the dialog closes. reject() ends the modal loop and
    // the action returns. A failed QVERIFY returns only from the lambda.
    QTimer::singleShot(0, qApp, [check] {
        auto *dialog = qobject_cast<contacts::ContactRecordDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        check(*dialog);
        dialog->reject();
    });
}

} // namespace

// Q_DECLARE_METATYPE lets QTest::addColumn and QFETCH carry the optional answer and the plain
// Button.
Q_DECLARE_METATYPE(std::optional<Button>)
Q_DECLARE_METATYPE(Button)

class ContactsPanelTest : public QObject {
    Q_OBJECT

private slots:
    // The window starts on the root group: its one contact, 赵六, is listed, and the record tab is
    // in front and enabled.
    void startsWithTheRootsContactsAndTheRecordTab()
    {
        Harness h;
        h.show();
        QCOMPARE(h.names(), QStringList{QStringLiteral("赵六")});
        QCOMPARE(h.panel().pages()->currentWidget(), static_cast<QWidget *>(h.panel().recordTab()));
        QVERIFY(h.panel().recordTab()->isEnabled());
        // The list's SQL filters on the root group id 1, so contacts of subgroups are not
        // included.
        QCOMPARE(h.list().sql(), QStringList{QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=1")});
        // Best fitted to the rows, also though the window loads them with its controls held.
        QCoreApplication::processEvents();
        // Column 2 is the mobile column, going by the captions in layoutAndTabOrder. Its width
        // must exceed the width of 赵六's long number in the view's font.
        QTableView *view = h.grid().view();
        QVERIFY(view->columnWidth(2) > view->fontMetrics().horizontalAdvance(QStringLiteral("0086-139-1234-5678-000")));
        // No message box of any kind was shown on the way.
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // Each row gives a group, its listed names, and the call, visit and file counts of its first
    // contact. In group A that first contact is 张三, contact 1: 2 calls, 1 visit and 1 file.
    void selectingAGroupListsItsOwnContactsWithTheFirstOnesLogs_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("visits");
        QTest::addColumn<int>("files");
        QTest::newRow("a group") << kGroupB << names("张伟,O'Neil") << 0 << 0 << 0;
        QTest::newRow("a parent lists no subgroup") << kGroupA << names("张三,李四,王五") << 2 << 1 << 1;
        QTest::newRow("a subgroup") << kSubgroup << names("张明") << 1 << 0 << 0;
        QTest::newRow("the root") << common::GroupTreeCommands::kRootGroupId << names("赵六") << 0 << 0 << 0;
        QTest::newRow("an empty group") << kEmptyGroup << QStringList() << 0 << 0 << 0;
    }
    void selectingAGroupListsItsOwnContactsWithTheFirstOnesLogs()
    {
        QFETCH(qint64, group);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        // Selecting the subgroup first loads 张明's call. The rows that expect zero logs then prove
        // that old log rows are cleared, not merely never loaded.
        h.selectGroup(kSubgroup); // logs of another contact first
        h.selectGroup(group);
        QCOMPARE(h.names(), listed);
        // The first row becomes current, and with no rows there is no current row (-1).
        QCOMPARE(h.grid().currentRow(), listed.isEmpty() ? -1 : 0);
        QTEST(h.callRows(), "calls");
        QTEST(h.visitRows(), "visits");
        QTEST(h.fileRows(), "files");
        // On an empty list the record tab takes no input.
        QCOMPARE(h.panel().recordTab()->isEnabled(), !listed.isEmpty());
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void groupWithMegabyteValuesShowsAtOnce_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("备注: the record tab's memo") << QStringLiteral("CUSHF_MEMO");
        QTest::newRow("工作单位: a list column and a line") << QStringLiteral("CUSHF_INC");
        QTest::newRow("个人爱好: a list column and a memo") << QStringLiteral("CUSHF_LIKE");
    }
    // Stores a value built by longParagraph(5'000'000) in one field of 张伟, then times opening
    // group B, processing events and repainting against a 1000 ms limit. The field differs per
    // row: a memo only, a list column shown in a line editor, or a list column shown in a memo.
    void groupWithMegabyteValuesShowsAtOnce()
    {
        QFETCH(QString, field);
        Harness h;
        const QString huge = testing_support::longParagraph(5'000'000);
        // The value is bound as the parameter :V, not pasted into the SQL text.
        h.window.connection().execute(QStringLiteral("UPDATE CUSHF SET %1=:V WHERE CUSHF_NAM='张伟'").arg(field),
                                      {{QStringLiteral("V"), huge}});
        h.show();

        QElapsedTimer clock;
        clock.start();
        h.selectGroup(kGroupB);
        QCoreApplication::processEvents();
        h.window.repaint();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QCOMPARE(h.names(), names("张伟,O'Neil"));
        // The record tab's editor holds the whole value.
        QWidget *editor = h.panel().recordTab()->findChild<controls::BoundEditor *>(QStringLiteral("te_") + field);
        // The record tab's editor is found by the object name "te_" plus the field. Whether it is
        // a memo or a line editor, it must hold the whole value, not a shortened one.
        if (const auto *memo = qobject_cast<controls::BoundMemo *>(editor))
            QCOMPARE(memo->text(), huge);
        else if (const auto *line = qobject_cast<controls::BoundTextEdit *>(editor))
            QCOMPARE(line->text(), huge);
        else
            QFAIL("no editor of the field");
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // The usual path: pick group A, open the call tab, insert a call, type a note, then click
    // another contact.
    void typicalRoadStoresANewCallAndItsSummary()
    {
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        QCOMPARE(h.currentName(), QStringLiteral("张三"));
        // Page 1 is the call log. Its tab caption is checked so that a reordering of the pages
        // shows up here.
        h.panel().pages()->setCurrentIndex(1);
        QCOMPARE(h.panel().pages()->tabText(1), QStringLiteral("通话记录"));
        QWidget *callPage = h.panel().pages()->currentWidget();
        QTest::mouseClick(callPage->findChild<QToolButton *>(QStringLiteral("BtnInsertRecord")), Qt::LeftButton);
        // Stored at once, dated today.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSCAL WHERE CUSCAL_CDE=1")), 3);
        // The new call is taken to be the one with the highest CUSCAL_ID. Its date must equal
        // kNow's date.
        const QVariant id = h.stored(QStringLiteral("SELECT MAX(CUSCAL_ID) FROM CUSCAL"));
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSCAL_DTE FROM CUSCAL WHERE CUSCAL_ID=") + id.toString()).toDate(),
                 kNow.date());

        auto *note = callPage->findChild<controls::BoundMemo *>(QStringLiteral("me_CUSCAL_NOTE"));
        note->textEdit()->setFocus();
        typeText(note->textEdit(), QStringLiteral("约下周面谈"));
        // Another contact, chosen with the mouse in the list.
        QTableView *view = h.grid().view();
        // Clicks the name cell of row 1 (李四) in the grid. Leaving 张三 this way must write the note
        // that is still being typed.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 1)).center());
        QCOMPARE(h.currentName(), QStringLiteral("李四"));
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL WHERE CUSCAL_ID=") + id.toString()).toString(),
                 QStringLiteral("约下周面谈"));
        // The call log now shows 李四's single seeded call, not 张三's.
        QCOMPARE(h.callRows(), 1); // 李四's call
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // Each row gives the field item and text searched for, the names listed afterwards, and the
    // call count of the contact then current.
    void searchCoversEveryGroupAndLeavesTheTreeAlone_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listed"); // the list afterwards
        QTest::addColumn<int>("calls");          // the logs afterwards
        const QStringList groupA = names("张三,李四,王五");
        // Item 1 is the name, 2 the mobile and 9 the web site. "139" matches 张三 and 王五, and also
        // 赵六's "0086-139-…", but not 李四's 138 number. Every match lists contacts from several
        // groups.
        QTest::newRow("name, one character") << 1 << QStringLiteral("张") << names("张三,张伟,张明") << 2;
        QTest::newRow("mobile") << 2 << QStringLiteral("139") << names("张三,王五,赵六") << 2;
        QTest::newRow("web site") << 9 << QStringLiteral("zhang") << names("张三") << 2;
        QTest::newRow("an apostrophe as typed") << 1 << QStringLiteral("O'N") << names("O'Neil") << 0;
        QTest::newRow("nothing found empties the logs") << 1 << QStringLiteral("无此人") << QStringList() << 0;
        // These two rows expect the search to leave group A's list as it was.
        QTest::newRow("item 0 changes nothing") << 0 << QStringLiteral("张") << groupA << 2;
        QTest::newRow("an empty text changes nothing") << 1 << QString() << groupA << 2;
    }
    void searchCoversEveryGroupAndLeavesTheTreeAlone()
    {
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        // Row 1 (李四) is chosen, so a search that changes nothing must keep that row and 李四's one
        // call.
        h.grid().setCurrentRow(1); // 李四: a search that changes nothing keeps the row
        const QStringList before = h.list().sql();
        h.search(item, text);
        QCOMPARE(h.names(), listed);
        QCOMPARE(controls::GroupTree::groupId(h.tree().selectedNode()), kGroupA);
        // The no-op rows are told apart from the others by their expected list.
        if (listed == names("张三,李四,王五")) {
            QCOMPARE(h.list().sql(), before);
            QCOMPARE(h.currentName(), QStringLiteral("李四"));
            QCOMPARE(h.callRows(), 1);
        } else {
            // A real search replaces the list's SQL with two parts. The first ends in "WHERE 1=1
            // and" and has no group condition, which is why results come from every group.
            QCOMPARE(h.list().sql().size(), 2);
            QCOMPARE(h.list().sql().at(0), QStringLiteral("SELECT * FROM CUSHF WHERE 1=1 and"));
            QCOMPARE(h.grid().currentRow(), listed.isEmpty() ? -1 : 0);
            QTEST(h.callRows(), "calls");
            // As with a group selection, an empty result disables the record tab.
            QCOMPARE(h.panel().recordTab()->isEnabled(), !listed.isEmpty());
        }
        QVERIFY(h.boxes.calls().isEmpty());
    }

    // The number column can be neither filtered nor sorted, and it numbers rows as displayed, not
    // as stored.
    void rowNumbersFollowTheDisplayOrder()
    {
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        QVERIFY(!h.grid().column(0).offersFilter());
        QVERIFY(!h.grid().column(0).sorts());
        auto numbers = [&h] { return testing_support::columnTexts(h.grid(), 0); };
        QCOMPARE(numbers(), (QStringList{"1", "2", "3"}));
        // Sorting by mobile, descending, orders 13900000003, 13900000001, 13800000002, which is
        // 王五, 张三, 李四. The numbers stay 1, 2, 3 down the screen.
        h.grid().sortBy(2, controls::SortState::Descending); // by mobile
        QCOMPARE(h.names(), names("王五,张三,李四"));
        QCOMPARE(numbers(), (QStringList{"1", "2", "3"}));
        controls::FilterCriteria filter;
        // Filters out 王五, leaving two rows numbered 1 and 2.
        filter.setColumnFilter(1, controls::FilterNode::condition(1, controls::FilterOp::NotEqual, QStringLiteral("王五")));
        h.grid().setFilter(filter);
        QCOMPARE(h.names(), names("张三,李四"));
        QCOMPARE(numbers(), (QStringList{"1", "2"}));
        // rowNumberText counts from one: row index 1 gives "2".
        QCOMPARE(h.panel().rowNumberText(1), QStringLiteral("2"));
    }

    // An empty answer means no question is expected at all. The last row also leaves a call
    // unsaved before the delete.
    void deleteAsksAndRemovesTheContactWithItsLogs_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<bool>("editingACall"); // a call of the contact still being typed
        QTest::addColumn<std::optional<Button>>("answer"); // none: no question at all
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("empty list: no question") << kEmptyGroup << false << std::optional<Button>() << QStringList();
        QTest::newRow("cancel changes nothing") << kGroupA << false << std::optional<Button>(Button::Cancel)
                                                << names("张三,李四,王五");
        QTest::newRow("ok removes it") << kGroupA << false << std::optional<Button>(Button::Ok) << names("李四,王五");
        QTest::newRow("ok while a call is typed") << kGroupA << true << std::optional<Button>(Button::Ok)
                                                  << names("李四,王五");
    }
    void deleteAsksAndRemovesTheContactWithItsLogs()
    {
        QFETCH(qint64, group);
        QFETCH(bool, editingACall);
        QFETCH(std::optional<Button>, answer);
        QFETCH(QStringList, listed);
        Harness h;
        h.show();
        h.selectGroup(group);
        if (editingACall) {
            // Adds a call and types its note without saving it. The cancel case then expects this
            // pending call among contact 1's log rows (3 instead of 2).
            h.panel().logs().addCall();
            h.panel().logs().callLog().setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("未写完"));
        }
        // The count is taken after the pending call exists, so Cancel must leave the file exactly
        // as it is at this point.
        const qlonglong callsBefore = h.count(QStringLiteral("SELECT COUNT(*) FROM CUSCAL"));
        if (answer)
            h.boxes.enqueueAnswer(*answer);
        QTest::mouseClick(h.panel().deleteContactButton(), Qt::LeftButton);

        QCOMPARE(h.names(), listed);
        if (!answer) {
            QVERIFY(h.boxes.calls().isEmpty());
            return;
        }
        // Exactly one box: an Ask with the panel's caption, text, OK/Cancel buttons and the
        // question icon.
        QCOMPARE(h.boxes.calls().size(), 1);
        const auto question = h.boxes.calls().at(0);
        QCOMPARE(question.kind, MessageBoxes::Kind::Ask);
        QCOMPARE(question.caption, QStringLiteral("删除确认"));
        QCOMPARE(question.text, QStringLiteral("确定要删除该客户所有资料吗？"));
        QCOMPARE(question.buttons, MessageBoxes::OkCancel);
        QCOMPARE(question.icon, MessageBoxes::Icon::Question);
        if (*answer == Button::Cancel) {
            QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSCAL")), callsBefore);
            QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSHF WHERE CUSHF_CDE=1")), 1);
            QCOMPARE(h.callRows(), editingACall ? 3 : 2);
            return;
        }
        // After OK, contact 1 is gone from CUSHF along with its calls, visits and files.
        for (const char *table : {"CUSHF WHERE CUSHF_CDE=1", "CUSCAL WHERE CUSCAL_CDE=1", "CUSVST WHERE CUSVST_CDE=1",
                                  "CUSFLE WHERE CUSFLE_CDE=1"})
            QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table)), 0);
        // Contact 2's call remains, so only the deleted contact's logs go.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSCAL WHERE CUSCAL_CDE=2")), 1);
        // The next contact with its logs.
        QCOMPARE(h.currentName(), QStringLiteral("李四"));
        QCOMPARE(h.callRows(), 1);
        QCOMPARE(h.visitRows(), 0);
        QCOMPARE(h.fileRows(), 0);
        // The question is still the only box, so no error followed the delete.
        QCOMPARE(h.boxes.calls().size(), 1); // no error
    }

    // The list filtered to the contacts with an e-mail address: each delete removes the
    // contact the list shows as current and lands on the next one shown, never on one
    // the filter hides; with none shown, "删除客户" asks nothing and deletes nothing.
    void deleteUnderAFilterActsOnShownContactsOnly()
    {
        // Adds four contacts to group 5, two of them with an e-mail address. The INSERT … SELECT
        // then gives each of the four one call.
        Harness h;
        for (const char *sql : {
                 "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_E_MAIL) VALUES (5, '甲', 'a@example.com')",
                 "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (5, '乙')",
                 "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_E_MAIL) VALUES (5, '丙', 'c@example.com')",
                 "INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM) VALUES (5, '丁')",
                 "INSERT INTO CUSCAL (CUSCAL_CDE, CUSCAL_TYP) SELECT CUSHF_CDE, '呼出' FROM CUSHF WHERE CUSHF_GUP_ID=5",
             })
            h.window.connection().execute(QString::fromUtf8(sql));
        h.show();
        h.selectGroup(kEmptyGroup);
        controls::DataGrid &grid = h.grid();
        // Keeps only rows with a non-blank e-mail, so 乙 and 丁 are hidden while 甲 and 丙 are shown.
        grid.applyFilterChoice(grid.columnByName(QStringLiteral("GV_CUSHFCUSHF_E_MAIL")),
                               controls::FilterDropDown::Choice::NonBlanks);
        QCOMPARE(h.names(), names("甲,丙"));
        auto *name = qobject_cast<controls::BoundTextEdit *>(h.panel().recordTab()->editor(QStringLiteral("CUSHF_NAM")));
        QVERIFY(name);

        h.boxes.enqueueAnswer(Button::Ok);
        QTest::mouseClick(h.panel().deleteContactButton(), Qt::LeftButton);
        // Waits for the current row to settle. After 甲 is deleted, the current row must be 丙, the
        // next contact shown, and not the hidden 乙 that comes next in storage.
        QTRY_COMPARE(grid.currentRow(), 0);
        QCOMPARE(h.names(), names("丙"));
        QCOMPARE(h.currentName(), QStringLiteral("丙"));
        // The record tab's name editor follows the current row, and so does the call log (丙's one
        // call).
        QCOMPARE(name->lineEdit()->text(), QStringLiteral("丙"));
        QCOMPARE(h.callRows(), 1);

        h.boxes.enqueueAnswer(Button::Ok);
        QTest::mouseClick(h.panel().deleteContactButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(h.names(), QStringList());
        QCOMPARE(grid.currentRow(), -1);
        QVERIFY(!h.panel().recordTab()->isEnabled());
        // With the list empty, the record tab is disabled and shows nothing, not a hidden contact.
        QCOMPARE(name->lineEdit()->text(), QString()); // not the hidden 乙 or 丁
        QCOMPARE(h.callRows(), 0);

        // A third click, with no contact shown: no question is asked (still two boxes), and the
        // hidden 乙 and 丁 stay with their two calls.
        QTest::mouseClick(h.panel().deleteContactButton(), Qt::LeftButton); // nothing shown: no question
        QCOMPARE(h.boxes.calls().size(), 2);
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSHF WHERE CUSHF_GUP_ID=5")), 2);
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSCAL WHERE CUSCAL_CDE IN "
                                        "(SELECT CUSHF_CDE FROM CUSHF WHERE CUSHF_NAM IN ('乙','丁'))")),
                 2);
    }

    // The list filtered to a name no contact of the chosen group has: the record tab, the
    // logs and the commands see no contact, though the group has some.
    void aGroupWhoseContactsAreAllFilteredOutShowsNoContact()
    {
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        controls::DataGrid &grid = h.grid();
        // The filter is set while group A is shown. It stays on when group B is picked, and it
        // hides both of group B's contacts.
        grid.applyFilterChoice(grid.columnByName(QStringLiteral("GV_CUSHFCUSHF_NAM")), controls::FilterDropDown::Choice::Value,
                               QStringLiteral("张三"));

        h.selectGroup(kGroupB); // 张伟 and O'Neil
        QCoreApplication::processEvents();

        QCOMPARE(h.names(), QStringList());
        QVERIFY(!grid.showsCurrentRow());
        QVERIFY(!h.panel().recordTab()->isEnabled());
        // Every record-tab editor, reached through its focus proxy, must refuse input. The label
        // names the editor that fails.
        for (controls::BoundEditor *editor : h.panel().recordTab()->editors())
            QVERIFY2(!editor->focusProxy()->isEnabled(), qPrintable(editor->label()));
        QCOMPARE(qobject_cast<controls::BoundTextEdit *>(h.panel().recordTab()->editor(QStringLiteral("CUSHF_NAM")))->text(),
                 QString()); // not a hidden contact's name
        QCOMPARE(h.callRows() + h.visitRows() + h.fileRows(), 0);
        // The call log is queried with a condition containing "1=0", so it can match no contact.
        QVERIFY(h.panel().logs().callLog().sql().join(QString()).contains(QStringLiteral("1=0"))); // the logs of no contact
        // An answer is queued in case the click asks. The row count below then shows that nothing
        // was deleted even so.
        h.boxes.enqueueAnswer(Button::Ok);
        QTest::mouseClick(h.panel().deleteContactButton(), Qt::LeftButton);
        QVERIFY(h.boxes.calls().isEmpty());
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSHF WHERE CUSHF_GUP_ID=3")), 2);

        // Clearing the filter shows 张伟 again as current, with the record tab enabled and filled.
        // The checks wait with QTRY because this happens after events are processed.
        grid.clearFilter(); // the group's first contact is shown again, with its record
        QTRY_VERIFY(h.panel().recordTab()->isEnabled());
        QCOMPARE(h.currentName(), QStringLiteral("张伟"));
        auto *name = qobject_cast<controls::BoundTextEdit *>(h.panel().recordTab()->editor(QStringLiteral("CUSHF_NAM")));
        QVERIFY(name);
        QCOMPARE(name->lineEdit()->text(), QStringLiteral("张伟"));
    }

    // A delete of several statements changes nothing when one of them fails, the last
    // one included: the file holds what it held, the error is shown, the screen still
    // shows the rows, and no later write finishes the delete halfway.
    void deletesAreAllOrNothing_data()
    {
        // Each row names the delete and the table whose delete a trigger makes fail. The row names
        // mark that table's statement as the first or the last of that delete.
        QTest::addColumn<bool>("group");      // the group delete, else the contact delete
        QTest::addColumn<QString>("refusing"); // the table whose delete fails
        QTest::newRow("contact: its row, the last") << false << "CUSHF";
        QTest::newRow("contact: its visits") << false << "CUSVST";
        QTest::newRow("contact: its calls, the first") << false << "CUSCAL";
        QTest::newRow("group: its row, the last") << true << "CUSGUP";
        QTest::newRow("group: its contacts, the first") << true << "CUSHF";
    }
    void deletesAreAllOrNothing()
    {
        QFETCH(bool, group);
        QFETCH(QString, refusing);
        Harness h;
        h.show();
        // The group case deletes the subgroup, which has 张明 and one call. The contact case deletes
        // 张三 from group A.
        h.selectGroup(group ? kSubgroup : kGroupA);
        const QStringList listed = h.names();
        // The snapshot is taken before the trigger exists, and fileContents reads tables only, so
        // both snapshots can be compared directly.
        const QString stored = fileContents(h.window.connection());
        h.window.connection().execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, '拒绝删除'); END").arg(refusing));
        h.boxes.enqueueAnswer(Button::Ok);

        QTest::mouseClick(group ? h.panel().deleteGroupButton() : h.panel().deleteContactButton(), Qt::LeftButton);

        // Two boxes: the confirmation, then an error that carries the database's message.
        QCOMPARE(h.boxes.calls().size(), 2);
        QCOMPARE(h.boxes.calls().at(1).kind, MessageBoxes::Kind::Error);
        QVERIFY(h.boxes.calls().at(1).text.contains(QStringLiteral("拒绝删除")));
        // The file is unchanged, and the tree, the list, the current contact and its call count
        // are as they were before.
        QCOMPARE(fileContents(h.window.connection()), stored);
        QVERIFY(h.node(group ? kSubgroup : kGroupA).isValid());
        QCOMPARE(h.names(), listed);
        QCOMPARE(h.currentName(), listed.first());
        QCOMPARE(h.callRows(), group ? 1 : 2);

        // Reloading writes what the list still holds: nothing of the failed delete.
        h.window.connection().execute(QStringLiteral("DROP TRIGGER refuse"));
        // Switching away and back reloads the group and gives the panel a chance to write what it
        // holds. The file must still match the snapshot, so no part of the failed delete was kept
        // to be written later.
        h.selectGroup(kGroupB);
        h.selectGroup(group ? kSubgroup : kGroupA);
        QCOMPARE(fileContents(h.window.connection()), stored);
        QCOMPARE(h.names(), listed);
    }

    // Each row gives the group shown, an optional name search, the row made current (-1: none),
    // the node dropped on, and the names listed after the drop. It also gives the group stored for
    // the dragged contact and the call count of the contact then current.
    void droppingOnTheTreeMovesTheCurrentContact_data()
    {
        QTest::addColumn<qint64>("group");    // selected before
        QTest::addColumn<QString>("search");  // a name searched for first, or none
        QTest::addColumn<int>("row");         // the row dragged
        QTest::addColumn<qint64>("target");   // the group of the node dropped on
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<qint64>("storedGroup"); // of the contact dragged (0: none dragged)
        QTest::addColumn<int>("calls");
        // 张三 moves to group B and leaves group A's list. The current contact is then 李四, with one
        // call.
        QTest::newRow("another group") << kGroupA << QString() << 0 << kGroupB << names("李四,王五") << kGroupB << 1;
        QTest::newRow("its own group") << kGroupA << QString() << 1 << kGroupA << names("张三,李四,王五") << kGroupA << 2;
        QTest::newRow("empty space") << kGroupA << QString() << 0 << kNoNode << names("张三,李四,王五") << kGroupA << 2;
        // A search result is not reloaded as a group when a contact moves. The list keeps all
        // three matches, and only the dragged contact's group changes.
        QTest::newRow("from a search result") << kGroupA << QStringLiteral("张") << 0 << kGroupB
                                              << names("张三,张伟,张明") << kGroupB << 2;
        QTest::newRow("the last contact of a group") << kSubgroup << QString() << 0 << kGroupB << QStringList()
                                                     << kGroupB << 0;
        QTest::newRow("an empty list") << kEmptyGroup << QString() << -1 << kGroupB << QStringList() << qint64(0) << 0;
    }
    void droppingOnTheTreeMovesTheCurrentContact()
    {
        QFETCH(qint64, group);
        QFETCH(QString, search);
        QFETCH(int, row);
        QFETCH(qint64, target);
        QFETCH(QStringList, listed);
        QFETCH(qint64, storedGroup);
        Harness h;
        h.show();
        h.selectGroup(group);
        if (!search.isEmpty())
            h.search(1, search);
        QString code;
        if (row >= 0) {
            h.grid().setCurrentRow(row);
            // The dragged contact is remembered by its code, so its stored group can be checked
            // after the list changes.
            code = h.list().asString(QStringLiteral("CUSHF_CDE"));
        }
        QVERIFY(h.panel().acceptsContactDrop());
        // Emits the tree's drop signal with a point, standing for a real drag and drop. pointOf
        // decides which node or which empty space is hit.
        emit h.tree().rowDropped(h.pointOf(target));

        QCOMPARE(h.names(), listed);
        // The drop leaves the tree's selection on the group picked before; it does not select the
        // target.
        QCOMPARE(controls::GroupTree::groupId(h.tree().selectedNode()), group);
        // When no row was dragged, there is no code and nothing stored to check.
        if (!code.isEmpty())
            QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_GUP_ID FROM CUSHF WHERE CUSHF_CDE=") + code).toLongLong(),
                     storedGroup);
        QTEST(h.callRows(), "calls");
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void webAndMailButtonsAskTheShell_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("opened"); // empty: nothing
        // RzBitBtn3 is the W button and RzBitBtn4 the M button. Row 0 (张三) has a web site. Row 1
        // (李四) has none, and no seeded contact has an e-mail, so M opens just "mailto:".
        QTest::newRow("W with an address") << QStringLiteral("RzBitBtn3") << 0 << QStringLiteral("www.zhang.example");
        QTest::newRow("W with an empty field") << QStringLiteral("RzBitBtn3") << 1 << QString();
        QTest::newRow("M whatever the e-mail") << QStringLiteral("RzBitBtn4") << 1 << QStringLiteral("mailto:");
    }
    void webAndMailButtonsAskTheShell()
    {
        QFETCH(QString, button);
        QFETCH(int, row);
        QFETCH(QString, opened);
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        h.grid().setCurrentRow(row);
        QTest::mouseClick(h.panel().recordTab()->findChild<QPushButton *>(button), Qt::LeftButton);
        if (opened.isEmpty()) {
            // With an empty web field, W makes no shell request.
            QVERIFY(h.shell.calls().isEmpty());
        } else {
            QCOMPARE(h.shell.calls().size(), 1);
            QCOMPARE(h.shell.calls().at(0).target, opened);
        }
    }

    // Each row leaves a typed mobile number unsaved in the record tab, then does one thing that
    // moves away from it.
    void recordTabEditsAreNeverLost_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("another contact") << QStringLiteral("contact");
        QTest::newRow("another group") << QStringLiteral("group");
        QTest::newRow("a search") << QStringLiteral("search");
        QTest::newRow("a drop") << QStringLiteral("drop");
        QTest::newRow("the program's close") << QStringLiteral("close");
    }
    void recordTabEditsAreNeverLost()
    {
        QFETCH(QString, then);
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        // The number goes to 张三, contact 1, who is current after selecting group A.
        h.typeInto(QStringLiteral("CUSHF_MOB"), QStringLiteral("13711112222"));
        if (then == QLatin1String("contact"))
            h.grid().setCurrentRow(2);
        else if (then == QLatin1String("group"))
            h.selectGroup(kGroupB);
        else if (then == QLatin1String("search"))
            h.search(1, QStringLiteral("李"));
        else if (then == QLatin1String("drop"))
            emit h.tree().rowDropped(h.pointOf(kGroupB));
        else
            QVERIFY(h.window.close());
        // Whichever way the editor was left, contact 1's mobile reaches the file, and no box is
        // shown.
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_MOB FROM CUSHF WHERE CUSHF_CDE=1")).toString(),
                 QStringLiteral("13711112222"));
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void recordTabKeepsANameThatIsEmptied_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("another contact clicked") << QStringLiteral("click");
        QTest::newRow("another contact, the editor not left") << QStringLiteral("contact");
        QTest::newRow("another group") << QStringLiteral("group");
        QTest::newRow("the program's close") << QStringLiteral("close");
    }
    // An emptied name is refused and told once; whatever would post the contact stops,
    // and the emptied editor keeps the focus for the user to mend it or to take it
    // back with Escape.
    void recordTabKeepsANameThatIsEmptied()
    {
        QFETCH(QString, then);
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        const QString sql = QStringLiteral("SELECT CUSHF_NAM FROM CUSHF WHERE CUSHF_CDE=1");
        const QVariant name = h.stored(sql);
        // Selects the whole name. Backspace then deletes it, leaving the line empty while it still
        // has focus.
        h.typeInto(QStringLiteral("CUSHF_NAM"), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        // The focused line edit is kept so the checks can find it after the attempt to move away.
        QWidget *nameLine = QApplication::focusWidget();
        if (then == QLatin1String("click"))
            QTest::mouseClick(h.grid().view()->viewport(), Qt::LeftButton, {},
                              h.grid().view()->visualRect(h.grid().view()->model()->index(1, 1)).center());
        else if (then == QLatin1String("contact"))
            h.grid().setCurrentRow(1);
        else if (then == QLatin1String("group"))
            h.selectGroup(kGroupB);
        else
            QVERIFY(!h.window.close()); // the question's default answer: stay
        QCoreApplication::processEvents();
        // The stored name stays as it was, and exactly one box is shown. On close it is the Ask,
        // with the message prefixed by tab and field; otherwise it is the plain error.
        QCOMPARE(h.stored(sql), name);
        QCOMPARE(h.boxes.calls().size(), 1);
        const platform::ScriptedMessageBoxes::Call box = h.boxes.calls().at(0);
        if (then == QLatin1String("close")) {
            QCOMPARE(box.kind, platform::MessageBoxes::Kind::Ask);
            QVERIFY2(box.text.contains(QStringLiteral("客户资料：姓名：姓名不能为空，请输入正确的姓名！")), qPrintable(box.text));
        } else {
            QCOMPARE(box.kind, platform::MessageBoxes::Kind::Error);
            QCOMPARE(box.text, QStringLiteral("姓名不能为空，请输入正确的姓名！"));
        }
        // Contact 1 is still current, so the move to another contact or group stopped.
        QCOMPARE(h.list().asInteger(QStringLiteral("CUSHF_CDE")), 1);
        QCOMPARE(qobject_cast<QLineEdit *>(nameLine)->text(), QString());
        // Focus returns to the emptied line, perhaps only after events, hence QTRY.
        QTRY_COMPARE(QApplication::focusWidget(), nameLine);

        // Escape puts back the stored name. After that a close asks nothing and succeeds, and the
        // name in the file is still unchanged.
        QTest::keyClick(nameLine, Qt::Key_Escape);
        QCOMPARE(qobject_cast<QLineEdit *>(nameLine)->text(), name.toString());
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.stored(sql), name);
    }

    // A close with a refused date on the record tab asks: staying keeps everything to
    // be mended; closing without the date writes the rest of the contact.
    void closeWithARefusedDateAsks_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::newRow("stay and mend it") << Button::No;
        QTest::newRow("close without it") << Button::Yes;
    }
    // The department is typed first, then an invalid date is typed into the birthday editor, and
    // the window is closed against the queued answer.
    void closeWithARefusedDateAsks()
    {
        QFETCH(Button, answer);
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        auto *department = qobject_cast<controls::BoundTextEdit *>(h.panel().recordTab()->editor(QStringLiteral("CUSHF_DEP")));
        department->lineEdit()->setFocus();
        typeText(department->lineEdit(), QStringLiteral("采购部"));
        auto *birthday = qobject_cast<controls::BoundDateEdit *>(h.panel().recordTab()->editor(QStringLiteral("CUSHF_BIR")));
        QVERIFY(birthday);
        // Moving focus away from the department is what hands its text over to the contact.
        birthday->lineEdit()->setFocus(); // the department is handed over
        // 30 February does not exist, so the birthday is refused.
        QTest::keyClicks(birthday->lineEdit(), QStringLiteral("1985/02/30"));
        h.boxes.enqueueAnswer(answer);

        const bool closed = h.window.close();

        // Yes closes the window and No keeps it open. Either way one Ask is shown, naming tab and
        // field, and the invalid birthday is never stored.
        QCOMPARE(closed, answer == Button::Yes);
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.boxes.calls().at(0).kind, platform::MessageBoxes::Kind::Ask);
        QVERIFY2(h.boxes.calls().at(0).text.contains(QStringLiteral("客户资料：出生日期：无效日期")),
                 qPrintable(h.boxes.calls().at(0).text));
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_BIR FROM CUSHF WHERE CUSHF_CDE=1")), QVariant());
        // Closing without the date still writes the department.
        if (closed) {
            QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_DEP FROM CUSHF WHERE CUSHF_CDE=1")).toString(),
                     QStringLiteral("采购部"));
            return;
        }
        // Staying writes nothing yet: the department is not stored, and the invalid date stays in
        // its editor with focus, ready to be mended.
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_DEP FROM CUSHF WHERE CUSHF_CDE=1")), QVariant());
        QCOMPARE(birthday->text(), QStringLiteral("1985/02/30"));
        QTRY_COMPARE(QApplication::focusWidget(), birthday->lineEdit());
        birthday->lineEdit()->selectAll();
        // A valid date replaces it, and then the close writes both the birthday and the
        // department.
        QTest::keyClicks(birthday->lineEdit(), QStringLiteral("1985/02/28"));
        QVERIFY(h.window.close());
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_BIR FROM CUSHF WHERE CUSHF_CDE=1")), QVariant(QDate(1985, 2, 28)));
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_DEP FROM CUSHF WHERE CUSHF_CDE=1")).toString(),
                 QStringLiteral("采购部"));
    }

    void theWindowHoldsAndWritesTheContactDatasets()
    {
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        contacts::ContactLogs &logs = h.panel().logs();
        const QList<data::Dataset *> held{&h.list(), &logs.callLog(), &logs.fileLog(), &logs.visitLog()};
        // Pausing the window's data controls must mark the list and all three logs, and resuming
        // must clear the mark on each of them.
        h.window.pauseDataControls();
        for (data::Dataset *dataset : held)
            QVERIFY(dataset->controlsDisabled());
        h.window.resumeDataControls();
        for (data::Dataset *dataset : held)
            QVERIFY(!dataset->controlsDisabled());

        // A call and a record-tab edit still being typed both reach the file at the close.
        logs.addCall();
        logs.callLog().setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("close-call"));
        h.list().setValue(QStringLiteral("CUSHF_QQ"), QStringLiteral("888"));
        QVERIFY(h.window.close());
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM CUSCAL WHERE CUSCAL_CDE=1 AND CUSCAL_NOTE='close-call'")), 1);
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_QQ FROM CUSHF WHERE CUSHF_CDE=1")).toString(), QStringLiteral("888"));
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void theRecordDialogOpensForANewOrTheCurrentContact_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("新客户") << QStringLiteral("button");
        QTest::newRow("新增客户 in the tree's menu") << QStringLiteral("menu");
        QTest::newRow("a double click on a row") << QStringLiteral("double click");
    }
    void theRecordDialogOpensForANewOrTheCurrentContact()
    {
        QFETCH(QString, way);
        Harness h;
        h.show();
        h.selectGroup(kGroupA);
        h.grid().setCurrentRow(1);
        // The mobile typed for 李四 (contact 2) must be written before the dialog opens, whichever
        // way it is opened.
        h.typeInto(QStringLiteral("CUSHF_MOB"), QStringLiteral("13700000000")); // written before the dialog opens
        bool opened = false;
        // The button and the menu open the dialog for a new contact. The double click opens it for
        // the current one.
        const bool forNew = way != QLatin1String("double click");
        // Set up before the action, because the action blocks until the dialog closes. The check
        // records that the dialog opened.
        whenDialogOpens([&](contacts::ContactRecordDialog &dialog) {
            opened = true;
            data::Dataset &table = dialog.table();
            // A new contact is being inserted with group A as its group. A double click shows 李四,
            // the contact double-clicked.
            QCOMPARE(table.state() == data::DatasetState::Inserting, forNew);
            if (forNew)
                QCOMPARE(table.asInteger(QStringLiteral("CUSHF_GUP_ID")), kGroupA);
            else
                QCOMPARE(table.asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("李四"));
        });
        if (way == QLatin1String("button")) {
            QTest::mouseClick(h.panel().newContactButton(), Qt::LeftButton);
        } else if (way == QLatin1String("menu")) {
            // The tree menu's new-row action is enabled and captioned 新增客户 before it is triggered.
            QVERIFY(h.panel().treeCommands().newRowAction()->isEnabled());
            QCOMPARE(h.panel().treeCommands().newRowAction()->text(), QStringLiteral("新增客户"));
            h.panel().treeCommands().newRowAction()->trigger();
        } else {
            QTableView *view = h.grid().view();
            const QPoint cell = view->visualRect(view->model()->index(1, 2)).center();
            // The single click makes the mobile cell of row 1 (李四) current, then the double click
            // opens it.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        }
        QVERIFY(opened);
        QCOMPARE(h.stored(QStringLiteral("SELECT CUSHF_MOB FROM CUSHF WHERE CUSHF_CDE=2")).toString(),
                 QStringLiteral("13700000000"));
        // Back on the contact it was on.
        QCOMPARE(h.names(), names("张三,李四,王五"));
        QCOMPARE(h.currentName(), QStringLiteral("李四"));
        QCOMPARE(h.callRows(), 1);
        QVERIFY(h.boxes.calls().isEmpty());
    }

    void layoutAndTabOrder()
    {
        Harness h;
        h.show();
        ContactsPanel &p = h.panel();
        QStringList bar;
        // Builds a listing of the toolbar: "|" for separators, text for tool buttons and labels,
        // and the object name for any other widget (the combo box and the search line).
        for (QAction *action : p.toolBar()->actions()) {
            if (action->isSeparator()) {
                bar << QStringLiteral("|");
                continue;
            }
            QWidget *w = p.toolBar()->widgetForAction(action);
            if (auto *button = qobject_cast<QToolButton *>(w))
                bar << button->text();
            else if (auto *label = qobject_cast<QLabel *>(w))
                bar << label->text();
            else
                bar << w->objectName();
        }
        QCOMPARE(bar, (QStringList{QStringLiteral("新组别"), QStringLiteral("刪除组别"), QStringLiteral("|"),
                                   QStringLiteral("新客户"), QStringLiteral("删除客户"), QStringLiteral("  查找字段 "),
                                   QStringLiteral("cb_Field"), QStringLiteral("  查找内容 "), QStringLiteral("te_Search"),
                                   QStringLiteral("查找")}));
        // The search field has 14 fixed entries, a blank first and 个人爱好 last, and no free text can
        // be typed into it.
        QCOMPARE(p.searchField()->count(), 14);
        QCOMPARE(p.searchField()->itemText(0), QString());
        QCOMPARE(p.searchField()->itemText(13), QStringLiteral("个人爱好"));
        QVERIFY(!p.searchField()->isEditable());

        QCOMPARE(p.tree()->width(), 200);
        QCOMPARE(p.contactGrid()->height(), 144);
        QCOMPARE(p.contactGrid()->view()->objectName(), QStringLiteral("GV_CUSHF"));
        QStringList captions;
        for (int c = 0; c < p.contactGrid()->columnCount(); ++c)
            captions << p.contactGrid()->column(c).caption;
        // Eleven list columns, beginning with the row-number column.
        QCOMPARE(captions, names("序号,姓名,手机号码,公司电话,传真,工作单位,部门,职务,电子邮件,QQ号,公司网站"));
        QCOMPARE(p.pages()->objectName(), QStringLiteral("cxPageControl1"));
        QStringList tabs;
        for (int i = 0; i < p.pages()->count(); ++i)
            tabs << p.pages()->tabText(i);
        QCOMPARE(tabs, names("客户资料,通话记录,拜访记录,文件资料"));

        // Tab walks the record tab in its order; every editor is named after its label.
        const QList<QWidget *> chain = p.recordTab()->tabChain();
        QCOMPARE(chain.size(), 22);
        QStringList labels;
        for (controls::BoundEditor *editor : p.recordTab()->editors())
            labels << editor->label();
        QCOMPARE(labels, names("姓名,性别,备注,英文名,出生日期,工作单位,部门,职务,电子邮件,公司网站,手机号码,公司电话,"
                               "传真,家庭电话,QQ号,MSN,身份证号,联系地址,家庭地址,个人爱好"));
        QCOMPARE(chain.at(9)->objectName(), QStringLiteral("RzBitBtn4"));
        QCOMPARE(chain.at(11)->objectName(), QStringLiteral("RzBitBtn3"));
        QCOMPARE(chain.at(11)->toolTip(), QStringLiteral("打开网站"));
        chain.first()->setFocus();
        // Walks the chain by pressing Tab from whatever has focus. An entry with a focus proxy is
        // expected to pass focus to that proxy.
        for (int i = 1; i < chain.size(); ++i) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus, Qt::Key_Tab);
            QWidget *expected = chain.at(i)->focusProxy() ? chain.at(i)->focusProxy() : chain.at(i);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        // "M" and "W" stand at the right end of their rows.
        auto *mail = p.recordTab()->editor(QStringLiteral("CUSHF_E_MAIL"));
        auto *web = p.recordTab()->editor(QStringLiteral("CUSHF_WEB"));
        QCOMPARE(web->objectName(), QStringLiteral("cxDBTextEdit12"));
        // The M button lies right of the e-mail editor and centred on its row. The W button lies
        // right of the web editor.
        QVERIFY(p.recordTab()->mailButton()->geometry().left() > mail->geometry().right());
        QCOMPARE(p.recordTab()->mailButton()->geometry().center().y(), mail->geometry().center().y());
        QVERIFY(p.recordTab()->webButton()->geometry().left() > web->geometry().right());
        // The remarks memo fills the right side.
        auto *remarks = p.recordTab()->editor(QStringLiteral("CUSHF_MEMO"));
        // The remarks memo starts right of the M button, on the tab's right side.
        QVERIFY(remarks->geometry().left() > p.recordTab()->mailButton()->geometry().right());
    }
};

// QTEST_MAIN supplies main() with the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ContactsPanelTest)
#include "tst_contacts_panel.moc"
