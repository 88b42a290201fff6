// The main window as a user meets it: its start-up state, the banner, the toolbar, the
// Enter rule, the close writing rows still being edited, and a start without database.
#include "ColumnTexts.h"
#include "EnterKeys.h"
#include "GroupTreeProbe.h"
#include "MainWindowHarness.h"
#include "TestDatabase.h"

#include "common/ModulePanel.h"
#include "contacts/ContactsPanel.h"
#include "controls/GroupTree.h"
#include "controls/LedBanner.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/ScratchQuery.h"
#include "contacts/ContactLogs.h"
#include "memos/MemoPanel.h"
#include "desktop/TerminationRequest.h"
#include "work/WorkPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>
#include <sqlcipher/sqlite3.h>

using platform::MessageBoxes;

namespace {

// Reads every CUSCAL_NOTE in the file through the given connection. The close tests use it to see
// whether the typed call row reached the file.
QStringList storedCallNotes(data::Connection &connection)
{
    return testing_support::storedColumn(connection, QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL"));
}

// A call row still being typed, in the one dataset of a module that joins the window
// (whose stack then owns it): the window's close writes it.
class CallBeingTyped final : public QWidget, public common::ModulePanel {
public:
    // The dataset opens on a query that matches no row, so it has CUSCAL's columns but no data.
    // The panel joins the window before the row is appended and its note set. The window therefore
    // holds a module with exactly one unwritten row when the test closes it.
    explicit CallBeingTyped(MainWindow &window) : calls_(window.connection(), data::WriteMode::Batch)
    {
        calls_.addSql(QStringLiteral("select * from CUSCAL WHERE 1=0"));
        calls_.open();
        window.addModule(this, *this);
        calls_.append();
        calls_.setValue(QStringLiteral("CUSCAL_NOTE"), QStringLiteral("still typing"));
    }
    // Names the one dataset the window must write on closing, with the caption the close question
    // and the termination log quote when that write fails.
    std::vector<common::ClosingDataset> closingDatasets() override { return {{&calls_, QStringLiteral("通话记录")}}; }

private:
    // Batch write mode keeps the appended row unwritten until something asks for it, here the
    // window's close.
    data::Dataset calls_;
};

// Rows put into the file before the window opens it.
void seed(const testing_support::TestDatabase &db, const QStringList &statements)
{
    // Uses a connection of its own, opened and filled before any Harness exists, so the window
    // first meets these rows when it opens the file.
    data::Connection connection;
    connection.open(db.connectionString());
    for (const QString &statement : statements)
        connection.execute(statement);
}

// Returns the whole file, or an empty array when it cannot be opened (no file, or a folder). That
// lets before-and-after comparisons hold for those cases too.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Harness = testing_support::MainWindowHarness;

// Drags a splitter handle `dx` pixels sideways with the left mouse button.
void dragHandle(QWidget *handle, int dx)
{
    // Presses at the handle's centre, sends a move that carries the held left button, and releases
    // at the target. The splitter sees a real drag of exactly dx pixels.
    const QPoint from = handle->rect().center();
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // Sent by hand rather than through QTest::mouseMove, so the event reports Qt::LeftButton as
    // held, which a splitter handle needs before it follows the mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), handle->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

} // namespace

// Each test builds a fresh TestDatabase and a Harness on its folder. h.boxes records each message
// box the window asks for, and answers from a queue filled by enqueueAnswer. h.shell records each
// open through the shell. The tests read those records instead of real dialogs.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheContactsPanelInFrontAndBothRootsSelected()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        // The window is up with its file open; the remaining checks are on the start-up state.
        QVERIFY(h.window.databaseOpen());
        QCOMPARE(h.window.windowTitle(), QStringLiteral("Quorix客户管理系统"));
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.contactsPanel()));
        // Keyboard focus starts in the contacts panel's group tree.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(h.window.contactsPanel()->tree()));
        // Both the contacts tree and the memo tree start with the root node selected, and the root
        // node carries group id 1.
        for (controls::GroupTree *tree : {h.window.contactsPanel()->tree(), h.window.memoPanel()->tree()}) {
            QVERIFY(tree->selectedNode().isValid());
            QCOMPARE(tree->selectedNode().data().toString(), QStringLiteral("分组"));
            QCOMPARE(controls::GroupTree::groupId(tree->selectedNode()), 1);
        }
        // A normal start with a sound database shows no message box at all.
        QVERIFY(h.boxes.calls().isEmpty());
        // The layout's fixed parts.
        QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzPanel11"))->height(), 31);
        QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzStatusBar1"))->height(), 19);
        // The four toolbar buttons sit 90 pixels apart, each 78 by 65 pixels, starting 24 pixels
        // from the toolbar's top.
        const int tops[] = {24, 114, 204, 294};
        for (int i = 0; i < 4; ++i) {
            auto *button = h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg(i + 1));
            QVERIFY(button);
            QCOMPARE(button->geometry(), QRect(4, tops[i], 78, 65));
        }
        QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzStatusPane2"))->width(), 80);
    }

    void toolbarBringsOnePanelToTheFront()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        // Each show call brings its own panel in front, and the first toolbar button brings back
        // the contacts panel after another was shown.
        h.window.showContacts();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.contactsPanel()));
        h.window.showWork();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.workPanel()));
        h.window.showMemos();
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.memoPanel()));
        QTest::mouseClick(h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton1")), Qt::LeftButton);
        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(h.window.contactsPanel()));
    }

    void bannerMovesLeftAndEntersAgainFromTheRight()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        // Stopped before showing, so only the test's own scrollBanner calls move the label, one
        // pixel each.
        h.window.bannerTimer()->stop(); // the test gives the ticks itself
        h.show();
        QLabel *label = h.window.bannerLabel();
        const int panelWidth = h.window.bannerPanel()->width();
        QCOMPARE(label->x(), panelWidth - label->width()); // starts right-aligned
        QCOMPARE(label->y(), 6);
        // Example: a 600-pixel panel and a 200-pixel label start at x=400. The loop calls
        // scrollBanner ticks-1 = 1300 times, ending at 400-1300 = -900.
        const int ticks = panelWidth - label->width() + 901;
        for (int i = 1; i < ticks; ++i)
            h.window.scrollBanner();
        QCOMPARE(label->x(), -900);
        h.window.scrollBanner(); // at -901 it jumps to the right edge on the same tick
        QCOMPARE(label->x(), panelWidth);

        h.window.bannerTimer()->start();
        // Hovering the banner pauses its scrolling; leaving restarts the timer without moving the
        // label, which stays at the right edge.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &move);
        QVERIFY(!h.window.bannerTimer()->isActive());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        QVERIFY(h.window.bannerTimer()->isActive());
        QCOMPARE(label->x(), panelWidth); // it goes on from where it stood
    }

    void webAddressOpensThroughTheShell()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        // Both the third status pane and the banner open the web address, so two shell calls are
        // expected, the first aimed at MainWindow::kWebAddress.
        QTest::mouseClick(h.window.findChild<QWidget *>(QStringLiteral("RzStatusPane3")), Qt::LeftButton);
        QTest::mouseClick(h.window.bannerLabel(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(h.shell.calls().size(), 2);
        QCOMPARE(h.shell.calls().at(0).target, MainWindow::kWebAddress);
    }

    void enterMovesTheFocusExceptInGridsAndMemos_data()
    {
        // The rows supply the key (Return or Enter) and its modifiers; one row adds Shift, which
        // is why the memo check also accepts a line separator.
        testing_support::addEnterKeyRows();
    }

    void enterMovesTheFocusExceptInGridsAndMemos()
    {
        // The Enter rule is checked on four plain Qt editors placed straight into the work panel,
        // plus the contacts tree, so no database field is involved.
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        testing_support::TestDatabase db;
        Harness h(db.folder());
        // Editors of every kind in a panel of the window, in tab order.
        auto *panel = h.window.workPanel();
        // The editors are created and laid out in this order, so the focus chain runs first, memo,
        // grid, last.
        auto *layout = new QVBoxLayout(panel);
        auto *first = new QLineEdit(panel);
        auto *memo = new QPlainTextEdit(panel);
        auto *grid = new QTableView(panel);
        auto *last = new QLineEdit(panel);
        for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(memo), static_cast<QWidget *>(grid), static_cast<QWidget *>(last)})
            layout->addWidget(w);
        h.show();
        h.window.showWork();

        first->setFocus();
        QTest::keyClick(first, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memo)); // like Tab

        // Types "a", presses the key, then types "b". If the key had moved focus away, "b" would
        // land elsewhere and the memo would not hold three characters.
        QTest::keyClicks(memo, QStringLiteral("a"));
        QTest::keyClick(memo, key, modifiers);
        QTest::keyClicks(memo, QStringLiteral("b"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(memo));
        // A new line (Shift makes it a line break within the paragraph).
        const QString text = memo->toPlainText();
        QCOMPARE(text.size(), 3);
        // A plain Enter inserts a paragraph break. With Shift, QPlainTextEdit inserts U+2028, so
        // either character is accepted in the middle.
        QVERIFY(text.at(1) == u'\n' || text.at(1) == QChar::LineSeparator);

        grid->setFocus();
        QTest::keyClick(grid, key, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid)); // the grid keeps it

        // The tree is checked after the contacts panel is back in front, so it is visible and can
        // take focus.
        h.window.showContacts();
        h.window.contactsPanel()->tree()->setFocus();
        QTest::keyClick(h.window.contactsPanel()->tree(), key, modifiers);
        QVERIFY(QApplication::focusWidget() != h.window.contactsPanel()->tree()); // trees move on too
    }

    void enterWithControlOrAltIsLeftToTheControl_data()
    {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("Ctrl+Return") << Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("Alt+Return") << Qt::KeyboardModifiers(Qt::AltModifier);
    }

    void enterWithControlOrAltIsLeftToTheControl()
    {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        testing_support::TestDatabase db;
        // A seeded contact gives the name editor a row to show, so it can take focus and keys.
        seed(db, {QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'张三')")});
        Harness h(db.folder());
        h.show();
        // The editor named after CUSHF_NAM wraps a QLineEdit, and the keys go to that inner line
        // edit.
        auto *first = h.window.contactsPanel()->findChild<QWidget *>(QStringLiteral("te_CUSHF_NAM"))->findChild<QLineEdit *>();
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        // Return with Ctrl or Alt is not turned into a focus move; the focused editor keeps the
        // focus.
        QTest::keyClick(first, Qt::Key_Return, modifiers);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
    }

    void toolbarSplitterChangesTheToolbarWidthBothWays()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        auto *splitter = h.window.findChild<QSplitter *>(QStringLiteral("RzSplitter1"));
        auto *toolbar = h.window.findChild<QWidget *>(QStringLiteral("RzPanel1"));
        // The toolbar starts 94 pixels wide, with an 8-pixel handle next to it.
        QCOMPARE(toolbar->width(), 94);
        QCOMPARE(splitter->handleWidth(), 8);

        // Handle 1 lies between the toolbar and the rest. The drag narrows the toolbar to 94-40 =
        // 54 pixels, and the next one widens it to 54+100 = 154, so it moves both ways without
        // snapping.
        dragHandle(splitter->handle(1), -40);
        QCOMPARE(toolbar->width(), 54);
        dragHandle(splitter->handle(1), 100);
        QCOMPARE(toolbar->width(), 154);
    }

    void fitsA1024By768Screen()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        // The window is resized to the screen's size, and its minimum size hint must not exceed
        // it.
        const QSize screen(1024, 768);
        h.window.resize(screen);
        // Every panel laid out once, the contacts panel in front again.
        for (int i = 1; i <= 3; ++i)
            h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg((i % 3) + 1))->click();
        QApplication::processEvents();

        // On failure, the message gives the hint's actual width.
        QVERIFY2(h.window.minimumSizeHint().width() <= screen.width(), qPrintable(QString::number(h.window.minimumSizeHint().width())));
        QVERIFY(h.window.minimumSizeHint().height() <= screen.height());
        QCOMPARE(h.window.size(), screen);
        // The right-hand parts end inside the window; the status panes keep their widths.
        for (const char *name : {"te_CUSHF_MEMO", "RzStatusBar1", "ModulePanels"}) {
            auto *part = h.window.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(part && part->isVisible(), name);
            // Maps the part's top-right corner into window coordinates; its x must not pass the
            // screen's width.
            QVERIFY2(part->mapTo(&h.window, QPoint(part->width(), 0)).x() <= screen.width(), name);
        }
        // The five status panes keep these fixed widths at this window size.
        const int paneWidths[] = {201, 80, 240, 248, 448};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(h.window.findChild<QWidget *>(QStringLiteral("RzStatusPane%1").arg(i + 1))->width(), paneWidths[i]);
    }

    void closingWritesRowsStillBeingEdited()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        // The window's module stack owns the panel, so it is never deleted here.
        new CallBeingTyped(h.window);

        // The close writes the row without asking anything, and the note is then in the file.
        QVERIFY(h.window.close());
        QVERIFY(h.boxes.calls().isEmpty());
        QCOMPARE(storedCallNotes(h.window.connection()), QStringList{QStringLiteral("still typing")});
    }

    // A write at closing that fails (here: the file refuses writes) never traps the
    // user: they are asked whether to close anyway, told what will not be saved.
    void aCloseThatCannotWriteAsksWhetherToCloseAnyway_data()
    {
        QTest::addColumn<bool>("closeAnyway");
        QTest::newRow("close anyway") << true;
        QTest::newRow("stay") << false;
    }

    void aCloseThatCannotWriteAsksWhetherToCloseAnyway()
    {
        QFETCH(bool, closeAnyway);
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        new CallBeingTyped(h.window);

        // query_only makes every write on the window's connection fail with a read-only error. The
        // engine's text for that error is what the question is checked to contain.
        sqlite3_exec(h.window.connection().handle(), "PRAGMA query_only=1", nullptr, nullptr, nullptr);
        // The queued answer decides the close: Yes closes without saving, No keeps the window
        // open.
        h.boxes.enqueueAnswer(closeAnyway ? MessageBoxes::Button::Yes : MessageBoxes::Button::No);
        const bool closed = h.window.close();
        QCOMPARE(h.boxes.calls().size(), 1);
        const auto question = h.boxes.calls().at(0);
        QCOMPARE(question.kind, MessageBoxes::Kind::Ask);
        QCOMPARE(question.caption, QStringLiteral("提示"));
        QCOMPARE(question.buttons, MessageBoxes::YesNo);
        // The question names the dataset's caption from closingDatasets and quotes the engine's
        // error.
        QVERIFY2(question.text.contains(QStringLiteral("通话记录")) && question.text.contains(QStringLiteral("readonly")),
                 qPrintable(question.text));
        // Writes are allowed again before any check, so the "stay" case can close a second time
        // and the stored notes can be read.
        sqlite3_exec(h.window.connection().handle(), "PRAGMA query_only=0", nullptr, nullptr, nullptr);
        if (closeAnyway) {
            QVERIFY(closed);
            QVERIFY(!h.window.isVisible());
            // After a Yes, nothing reached the file.
            QVERIFY(storedCallNotes(h.window.connection()).isEmpty());
            return;
        }
        QVERIFY(!closed);
        QVERIFY(h.window.isVisible());
        // The row survived the refused close. This close writes it and raises no further box, so
        // the count stays at one.
        QVERIFY(h.window.close()); // the row is still there to be written
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(storedCallNotes(h.window.connection()), QStringList{QStringLiteral("still typing")});
    }

    // Deleting a group while the record tab holds an edit of one of its contacts: the
    // edit is written first, the group and its contacts go, the list shows the group
    // selected next, and the window closes normally.
    void groupDeleteWithAPendingRecordEditThenANormalClose()
    {
        testing_support::TestDatabase db;
        // The seeded group is created after the root. Its id is assumed to be 2, with 张三 in it and
        // 李四 in root group 1.
        seed(db, {QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'甲组')"),
                  QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,'张三'),(1,'李四')")});
        Harness h(db.folder());
        h.show();
        contacts::ContactsPanel *panel = h.window.contactsPanel();
        controls::GroupTree *tree = panel->tree();
        // Selecting group 2 filters the list down to 张三. Typing an English name then leaves the
        // list in edit mode with an unwritten change.
        tree->selectNode(testing_support::nodeOf(*tree, 2));
        QCOMPARE(panel->contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("张三"));
        auto *english = panel->findChild<QWidget *>(QStringLiteral("te_CUSHF_ENG_NAM"))->findChild<QLineEdit *>();
        QTest::keyClicks(english, QStringLiteral("Zhang"));
        QVERIFY(panel->contactList().isEditing());

        // The answer for the delete confirmation, which is the only box expected.
        h.boxes.enqueueAnswer(MessageBoxes::Button::Ok);
        panel->deleteGroupButton()->click();
        QCOMPARE(h.boxes.calls().size(), 1); // the question, and no error after it
        QCOMPARE(h.boxes.calls().at(0).caption, QStringLiteral("删除确认"));
        data::ScratchQuery scratch(h.window.connection());
        // The group table ends with no rows, and only 李四 is left among the contacts, so the
        // deleted group's contacts went with it.
        QCOMPARE(scratch.read(QStringLiteral("SELECT * FROM CUSGUP")).rowCount(), 0);
        QCOMPARE(scratch.read(QStringLiteral("SELECT CUSHF_NAM FROM CUSHF")).asString(0), QStringLiteral("李四"));
        // Selection falls to group 1, and the list shows that group's one contact with nothing
        // left unwritten. The pending edit was therefore written or dropped before the list
        // reloaded.
        QCOMPARE(tree->selectedNode(), testing_support::nodeOf(*tree, 1));
        QCOMPARE(panel->contactList().rowCount(), 1);
        QCOMPARE(panel->contactList().asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("李四"));
        QVERIFY(!panel->contactList().hasUnwrittenChanges());

        // Selecting again and closing must work without raising a second box.
        tree->selectNode(testing_support::nodeOf(*tree, 1)); // clicks and searches go on as before
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1);
    }

    // A change whose row is gone from the file has nothing left to be saved to: it is
    // dropped with a notice, and the close goes on.
    void aChangeToARowDeletedElsewhereIsDroppedWithANotice()
    {
        testing_support::TestDatabase db;
        seed(db, {QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'张三')")});
        Harness h(db.folder());
        h.show();
        contacts::ContactsPanel *panel = h.window.contactsPanel();
        // Types into the English-name editor of the single seeded contact, leaving an unwritten
        // change on that row.
        QTest::keyClicks(panel->findChild<QWidget *>(QStringLiteral("te_CUSHF_ENG_NAM"))->findChild<QLineEdit *>(),
                         QStringLiteral("Zhang"));
        // The row is removed behind the dataset's back, using the window's own connection.
        h.window.connection().execute(QStringLiteral("DELETE FROM CUSHF")); // another program
        // The close still succeeds. The dropped change gives exactly one notice, and its text says
        // the row no longer exists.
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.boxes.calls().at(0).caption, QStringLiteral("提示"));
        QVERIFY(h.boxes.calls().at(0).text.contains(QStringLiteral("已不存在")));
    }

    // The notice comes once the data call that dropped the change has returned: no box
    // (with its event loop) opens in the middle of a write.
    void aNoticeWaitsUntilTheDataCallHasReturned()
    {
        testing_support::TestDatabase db;
        seed(db, {QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'张三')")});
        Harness h(db.folder());
        h.show();
        data::Dataset &contacts = h.window.contactsPanel()->contactList();
        // Sets the value straight on the dataset, so the change is pending without any editor or
        // event involved.
        contacts.setValue(QStringLiteral("CUSHF_ENG_NAM"), QStringLiteral("Zhang"));
        h.window.connection().execute(QStringLiteral("DELETE FROM CUSHF")); // another program
        // The write returns with the change dropped and no box yet. The notice is posted for
        // later, so no dialog's event loop runs inside the write.
        contacts.writePendingRows();
        QVERIFY(!contacts.hasUnwrittenChanges());
        QVERIFY(h.boxes.calls().isEmpty());
        // QTRY_COMPARE runs the event loop until the posted notice arrives or the default timeout
        // passes.
        QTRY_COMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.boxes.calls().at(0).caption, QStringLiteral("提示"));
        // The notice is owned by the window, and a later close does not repeat it.
        QCOMPARE(h.boxes.calls().at(0).owner, &h.window);
        QVERIFY(h.boxes.calls().at(0).text.startsWith(QStringLiteral("要保存的记录在数据库中已不存在")));
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1); // told once
    }

    // A change refused because another program changed the same field meanwhile names
    // the field as the window captions it (the editor's label), in every window that
    // edits rows.
    void aConflictNamesTheFieldByItsCaption_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::newRow("record tab") << "contacts" << "CUSHF" << "CUSHF_ENG_NAM" << "英文名";
        QTest::newRow("call log") << "calls" << "CUSCAL" << "CUSCAL_NOTE" << "通话摘要";
        QTest::newRow("visit log") << "visits" << "CUSVST" << "CUSVST_HE" << "对方人员";
        QTest::newRow("task editor") << "tasks" << "WRKHF" << "WRKHF_MEMO" << "事项备注";
        QTest::newRow("memo editor") << "memos" << "NTE" << "NTE_MEMO" << "备注内容";
    }

    void aConflictNamesTheFieldByItsCaption()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, caption);
        testing_support::TestDatabase db;
        // One row is seeded for each of the five tables, so whichever window the row names has
        // exactly one row to edit.
        seed(db, {QStringLiteral("INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,1,'张三')"),
                  QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE) VALUES(1,'2026-01-02')"),
                  QStringLiteral("INSERT INTO CUSVST(CUSVST_CDE,CUSVST_DTE) VALUES(1,'2026-01-03')"),
                  QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP) VALUES('报价',0)"),
                  QStringLiteral("INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE) VALUES(1,'会议')")});
        Harness h(db.folder());
        h.show();
        contacts::ContactLogs &logs = h.window.contactsPanel()->logs();
        data::Dataset *rows = &h.window.contactsPanel()->contactList();
        // Picks the dataset for the row's window. The contact list is the default, used by the
        // record tab.
        if (window == QLatin1String("calls"))
            rows = &logs.callLog();
        else if (window == QLatin1String("visits"))
            rows = &logs.visitLog();
        else if (window == QLatin1String("tasks"))
            rows = &h.window.workPanel()->taskList();
        else if (window == QLatin1String("memos"))
            rows = &h.window.memoPanel()->memoList();
        // The work panel is activated and memo 1 is shown before the one-row check. That check
        // then holds for the task and memo datasets as well as the contact logs.
        h.window.workPanel()->activate();
        h.window.memoPanel()->showMemo(1);
        QCOMPARE(rows->rowCount(), 1);

        // The pending "ours" is set first, then the same field is changed in the file, so the
        // write finds a value other than the one it read.
        rows->setValue(field, QStringLiteral("ours"));
        // No WHERE clause is needed, because each table holds just the one seeded row.
        h.window.connection().execute(QStringLiteral("UPDATE %1 SET %2='theirs'").arg(table, field)); // another program
        // The write must throw. If it returned, the file's 'theirs' would have been replaced.
        try {
            rows->writePendingRows();
            QFAIL("the other program's value was overwritten");
        } catch (const data::DbError &e) {
            // The message must give the caption inside full-width parentheses and must not show
            // the raw column name.
            QVERIFY2(e.message().contains(QStringLiteral("（%1）").arg(caption)) && !e.message().contains(field),
                     qPrintable(e.message()));
        }
    }

    // Every file the program cannot work with is reported at creation, and the window
    // offers the notice screen instead of commands that would only fail.
    void withoutADatabaseTheWindowSaysSoAndOffersNothingThatFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("no file") << QStringLiteral("none") << QStringLiteral("文件不存在");
        QTest::newRow("zero-byte file") << QStringLiteral("empty") << QStringLiteral("不是本程序的数据库文件");
        QTest::newRow("another program's database") << QStringLiteral("foreign") << QStringLiteral("缺少 CUSGUP");
        QTest::newRow("a folder of that name") << QStringLiteral("folder") << QStringLiteral("文件夹");
    }

    void withoutADatabaseTheWindowSaysSoAndOffersNothingThatFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QTemporaryDir empty;
        // The temporary folder starts empty. For "none" nothing is made, so the database path does
        // not exist.
        const QString path = empty.filePath(QStringLiteral("quorix.mdb"));
        if (kind == QStringLiteral("empty")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == QStringLiteral("foreign")) {
            sqlite3 *other = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
            sqlite3_key(other, "quartzlemons", 12);
            QCOMPARE(sqlite3_exec(other, "CREATE TABLE NOTES(ID INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
        } else if (kind == QStringLiteral("folder")) {
            // A folder takes the database file's name.
            QVERIFY(QDir(empty.path()).mkdir(QStringLiteral("quorix.mdb")));
        }
        // For "none" and "folder" this is empty, because fileBytes cannot read either. The
        // end-of-test comparison then checks that no file was written at that path.
        const QByteArray before = fileBytes(path);
        Harness h(empty.path());
        // The error box comes while the Harness builds the window, before anything is shown.
        QCOMPARE(h.boxes.calls().size(), 1);
        const auto error = h.boxes.calls().at(0);
        QCOMPARE(error.kind, MessageBoxes::Kind::Error);
        QVERIFY(error.text.contains(QStringLiteral("quorix.mdb")));
        QVERIFY2(error.text.contains(told), qPrintable(error.text));
        h.show();
        QVERIFY(!h.window.databaseOpen());
        QCOMPARE(h.boxes.calls().size(), 1); // showing does not fail again
        auto *notice = h.window.findChild<QLabel *>(QStringLiteral("NoDatabaseNotice"));
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("没有打开数据库")));
        // A restore is the one command left, and the notice leads to it.
        QVERIFY2(notice->text().contains(QStringLiteral("没有找到备份")) && notice->text().contains(QStringLiteral("“备份还原”")),
                 qPrintable(notice->text()));
        // Only the fourth toolbar button stays enabled.
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(h.window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton%1").arg(i))->isEnabled(), i == 4);
        QVERIFY(h.window.close());
        QCOMPARE(h.boxes.calls().size(), 1);
        // The check tells whether anything exists at the path, so for "folder" the folder itself
        // must still be there.
        QCOMPARE(QFileInfo::exists(path), kind != QStringLiteral("none"));
        QCOMPARE(fileBytes(path), before); // nothing written into a file that is not ours
    }

    // What interrupted backups and restores left in the program's folder and in BAK goes
    // at the start, by the program's own names alone and never through a link; while
    // another copy runs from the same folder, nothing goes (it may still be working).
    void leftoversOfInterruptedWorkGoAtTheStart_data()
    {
        QTest::addColumn<QString>("otherCopy");
        QTest::addColumn<bool>("removed");
        QTest::newRow("alone") << QStringLiteral("none") << true;
        QTest::newRow("another copy running") << QStringLiteral("running") << false;
        QTest::newRow("a copy that was killed") << QStringLiteral("ended") << true;
    }

    void leftoversOfInterruptedWorkGoAtTheStart()
    {
        QFETCH(QString, otherCopy);
        QFETCH(bool, removed);
        testing_support::TestDatabase db;
        const QDir folder(db.folder());
        // 32 hex digits, used inside the temporary zip names.
        const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
        // Names the start-up cleanup is expected to remove. A name ending in '/' is an empty
        // directory.
        const QStringList leftovers = {
            QStringLiteral(".quorix-restore-AbC123/quorix.mdb"), QStringLiteral(".quorix-restore-AbC123/quorix.mdb.x1Y2z3"),
            QStringLiteral(".quorix-restore-Zz9y8x/"),
            QStringLiteral("BAK/20261212102030备份.mdb.AbC123"), QStringLiteral("BAK/20261212102030还原前.mdb.x1Y2z3"),
            QStringLiteral("BAK/20261212102030还原前(2).mdb.q1w2e3"), QStringLiteral("BAK/20261212102030备份.zip.%1.tmp").arg(hex),
            QStringLiteral("BAK/20261212102030备份.zip.%1.tmp.Ab12Cd").arg(hex),
            QStringLiteral("BAK/20261212102030自动备份.zip.%1.tmp").arg(hex),
            QStringLiteral("BAK/20261212102030自动备份.zip.Qw3rTy"), QStringLiteral("BAK/20261212102030自动备份.zip.Qw3rTy.a1B2c3")};
        // Near misses that must stay: a seven-character suffix, no timestamp, a missing hex part,
        // a folder whose name looks like a leftover, a restore folder inside BAK, and unrelated
        // files.
        const QStringList kept = {
            QStringLiteral(".quorix-restore-AbC1234/a"), QStringLiteral("quorix.mdb.AbC123"), QStringLiteral("notes.txt"),
            QStringLiteral("BAK/20261212102030备份.mdb"), QStringLiteral("BAK/20261212102030备份.zip"),
            QStringLiteral("BAK/20261212102030还原前.mdb"), QStringLiteral("BAK/mine.mdb.AbC123"),
            QStringLiteral("BAK/20261212102030备份.zip.tmp"), QStringLiteral("BAK/20261212102031备份.mdb.AbC123/a"),
            QStringLiteral("BAK/.quorix-restore-AbC123/a")};
        // The parent path is made first. For a name ending in '/', QFileInfo's path is that
        // directory itself, so only the directory is made.
        for (const QString &name : leftovers + kept) {
            QVERIFY(folder.mkpath(QFileInfo(folder.filePath(name)).path()));
            QFile file(folder.filePath(name));
            // Every other name gets a one-byte file, so its existence can be checked afterwards.
            QVERIFY(name.endsWith(QLatin1Char('/')) || (file.open(QIODevice::WriteOnly) && file.write("x") == 1));
        }
        // A link with a leftover's name leads out of the folder: neither it nor what it
        // points at goes.
        QTemporaryDir outside;
        QVERIFY(QFile(outside.filePath(QStringLiteral("theirs"))).open(QIODevice::WriteOnly));
        // The link itself must survive as a link, and the file it leads to must survive too.
        QVERIFY(QFile::link(outside.path(), folder.filePath(QStringLiteral(".quorix-restore-Link12"))));

        // The other copy's mark: one held by a live process, or one whose process has gone.
        QLockFile running(folder.filePath(QStringLiteral(".quorix-running-other.lock")));
        const QString endedMark = folder.filePath(QStringLiteral(".quorix-running-ended.lock"));
        if (otherCopy == QStringLiteral("running")) {
            QVERIFY(running.tryLock(0));
        } else if (otherCopy == QStringLiteral("ended")) {
            // Starts and waits for a short process only to obtain a process id that has ended.
            QProcess gone;
            gone.start(QStringLiteral("true"));
            QVERIFY(gone.waitForStarted());
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            // Locks and unlocks once to get QLockFile's own file layout. Unlocking removes that
            // file. A copy with its first line, the process id, replaced by the ended one is
            // written under another name, which makes a mark whose process is gone.
            QVERIFY(running.tryLock(0));
            QList<QByteArray> lines = fileBytes(running.fileName()).split('\n');
            running.unlock();
            lines[0] = QByteArray::number(pid);
            QFile mark(endedMark);
            QVERIFY(mark.open(QIODevice::WriteOnly) && mark.write(lines.join('\n')) > 0);
        }

        // Building the window runs the start-up cleanup. It must open the database and show
        // nothing, whichever copy is running.
        Harness h(db.folder());
        QVERIFY(h.window.databaseOpen());
        QVERIFY2(h.boxes.calls().isEmpty(), qPrintable(h.boxes.calls().value(0).text)); // nothing to tell
        for (const QString &name : leftovers)
            QVERIFY2(QFileInfo::exists(folder.filePath(name)) != removed, qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(QFileInfo::exists(folder.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral(".quorix-restore-Link12"))).isSymLink());
        QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("theirs"))));
        // A mark whose process has gone is removed; in the other rows it never existed.
        QVERIFY(!QFileInfo::exists(endedMark));
    }

    // A leftover that cannot be removed is named, and the start goes on.
    void aLeftoverThatStaysIsNamed()
    {
        testing_support::TestDatabase db;
        const QDir folder(db.folder());
        QVERIFY(folder.mkpath(QStringLiteral(".quorix-restore-AbC123")));
        const QString stuck = folder.filePath(QStringLiteral(".quorix-restore-AbC123/quorix.mdb"));
        QVERIFY(QFile(stuck).open(QIODevice::WriteOnly));
        // chattr +i makes the file immutable, which needs privileges. Without them the test is
        // skipped.
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuck}) != 0)
            QSKIP("the file system cannot keep a file from being removed");
        // Clears the immutable flag on exit, so the temporary folder can be removed afterwards.
        const auto removable = qScopeGuard([&] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuck}); });
        Harness h(db.folder());
        QVERIFY(h.window.databaseOpen());
        // The start still opens the database, and one box names the leftover that stayed.
        QCOMPARE(h.boxes.calls().size(), 1);
        const QString text = h.boxes.calls().at(0).text;
        QVERIFY2(text.contains(QStringLiteral("无法删除")) && text.contains(QStringLiteral(".quorix-restore-AbC123")), qPrintable(text));
    }

    // A NUL character in a search text or a group name is refused before any list
    // changes; a database that cannot be written is told at start.
    void refusedInputAndAReadOnlyFileAreToldAtOnce()
    {
        testing_support::TestDatabase db;
        seed(db, {QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,'甲组')"),
                  QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(1,'张三')"),
                  QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_NOTE) VALUES(1,'call')")});
        {
            Harness h(db.folder());
            h.show();
            QVERIFY(h.boxes.calls().isEmpty()); // a writable file: nothing to tell
            contacts::ContactsPanel *panel = h.window.contactsPanel();
            // Search field index 1 is chosen, and the text holds an embedded NUL between two
            // characters.
            panel->searchField()->setCurrentIndex(1);
            panel->searchText()->setText(QStringLiteral("张") + QChar(0) + QStringLiteral("x"));
            panel->searchButton()->click();
            QCOMPARE(h.boxes.calls().size(), 1);
            QCOMPARE(h.boxes.calls().at(0).kind, MessageBoxes::Kind::Error);
            QVERIFY2(h.boxes.calls().at(0).text.contains(QStringLiteral("查找内容")), qPrintable(h.boxes.calls().at(0).text));
            // The refused search leaves the contact list and its call log with their one row each.
            QCOMPARE(panel->contactList().rowCount(), 1); // the list and its logs as they were
            QCOMPARE(panel->logs().callLog().rowCount(), 1);

            controls::GroupTree *tree = panel->tree();
            const QModelIndex group = testing_support::nodeOf(*tree, 2);
            // Emitted as if the user had renamed group 2 in the tree, with a name containing NUL.
            // A second error names the group-name field, and the stored name is unchanged.
            emit tree->nodeEdited(group, QStringLiteral("乙") + QChar(0) + QStringLiteral("组"));
            QCOMPARE(h.boxes.calls().size(), 2);
            QVERIFY(h.boxes.calls().at(1).text.contains(QStringLiteral("分组名称")));
            data::ScratchQuery scratch(h.window.connection());
            QCOMPARE(scratch.read(QStringLiteral("SELECT CUSGUP_NAM FROM CUSGUP")).asString(0), QStringLiteral("甲组"));
            QVERIFY(h.window.close());
        }

        // A file the system will not let anyone write (even its administrator).
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), db.path()}) != 0)
            QSKIP("the file system cannot make a file read-only for every user");
        // Clears the flag on every exit path, so the test database's folder can be removed.
        const auto writable = qScopeGuard([&] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), db.path()}); });
        // The read-only file still opens, and one notice at start tells the user that changes
        // cannot be saved.
        Harness h(db.folder());
        QVERIFY(h.window.databaseOpen());
        QCOMPARE(h.boxes.calls().size(), 1);
        QCOMPARE(h.boxes.calls().at(0).caption, QStringLiteral("提示"));
        QVERIFY2(h.boxes.calls().at(0).text.contains(QStringLiteral("只读")), qPrintable(h.boxes.calls().at(0).text));
        QVERIFY(h.boxes.calls().at(0).text.contains(QStringLiteral("不能保存")));
    }

    // Last, because the request stays for the rest of the run: a termination signal
    // after a failed write reports what is not saved and ends the program; nobody is
    // asked to answer.
    void aTerminationAfterAFailedWriteEndsTheProgram()
    {
        testing_support::TestDatabase db;
        Harness h(db.folder());
        h.show();
        new CallBeingTyped(h.window);
        // Writes fail from here on, so the close that the termination request triggers cannot
        // write the typed row.
        sqlite3_exec(h.window.connection().handle(), "PRAGMA query_only=1", nullptr, nullptr, nullptr);

        // The unsaved dataset and the engine's error must reach the critical log; QTest fails the
        // test if the expected message never arrives.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("没有保存.*通话记录.*readonly"),
                                                                QRegularExpression::DotMatchesEverythingOption));
        // Posted for the first pass of the event loop, so the request arrives while exec is
        // running.
        QTimer::singleShot(0, &h.window, [] { platform::requestTermination(); });
        // If the program is still running after ten seconds, the loop ends with 1 and the
        // comparison below fails instead of hanging.
        QTimer::singleShot(10000, &h.window, [] { QCoreApplication::exit(1); }); // still running: the fault
        // exec returns 0 only if the termination closed the window and ended the loop by itself,
        // with no box asking anything.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!h.window.isVisible());
        QVERIFY(h.boxes.calls().isEmpty());
    }
};

// QTEST_MAIN creates a full QApplication, which the windows, widgets and simulated input of these
// tests need.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
