// The quick search in the main window: a hit of every kind brings its panel to the
// front with the item's group selected and the item current; the box lists what is
// typed, opens the chosen hit by the keyboard, and gives the focus back on Escape.
#include "MainWindowHarness.h"
#include "common/GroupTreeCommands.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "controls/GroupTree.h"
#include "memos/MemoPanel.h"
#include "quicksearch/FoundList.h"
#include "quicksearch/QuickSearchBox.h"
#include "search/QuickSearch.h"
#include "work/WorkPanel.h"

#include <QStackedWidget>
#include <QTabWidget>

using search::ItemKind;
using Harness = testing_support::MainWindowHarness;

namespace {

// Seed rows: group 2 sits under group 1 and group 3 under group 2. Contact 1 is in group 2, and
// contacts 2 and 3 are in group 3. Call 1 belongs to contact 3. Visit 5, file 7 and call 2 belong
// to contact 2. Tasks 4 and 6 stand alone. Memo 3 is in memo group 2.
const QStringList kSeed = {
    QStringLiteral("INSERT INTO CUSGUP VALUES(2,1,'华东客户')"),
    QStringLiteral("INSERT INTO CUSGUP VALUES(3,2,'上海')"),
    QStringLiteral("INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,2,'李四')"),
    QStringLiteral("INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,3,'张三')"),
    QStringLiteral("INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(3,3,'王五')"),
    QStringLiteral("INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(1,3,'2026-12-01','问报价')"),
    QStringLiteral("INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_NOTE) VALUES(2,2,'2026-12-02','约拜访')"),
    QStringLiteral("INSERT INTO CUSVST(CUSVST_ID,CUSVST_CDE,CUSVST_DTE,CUSVST_HE) VALUES(5,2,'2026-12-03','钱经理')"),
    QStringLiteral("INSERT INTO CUSFLE(CUSFLE_ID,CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(7,2,'合同.pdf')"),
    QStringLiteral("INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM) VALUES(4,'寄样品')"),
    QStringLiteral("INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM) VALUES(6,'签合同')"),
    QStringLiteral("INSERT INTO NTEGUP VALUES(2,1,'家庭')"),
    QStringLiteral("INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE) VALUES(3,2,'生日礼物')"),
};

// Runs before the harness builds the window, so the window loads with these rows already stored.
void seed(const testing_support::TestDatabase &db)
{
    data::Connection connection;
    connection.open(db.connectionString());
    for (const QString &statement : kSeed)
        connection.execute(statement);
}

// The object name of the current page of the ModulePanels stack. The tests compare it with names
// such as gb_Cus.
QString frontPanelName(Harness &h)
{
    return h.window.findChild<QStackedWidget *>(QStringLiteral("ModulePanels"))->currentWidget()->objectName();
}

// The group id of the node the tree has selected.
qint64 selectedGroup(const controls::GroupTree *tree)
{
    return controls::GroupTree::groupId(tree->selectedNode());
}

} // namespace

class QuickSearchWindowTest : public QObject {
    Q_OBJECT

private slots:
    void aHitOfEveryKindIsBroughtUpWhereItLives_data();
    void aHitOfEveryKindIsBroughtUpWhereItLives();
    void theBoxListsOpensAndGivesTheFocusBack();
};

// Each row names a found item and where it must end up: the panel in front, the group selected in
// that panel's tree, and the key field and value of the current row of the list showing it.
void QuickSearchWindowTest::aHitOfEveryKindIsBroughtUpWhereItLives_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<qint64>("group"); // selected in the panel's tree
    QTest::addColumn<QString>("field"); // the current row of the list that shows the item
    QTest::addColumn<qint64>("current");

    // Contact 3 is in group 3, so group 3 must be selected.
    QTest::newRow("contact") << int(ItemKind::Contact) << qint64(3) << "gb_Cus" << qint64(3) << "CUSHF_CDE" << qint64(3);
    // Call 1 belongs to contact 3, so the contacts tree selects group 3 and the call log is
    // current at call 1.
    QTest::newRow("call") << int(ItemKind::Call) << qint64(1) << "gb_Cus" << qint64(3) << "CUSCAL_ID" << qint64(1);
    QTest::newRow("visit") << int(ItemKind::Visit) << qint64(5) << "gb_Cus" << qint64(3) << "CUSVST_ID" << qint64(5);
    QTest::newRow("file") << int(ItemKind::File) << qint64(7) << "gb_Cus" << qint64(3) << "CUSFLE_ID" << qint64(7);
    // Only contact 1 is directly in group 2, so it becomes the current contact.
    QTest::newRow("contact group") << int(ItemKind::ContactGroup) << qint64(2) << "gb_Cus" << qint64(2) << "CUSHF_CDE"
                                   << qint64(1);
    // The group is 0 because the work branch below checks no tree.
    QTest::newRow("task") << int(ItemKind::Task) << qint64(6) << "gb_Work" << qint64(0) << "WRKHF_ID" << qint64(6);
    QTest::newRow("memo") << int(ItemKind::Memo) << qint64(3) << "gb_Memo" << qint64(2) << "NTE_ID" << qint64(3);
    // Memo 3 is the only memo in group 2, so opening the group makes it current.
    QTest::newRow("memo group") << int(ItemKind::MemoGroup) << qint64(2) << "gb_Memo" << qint64(2) << "NTE_ID"
                                << qint64(3);
}

void QuickSearchWindowTest::aHitOfEveryKindIsBroughtUpWhereItLives()
{
    QFETCH(int, kind);
    QFETCH(qint64, id);
    QFETCH(QString, panel);
    QFETCH(qint64, group);
    QFETCH(QString, field);
    QFETCH(qint64, current);

    // Each row gets a fresh database, since the end of the test deletes the seeded rows.
    testing_support::TestDatabase db;
    seed(db);
    Harness h(db.folder());
    h.show();
    // The contact shown first is another one, on another page, so each part must move.
    h.window.contactsPanel()->pages()->setCurrentIndex(0);
    // Another panel is put in front first, so that showFoundItem has to switch panels itself.
    if (panel == QLatin1String("gb_Cus"))
        h.window.showMemos();
    else
        h.window.showContacts();

    // True means the item was found and shown. The empty call list shows that no message box came
    // up on the way.
    QVERIFY(h.window.showFoundItem(ItemKind(kind), id));
    QCOMPARE(frontPanelName(h), panel);
    QVERIFY(h.boxes.calls().isEmpty());

    data::Dataset *list = nullptr;
    contacts::ContactsPanel *contacts = h.window.contactsPanel();
    // The contact list is the default list. A log field replaces it with that log's list, and also
    // requires its page to be current.
    if (panel == QLatin1String("gb_Cus")) {
        QCOMPARE(selectedGroup(contacts->tree()), group);
        contacts::ContactLogs &logs = contacts->logs();
        const std::pair<const char *, QWidget *> pages[] = {
            {"CUSCAL_ID", logs.callPage()}, {"CUSVST_ID", logs.visitPage()}, {"CUSFLE_ID", logs.filePage()}};
        list = &contacts->contactList();
        for (const auto &[logField, page] : pages) {
            if (field == QLatin1String(logField)) {
                QCOMPARE(contacts->pages()->currentWidget(), page);
                list = field == QLatin1String("CUSCAL_ID")   ? &logs.callLog()
                       : field == QLatin1String("CUSVST_ID") ? &logs.visitLog()
                                                             : &logs.fileLog();
            }
        }
    } else if (panel == QLatin1String("gb_Memo")) {
        QCOMPARE(selectedGroup(h.window.memoPanel()->tree()), group);
        list = &h.window.memoPanel()->memoList();
    } else {
        list = &h.window.workPanel()->taskList();
    }
    // Reading the current row needs a non-empty list.
    QVERIFY(!list->isEmpty());
    QCOMPARE(list->asInteger(field), current);

    // Gone since it was found: the caller is told, and no box comes. (Groups are
    // deleted through their trees only, which take the node out at once.)
    if (ItemKind(kind) == ItemKind::ContactGroup || ItemKind(kind) == ItemKind::MemoGroup)
        return;
    // Log, memo and contact rows go first, then their groups. CUSGUP_ID 1 is kept as the root,
    // while groups 2 and 3 are removed.
    for (const char *sql : {"DELETE FROM CUSCAL", "DELETE FROM CUSVST", "DELETE FROM CUSFLE", "DELETE FROM WRKHF",
                            "DELETE FROM NTE", "DELETE FROM NTEGUP WHERE NTEGUP_ID = 2", "DELETE FROM CUSHF",
                            "DELETE FROM CUSGUP WHERE CUSGUP_ID > 1"})
        h.window.connection().execute(QString::fromLatin1(sql));
    // With the row gone, showFoundItem returns false and still shows no box.
    QVERIFY(!h.window.showFoundItem(ItemKind(kind), id));
    QVERIFY(h.boxes.calls().isEmpty());
}

void QuickSearchWindowTest::theBoxListsOpensAndGivesTheFocusBack()
{
    testing_support::TestDatabase db;
    seed(db);
    Harness h(db.folder());
    h.show();
    // Searching needs the index to be read, so the test waits up to 5 s for that first.
    QTRY_VERIFY_WITH_TIMEOUT(h.window.quickSearch().indexRead(), 5000);
    h.window.showWork();
    h.window.workPanel()->taskGrid()->setFocus();
    QTRY_VERIFY(QApplication::focusWidget());
    // The widget holding the focus before the box is used, so Escape can be checked to give it
    // back.
    QWidget *before = QApplication::focusWidget();

    quicksearch::QuickSearchBox *box = h.window.quickSearchBox();
    QCOMPARE(box->objectName(), QStringLiteral("QuickSearchBox"));
    // The standard Find shortcut, sent to the window, must move the focus into the box.
    QTest::keySequence(&h.window, QKeySequence::Find);
    QTRY_COMPARE(QApplication::focusWidget(), box);
    testing_support::typeText(box, QStringLiteral("zs"));
    quicksearch::FoundList *list = box->foundList();
    QTRY_VERIFY(list->isVisible());
    // The test expects typing zs to make contact 2 the first, current hit.
    QCOMPARE(list->currentHit()->kind, ItemKind::Contact);
    QCOMPARE(list->currentHit()->id, qint64(2));

    // Escape: the list closes, the focus is where it was.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!list->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), before);
    QCOMPARE(frontPanelName(h), QStringLiteral("gb_Work"));

    // A text that finds nothing says so; one that finds two moves down to the second.
    box->takeFocus();
    box->setText(QStringLiteral("xyzzy"));
    QTRY_VERIFY(list->isVisible());
    QTRY_COMPARE(list->item(0)->text(), QStringLiteral("没有找到“xyzzy”。")); // once the long texts are searched too
    // The line saying that nothing was found carries no hit.
    QVERIFY(!list->currentHit());
    // The seed has this text in file 7's name and in task 6's item, so there are two hits, with
    // the file listed first.
    box->setText(QStringLiteral("合同"));
    QTRY_VERIFY(list->currentHit().has_value());
    QCOMPARE(list->currentHit()->kind, ItemKind::File);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(list->currentHit()->kind, ItemKind::Task);
    // Return opens the current hit: the work panel comes to the front with task 6 as the current
    // task.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!list->isVisible());
    QCOMPARE(frontPanelName(h), QStringLiteral("gb_Work"));
    QCOMPARE(h.window.workPanel()->taskList().asInteger(QStringLiteral("WRKHF_ID")), qint64(6));

    // A name written in the window is found in its new form at once.
    h.window.connection().execute(QStringLiteral("UPDATE CUSHF SET CUSHF_NAM = '赵六' WHERE CUSHF_CDE = 2"));
    box->takeFocus();
    box->setText(QStringLiteral("zl"));
    QTRY_VERIFY(list->currentHit().has_value());
    QCOMPARE(list->currentHit()->id, qint64(2));
    // Enter opens the hit just as Return does. Contact 2 is in group 3, so that group is selected.
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(frontPanelName(h), QStringLiteral("gb_Cus"));
    QCOMPARE(selectedGroup(h.window.contactsPanel()->tree()), qint64(3));
    QCOMPARE(h.window.contactsPanel()->contactList().asInteger(QStringLiteral("CUSHF_CDE")), qint64(2));
    // No message box came up at any point in the run.
    QVERIFY(h.boxes.calls().isEmpty());
}

QTEST_MAIN(QuickSearchWindowTest)
#include "tst_quick_search_window.moc"
