// The work panel inside the real main window over a real database: the first showing
// and the toolbar button again, new tasks stored at once, edits stored when the user
// moves on, reloads or closes, the completed filter and the search, deleting a task
// with its attachments (also when the file refuses), attaching, removing and opening
// files, commands that act only on the task the user sees, and the panel's layout.
#include "MainWindowHarness.h"

#include "controls/BoundCheckBox.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundEditor.h"
#include "controls/BoundTextEdit.h"
#include "controls/DataGrid.h"
#include "controls/FilterDropDown.h"
#include "data/Dataset.h"
#include "desktop/FileDialog.h"
#include "desktop/MessageBoxes.h"
#include "work/TaskEditor.h"
#include "work/WorkPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QQueue>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <optional>

using platform::MessageBoxes;
using Button = platform::MessageBoxes::Button;
using work::WorkPanel;

namespace {

// The fixed clock the main window runs on. A new task's start date of '2026-05-20' and an
// attachment's input time of '2026-05-20 09:30:15' are both checked against this value.
const QDateTime kNow(QDate(2026, 5, 20), QTime(9, 30, 15));

// Tasks 1 and 2 are open, 3 is completed; task 1 has two attachments, 3 has one.
void seed(data::Connection &c)
{
    // The statements run in order, so the tests expect the tasks to get WRKHF_ID 1, 2 and 3 and
    // the next new task to get 4. The doubled apostrophe is SQL quoting, so task 1's memo is
    // stored as O'Neil. Task 2's subject holds the LIKE wildcards "_" and "%". All three
    // importance values contain "重要", which the importance search relies on.
    for (const char *sql : {
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_CMP, WRKHF_STA_DTE, WRKHF_END_DTE, WRKHF_IMP, WRKHF_MEMO) "
             "VALUES ('拜访华东机电', 0, '2026-05-01', '2026-05-10', '非常重要', '带上O''Neil的报价')",
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_CMP, WRKHF_STA_DTE, WRKHF_END_DTE, WRKHF_IMP, WRKHF_MEMO) "
             "VALUES ('整理报表_5%', 0, '2026-05-02', '2026-05-20', '重要', '季度')",
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_CMP, WRKHF_STA_DTE, WRKHF_END_DTE, WRKHF_IMP, WRKHF_MEMO) "
             "VALUES ('回复邮件', 1, '2026-05-03', '2026-05-04', '不重要', NULL)",
             "INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM, WRKFLE_INP_DTE) VALUES (1, '/tmp/报价.xls', '2026-05-01 10:00:00')",
             "INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM, WRKFLE_INP_DTE) VALUES (1, '/tmp/合同.doc', '2026-05-01 11:00:00')",
             "INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM, WRKFLE_INP_DTE) VALUES (3, '/tmp/邮件.txt', '2026-05-03 12:00:00')",
         })
        c.execute(QString::fromUtf8(sql));
}

// Message boxes that answer from a script (or as if closed), record every box and can
// act while a question is open, as a timer tick inside the box's loop would.
class Boxes final : public MessageBoxes {
public:
    // One record per message box shown, appended in the order the boxes came up, so calls.at(1) is
    // the second box.
    struct Call {
        Kind kind;
        QString caption, text;
        Buttons buttons;
        Icon icon;
    };
    QList<Call> calls;
    // Only Ask boxes take from this queue, first in, first out. Once it is empty, a question gets
    // the answer of a box closed without choosing.
    QQueue<Button> answers;
    // Runs at most once, inside the first question asked after it is set. It stands for the user
    // or a timer changing the panel while the box is modal.
    std::function<void()> whileAsking;

protected:
    // Records the box first, so a box raised by the callback is recorded after the question that
    // hosted it.
    Button present(Kind kind, QWidget *, const QString &caption, const QString &text, Buttons buttons,
                   Icon icon) override
    {
        calls.append({kind, caption, text, buttons, icon});
        // std::exchange empties the member before the call. A callback that leads to another
        // question therefore does not run again, and it does not rerun in later questions.
        if (kind == Kind::Ask && whileAsking)
            std::exchange(whileAsking, {})();
        // Error, information and other non-Ask boxes never dequeue. A scripted answer meant for a
        // later question is therefore not used up by a notice.
        return kind == Kind::Ask && !answers.isEmpty() ? answers.dequeue() : escapeAnswer(buttons);
    }
};

// The open-file dialog: returns the scripted path (none: cancelled) and can act while open.
class FileDialog final : public platform::FileDialog {
public:
    // Left as nullopt, the dialog behaves as cancelled. A set path is returned whether or not the
    // file exists.
    std::optional<QString> answer;
    // Counts every call to openFile. Tests compare it with 0 to show that a command stopped before
    // asking for a file.
    int shown = 0;
    std::function<void()> whileOpen;

    std::optional<QString> openFile(QWidget *, const QString &) override
    {
        ++shown;
        // Same one-shot pattern as whileAsking: the callback runs while the dialog is "open",
        // before the path is returned.
        if (whileOpen)
            std::exchange(whileOpen, {})();
        return answer;
    }
    // The work panel opens no filter documents.
    std::optional<QString> openDocument(QWidget *, const DocumentKind &) override { return std::nullopt; }
    // Both document dialogs answer as cancelled, so any use of them by the panel would have no
    // effect.
    std::optional<QString> saveDocument(QWidget *, const DocumentKind &) override { return std::nullopt; }
};

// The main window on a seeded database of its own, with scripted platform services.
struct Harness : testing_support::OwnDatabase, testing_support::MainWindowHarnessWith<Boxes, FileDialog> {
    // Seeding happens right after the window is built and before it is shown, so the task list
    // first loads the seeded rows. Tests that change the data before the first showing do so
    // through window.connection().
    explicit Harness(bool seeded = true) : MainWindowHarnessWith(db.folder(), kNow)
    {
        if (seeded)
            seed(window.connection());
        // The 1200 x 800 default leaves the grids room. The layout test for 1024 x 768 resizes
        // again before it shows the panel.
        window.resize(1200, 800);
        window.show();
        // The window must be active for the focus checks (QApplication::focusWidget) to see the
        // panel's editors. A failure only warns, and the focus assertions then report it.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
    }

    WorkPanel &panel() { return *window.workPanel(); }
    data::Dataset &tasks() { return panel().taskList(); }
    data::Dataset &files() { return panel().attachmentList(); }
    controls::DataGrid &grid() { return *panel().taskGrid(); }

    // Presses the toolbar button found by object name, as a user would. Tests call it both for the
    // first showing and for "the toolbar button again".
    void showPanel() { QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("RzToolbarButton2")), Qt::LeftButton); }
    // QAbstractButton::click emits the usual signals synchronously and does nothing while the
    // button is disabled.
    void click(QAbstractButton *button) { button->click(); }

    // The subjects in the task grid as displayed.
    QStringList subjects() { return testing_support::columnTexts(grid(), 1); }
    // The id of the dataset's current row, which can differ from the row the grid highlights when
    // a filter hides rows.
    qint64 currentTask() { return tasks().asInteger(QStringLiteral("WRKHF_ID")); }
    QStringList attachmentPaths()
    {
        QStringList result;
        // isOpen is tested first on each pass, so a list never opened yields an empty result
        // instead of reading rows.
        for (int row = 0; files().isOpen() && row < files().rowCount(); ++row)
            result << files().textAt(row, files().fieldIndex(QStringLiteral("WRKFLE_FILE_NAM")));
        return result;
    }

    // item is the index in the search-field combo: 0 is the empty entry, then 1 subject, 2
    // importance and 3 content, matching the items checked in layout().
    void search(int item, const QString &text) { MainWindowHarnessWith::search(panel(), item, text); }

    // Whether every editor of the task takes input (none does without a shown task).
    bool editorsTakeInput()
    {
        // Looks at each editor's focus proxy, the inner widget that takes keys. An editor whose
        // frame is enabled but whose input widget is not still counts as refusing input.
        for (controls::BoundEditor *editor : panel().editor()->editors())
            if (!editor->focusProxy()->isEnabled())
                return false;
        return true;
    }

    // Types into the subject editor, leaving the change in the editor.
    void typeSubject(const QString &text)
    {
        // The subject is edited through its BoundTextEdit. The cast gives null if the WRKHF_ITEM
        // editor is of another type.
        auto *edit = qobject_cast<controls::BoundTextEdit *>(panel().editor()->editor(QStringLiteral("WRKHF_ITEM")));
        edit->lineEdit()->setFocus();
        // Selecting everything first makes the typed text replace the subject instead of being
        // inserted into it.
        edit->lineEdit()->selectAll();
        // Nothing here posts the change. The tests then check which later action writes it.
        testing_support::typeText(edit->lineEdit(), text);
    }
};

QStringList list(const char *items)
{
    // An empty string gives an empty list rather than {""}, which splitting "" would give. For
    // example, list("a|b") is {"a", "b"} and list("") is {}.
    return items[0] ? QString::fromUtf8(items).split(QLatin1Char('|')) : QStringList();
}

} // namespace

// Lets Button be used as a QTest data column and read with QFETCH in the delete tests.
Q_DECLARE_METATYPE(Button)

class WorkPanelTest : public QObject {
    Q_OBJECT

private slots:
    // --- first showing and the toolbar button again ---

    void firstShowing_data()
    {
        // setUp is SQL run before the first showing. subjects and attachments are the expected
        // grid texts and the paths of the current task's files.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QStringList>("subjects");
        QTest::addColumn<QStringList>("attachments");
        QTest::newRow("uncompleted tasks") << "" << list("拜访华东机电|整理报表_5%") << list("/tmp/报价.xls|/tmp/合同.doc");
        // Deleting the open tasks leaves only task 3, which is completed. Its attachment must not
        // show, because no task is listed to own it.
        QTest::newRow("only completed ones") << "DELETE FROM WRKHF WHERE WRKHF_CMP=0" << list("") << list("");
    }

    void firstShowing()
    {
        QFETCH(QString, setUp);
        QFETCH(QStringList, subjects);
        QFETCH(QStringList, attachments);
        Harness h;
        // Runs while the task list is still closed, so the first showing reads the changed data.
        if (!setUp.isEmpty())
            h.window.connection().execute(setUp);
        QVERIFY(!h.tasks().isOpen()); // closed until the panel is first shown

        h.showPanel();

        QCOMPARE(h.window.frontPanel(), static_cast<QWidget *>(&h.panel()));
        // The first load uses exactly this statement, lower-case "where" included. The comparison
        // is textual.
        QCOMPARE(h.tasks().sql(), QStringList{"SELECT * FROM WRKHF where WRKHF_CMP=0"});
        QCOMPARE(h.subjects(), subjects);
        // Only task 1, the current task, has its two files listed. Task 3's file never appears.
        QCOMPARE(h.attachmentPaths(), attachments); // never every task's files
        // With no task listed, the editors and "+" refuse input. With a task, both are enabled.
        QCOMPARE(h.editorsTakeInput(), !subjects.isEmpty());
        QCOMPARE(h.panel().attachButton()->isEnabled(), !subjects.isEmpty());
        QVERIFY(!h.panel().completedBox()->isChecked());
        QVERIFY(!h.tasks().controlsDisabled());
        // The subject column must be at least as wide as the first subject's text in the view's
        // font.
        if (!subjects.isEmpty()) // best fitted: the longest subject is not cut
            QVERIFY(h.grid().view()->columnWidth(1)
                    >= h.grid().view()->fontMetrics().horizontalAdvance(subjects.first()));

        // With no task, "刪除", "+" and "-" do nothing.
        h.click(h.panel().deleteTaskButton());
        // With an empty list the attach button is disabled, so click() does nothing.
        h.click(h.panel().attachButton());
        h.click(h.panel().detachButton());
        // The no-box and no-dialog checks hold only for the empty list. With a current task these
        // buttons act, and their unscripted answers leave the data alone.
        if (subjects.isEmpty()) {
            QVERIFY(h.boxes.calls.isEmpty());
            QCOMPARE(h.fileDialog.shown, 0);
        }
    }

    // Runs the check both with the list as first loaded and after the completed box has reloaded
    // it.
    void toolbarAgainKeepsAListWithRows_data()
    {
        QTest::addColumn<bool>("completedShown");
        QTest::newRow("as loaded") << false;
        QTest::newRow("completed shown") << true;
    }

    void toolbarAgainKeepsAListWithRows()
    {
        QFETCH(bool, completedShown);
        Harness h;
        h.showPanel();
        if (completedShown)
            h.click(h.panel().completedBox());
        // Moves to the second row so the test can show that the current row survives the switch
        // back.
        h.tasks().moveTo(1);
        const QStringList shown = h.subjects();
        // Written straight to the file behind the panel's back. The new row must not appear, which
        // shows that the list was not reloaded.
        h.window.connection().execute(QStringLiteral("INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_CMP) VALUES ('新来的', 0)"));

        // Another panel comes to the front first, so the next toolbar press shows the work panel
        // again.
        h.window.showContacts();
        h.showPanel();

        QCOMPARE(h.subjects(), shown);
        QCOMPARE(h.tasks().currentRow(), 1);
    }

    // After a search that lists nothing, the toolbar press loads the uncompleted tasks anew with
    // the first-showing statement. This happens even though the completed box was checked before
    // the search.
    void toolbarAgainReloadsAfterASearchWithoutResult()
    {
        Harness h;
        h.showPanel();
        h.click(h.panel().completedBox()); // does not matter for the reload
        h.search(1, QStringLiteral("没有这样的任务"));
        QVERIFY(h.subjects().isEmpty());

        h.showPanel();

        QCOMPARE(h.tasks().sql(), QStringList{"SELECT * FROM WRKHF where WRKHF_CMP=0"});
        QCOMPARE(h.subjects(), list("拜访华东机电|整理报表_5%"));
        QCOMPARE(h.attachmentPaths(), list("/tmp/报价.xls|/tmp/合同.doc"));
    }

    // --- new tasks and edits ---

    void newTaskIsStoredAtOnce()
    {
        Harness h;
        h.showPanel();
        // An empty file in the database folder, so the attach command finds it on disk.
        QFile file(h.db.folder() + QStringLiteral("/计划.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        h.click(h.panel().newTaskButton());

        const qint64 id = h.currentTask();
        // Three seeded tasks, so the first new task gets id 4.
        QCOMPARE(id, 4);
        // The start date comes from kNow's date. The subject and end date are NULL and the task is
        // not completed.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF WHERE WRKHF_ID=4 AND WRKHF_STA_DTE='2026-05-20' "
                                        "AND WRKHF_ITEM IS NULL AND WRKHF_END_DTE IS NULL AND WRKHF_CMP=0")),
                 1);
        // Focus lands inside the subject editor, on its child widget, so the user can type the
        // subject at once.
        QCOMPARE(QApplication::focusWidget()->parentWidget(), h.panel().editor()->editor(QStringLiteral("WRKHF_ITEM")));
        // Stored at once: the insert leaves no change waiting to be written.
        QVERIFY(!h.tasks().hasUnwrittenChanges());
        // The attachments follow the new task: none, and a file attached next is its own.
        QVERIFY(h.attachmentPaths().isEmpty());
        // The attachment list is reloaded for the new id, so it is empty and a later attachment is
        // keyed to task 4.
        QCOMPARE(h.files().sql(), QStringList{"SELECT * FROM WRKFLE WHERE WRKFLE_CDE=4"});
        h.fileDialog.answer = file.fileName();
        h.click(h.panel().attachButton());
        QCOMPARE(h.attachmentPaths(), QStringList{file.fileName()});
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=4")), 1);
    }

    void editIsStored_data()
    {
        // Each row names one way of leaving the edited task, and each must write the subject typed
        // into task 1.
        QTest::addColumn<QString>("how");
        QTest::newRow("moving to another task") << "move";
        QTest::newRow("new task") << "new";
        QTest::newRow("completed filter") << "filter";
        QTest::newRow("search") << "search";
        QTest::newRow("closing the program") << "close";
    }

    void editIsStored()
    {
        QFETCH(QString, how);
        Harness h;
        h.showPanel();
        h.typeSubject(QStringLiteral("拜访华东机电（改期）"));

        // The subject change is still unposted when each of these actions runs.
        if (how == QLatin1String("move"))
            h.grid().setCurrentRow(1);
        else if (how == QLatin1String("new"))
            h.click(h.panel().newTaskButton());
        else if (how == QLatin1String("filter"))
            h.click(h.panel().completedBox());
        else if (how == QLatin1String("search"))
            h.search(1, QStringLiteral("拜访"));
        else
            QVERIFY(h.window.close());

        // No action asks whether to save. The edit is written without a question.
        QVERIFY(h.boxes.calls.isEmpty());
        QCOMPARE(h.stored(QStringLiteral("SELECT WRKHF_ITEM FROM WRKHF WHERE WRKHF_ID=1")).toString(),
                 QStringLiteral("拜访华东机电（改期）"));
    }

    // A write the file refused stays pending; the next reload writes it before closing.
    void reloadWritesRowsWhoseWriteFailed()
    {
        // A BEFORE UPDATE trigger stands for a file that refuses the write.
        Harness h;
        h.showPanel();
        h.window.connection().execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON WRKHF BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // Edits task 1 through the dataset directly, bypassing the editors.
        h.tasks().setValue(QStringLiteral("WRKHF_TIME"), QStringLiteral("半天"));
        // post() throws the refusal. The row then stays pending but leaves edit mode.
        QVERIFY_THROWS_EXCEPTION(std::exception, h.tasks().post());
        // Pending without editing is the state the next reload must still write.
        QVERIFY(h.tasks().hasPendingRows() && !h.tasks().isEditing());
        h.window.connection().execute(QStringLiteral("DROP TRIGGER refuse"));

        // The completed box reloads the list. The test expects the reload to write the pending row
        // first, because the trigger is gone now.
        h.click(h.panel().completedBox());

        QVERIFY(h.boxes.calls.isEmpty());
        QCOMPARE(h.stored(QStringLiteral("SELECT WRKHF_TIME FROM WRKHF WHERE WRKHF_ID=1")).toString(),
                 QStringLiteral("半天"));
        // Three subjects because the reload shows completed tasks too.
        QCOMPARE(h.subjects().size(), 3);
    }

    void completedTaskStaysListedUntilTheNextReload()
    {
        Harness h;
        h.showPanel();
        // Ticks task 1's completed flag in the editor. Moving to row 1 then writes it.
        auto *done = qobject_cast<controls::BoundCheckBox *>(h.panel().editor()->editor(QStringLiteral("WRKHF_CMP")));
        h.click(done->checkBox());
        h.grid().setCurrentRow(1);

        // The query selects the flag itself, so 1 means task 1 is stored as completed.
        QCOMPARE(h.count(QStringLiteral("SELECT WRKHF_CMP FROM WRKHF WHERE WRKHF_ID=1")), 1);
        // The completed task stays listed, because only a reload applies the uncompleted filter
        // again.
        QCOMPARE(h.subjects(), list("拜访华东机电|整理报表_5%"));

        // Two toggles: the first shows all tasks, the second reloads the uncompleted ones, and
        // task 1 is now left out.
        h.click(h.panel().completedBox());
        h.click(h.panel().completedBox());
        QCOMPARE(h.subjects(), list("整理报表_5%"));
    }

    // --- the completed filter and the search ---

    void completedFilter()
    {
        Harness h;
        h.showPanel();
        // A width set by hand before the filter changes. It must survive both reloads, because the
        // reloads do not refit the columns.
        h.grid().view()->setColumnWidth(1, 61); // the filter does not fit the columns

        h.click(h.panel().completedBox());
        // With completed tasks shown the statement has no condition, and all three tasks are
        // listed.
        QCOMPARE(h.tasks().sql(), QStringList{"SELECT * FROM WRKHF"});
        QCOMPARE(h.subjects().size(), 3);
        QVERIFY(!h.tasks().controlsDisabled());

        h.click(h.panel().completedBox());
        // The statement after unticking is compared character for character, so its case and its
        // double space differ from the first-showing one.
        QCOMPARE(h.tasks().sql(), QStringList{"SELECT * FROM WRKHF  WHERE WRKHF_CMP=0"});
        QCOMPARE(h.subjects(), list("拜访华东机电|整理报表_5%"));
        QCOMPARE(h.grid().view()->columnWidth(1), 61);
        // Back on the uncompleted list, task 1 is current again, and its two files are listed.
        QCOMPARE(h.attachmentPaths(), list("/tmp/报价.xls|/tmp/合同.doc"));
    }

    // statement lists the dataset's SQL lines. The extra line with the uncompleted condition
    // appears only while completed tasks are hidden.
    void search_data()
    {
        QTest::addColumn<bool>("completedShown");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("statement");
        QTest::addColumn<QStringList>("subjects");
        QTest::newRow("subject") << false << 1 << "华东"
                                 << list("SELECT * FROM WRKHF WHERE WRKHF_ITEM LIKE '%华东%'|AND WRKHF_CMP=0")
                                 << list("拜访华东机电");
        // LIKE '%重要%' matches 非常重要, 重要 and 不重要 alike, so with completed tasks shown all three are
        // found.
        QTest::newRow("importance finds all three levels")
            << true << 2 << "重要" << list("SELECT * FROM WRKHF WHERE WRKHF_IMP LIKE '%重要%'")
            << list("拜访华东机电|整理报表_5%|回复邮件");
        QTest::newRow("importance, uncompleted") << false << 2 << "重要"
                                                 << list("SELECT * FROM WRKHF WHERE WRKHF_IMP LIKE '%重要%'|AND WRKHF_CMP=0")
                                                 << list("拜访华东机电|整理报表_5%");
        QTest::newRow("content") << false << 3 << "季度"
                                 << list("SELECT * FROM WRKHF WHERE WRKHF_MEMO LIKE '%季度%'|AND WRKHF_CMP=0")
                                 << list("整理报表_5%");
        // The typed apostrophe is doubled in the SQL literal and so matches the memo seeded as
        // O''Neil.
        QTest::newRow("apostrophe as typed") << false << 3 << "O'Neil"
                                             << list("SELECT * FROM WRKHF WHERE WRKHF_MEMO LIKE '%O''Neil%'|AND WRKHF_CMP=0")
                                             << list("拜访华东机电");
        // The typed % is not escaped. '%报%%' still matches only task 2, the one open subject
        // containing 报.
        QTest::newRow("% stays a wildcard") << false << 1 << "报%"
                                            << list("SELECT * FROM WRKHF WHERE WRKHF_ITEM LIKE '%报%%'|AND WRKHF_CMP=0")
                                            << list("整理报表_5%");
        // No subject contains the text, so the list is empty. The search checks below then cover
        // the no-task state.
        QTest::newRow("without result") << false << 1 << "没有"
                                        << list("SELECT * FROM WRKHF WHERE WRKHF_ITEM LIKE '%没有%'|AND WRKHF_CMP=0")
                                        << list("");
    }

    void search()
    {
        QFETCH(bool, completedShown);
        QFETCH(int, item);
        QFETCH(QString, text);
        QFETCH(QStringList, statement);
        QFETCH(QStringList, subjects);
        Harness h;
        h.showPanel();
        if (completedShown)
            h.click(h.panel().completedBox());

        h.search(item, text);

        // A search shows no message box, with or without results.
        QVERIFY(h.boxes.calls.isEmpty());
        QCOMPARE(h.tasks().sql(), statement);
        QCOMPARE(h.subjects(), subjects);
        // With no task found, nothing may be attached or edited.
        if (subjects.isEmpty()) { // no task: no attachments and no editing
            QVERIFY(h.attachmentPaths().isEmpty());
            QVERIFY(!h.editorsTakeInput());
        }
    }

    // The search needs both a field (item > 0) and a text. Each row leaves out one of them.
    void searchNeedsFieldAndText_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("only a field") << 1 << "";
        QTest::newRow("only a text") << 0 << "华东";
    }

    void searchNeedsFieldAndText()
    {
        QFETCH(int, item);
        QFETCH(QString, text);
        Harness h;
        h.showPanel();
        // Moves off the first row, so the test can show that the ignored search does not reload
        // and reset the position.
        h.tasks().moveTo(1);

        h.search(item, text);

        // The statement of the first load is kept, which shows that no search ran.
        QCOMPARE(h.tasks().sql(), QStringList{"SELECT * FROM WRKHF where WRKHF_CMP=0"});
        QCOMPARE(h.tasks().currentRow(), 1);
    }

    // --- deleting a task ---

    void deleteTask_data()
    {
        // The scripted answer to the delete question. Cancel and Ok are the two buttons the box
        // offers.
        QTest::addColumn<Button>("answer");
        QTest::newRow("cancel") << Button::Cancel;
        QTest::newRow("ok") << Button::Ok;
    }

    void deleteTask()
    {
        QFETCH(Button, answer);
        Harness h;
        h.showPanel();
        h.boxes.answers.enqueue(answer);

        h.click(h.panel().deleteTaskButton());

        // Exactly one box: the question. A successful delete adds no notice.
        QCOMPARE(h.boxes.calls.size(), 1);
        const Boxes::Call &box = h.boxes.calls.first();
        QCOMPARE(box.caption, QStringLiteral("删除确认"));
        QCOMPARE(box.text, QStringLiteral("确定要删除该条记录吗？"));
        QCOMPARE(box.buttons, MessageBoxes::OkCancel);
        QCOMPARE(box.icon, MessageBoxes::Icon::Question);
        const bool deleted = answer == Button::Ok;
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF WHERE WRKHF_ID=1")), deleted ? 0 : 1);
        // A confirmed delete removes task 1's two attachments with it. A cancelled one keeps both.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=1")), deleted ? 0 : 2);
        // Task 3's attachment is never touched.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=3")), 1); // another task's
        QCOMPARE(h.subjects(), deleted ? list("整理报表_5%") : list("拜访华东机电|整理报表_5%"));
        // After the delete, task 2 is current and it has no attachments, so the list is empty.
        QCOMPARE(h.attachmentPaths(), deleted ? list("") : list("/tmp/报价.xls|/tmp/合同.doc"));
        QVERIFY(!h.tasks().hasUnwrittenChanges());
    }

    // The last task gone, the list is empty and so is the attachment list.
    void deletingTheLastTaskShowsNoAttachments()
    {
        Harness h;
        h.showPanel();
        // The search leaves task 1 as the only listed task.
        h.search(1, QStringLiteral("华东"));
        h.boxes.answers.enqueue(Button::Ok);

        h.click(h.panel().deleteTaskButton());

        QVERIFY(h.subjects().isEmpty());
        QVERIFY(h.attachmentPaths().isEmpty());
        QVERIFY(!h.editorsTakeInput());
        // The list is empty, so "-" has nothing to remove. Only task 3's file is left in WRKFLE,
        // and it must stay.
        h.click(h.panel().detachButton()); // nothing of another task can go
        // Task 1's two files went with it, leaving task 3's one row.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE")), 1);
    }

    // The grid's filter showing one task, that task deleted: the list shows none, and
    // the editors edit none of the tasks it hides.
    void deletingTheLastShownTaskLeavesNothingToEdit()
    {
        Harness h;
        h.showPanel();
        h.click(h.panel().completedBox()); // all three tasks
        // A value filter on the importance column. It matches the exact value 重要, so of all three
        // tasks only task 2 stays visible.
        h.grid().applyFilterChoice(h.grid().columnByName(QStringLiteral("cxGridDBTableView3WRKHF_IMP")),
                                   controls::FilterDropDown::Choice::Value, QStringLiteral("重要"));
        QCOMPARE(h.subjects(), list("整理报表_5%"));
        h.boxes.answers.enqueue(Button::Ok);

        h.click(h.panel().deleteTaskButton());
        // Lets queued updates after the delete reach the grid and the editors before the checks.
        QCoreApplication::processEvents();

        QVERIFY(h.subjects().isEmpty());
        // Tasks 1 and 3 are still in the dataset, hidden by the filter, and they must not become
        // editable.
        QVERIFY(h.tasks().rowCount() > 0); // the hidden tasks are still listed
        QVERIFY(!h.editorsTakeInput());
        auto *subject = qobject_cast<controls::BoundTextEdit *>(h.panel().editor()->editor(QStringLiteral("WRKHF_ITEM")));
        // The subject editor shows nothing instead of a hidden task's subject.
        QCOMPARE(subject->text(), QString());
        // Typing must not start editing any of the hidden tasks.
        h.typeSubject(QStringLiteral("打进隐藏的任务"));
        QVERIFY(!h.tasks().isEditing());
        QVERIFY(!h.panel().attachButton()->isEnabled());
        QVERIFY(h.attachmentPaths().isEmpty());
        QVERIFY(h.window.close());
        // After closing, which writes anything pending, both hidden tasks still have their seeded
        // subjects.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF WHERE WRKHF_ITEM IN ('拜访华东机电', '回复邮件')")), 2);
    }

    // A date the task editor refuses keeps its task current: a click on another task is
    // told once and goes nowhere, "新增" stops at it too, and the date stays in the editor
    // with the focus until it is mended or taken back with Escape.
    void aRefusedDateKeepsTheTaskCurrent_data()
    {
        // true types a valid date over the refused one. false presses Escape to take the change
        // back.
        QTest::addColumn<bool>("mend"); // else Escape
        QTest::addColumn<QString>("stored");
        // 2026-02-28 is the mended date. 2026-05-01 is task 1's seeded start date, which Escape
        // brings back.
        QTest::newRow("mended") << true << "2026-02-28";
        QTest::newRow("taken back with Escape") << false << "2026-05-01";
    }
    void aRefusedDateKeepsTheTaskCurrent()
    {
        QFETCH(bool, mend);
        QFETCH(QString, stored);
        Harness h;
        h.showPanel();
        auto *start = qobject_cast<controls::BoundDateEdit *>(h.panel().editor()->editor(QStringLiteral("WRKHF_STA_DTE")));
        QLineEdit *line = start->lineEdit();
        line->setFocus();
        line->selectAll();
        // 30 February does not exist, so the date editor refuses it when the task is left.
        QTest::keyClicks(line, QStringLiteral("2026/02/30"));
        QTableView *view = h.grid().view();
        // The centre of the subject cell of the second row, used for both clicks on task 2.
        const QPoint secondTask = view->visualRect(view->model()->index(1, 1)).center();

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, secondTask);

        // One box with the text "无效日期". The task and the grid row stay on task 1.
        QCOMPARE(h.boxes.calls.size(), 1);
        QCOMPARE(h.boxes.calls.at(0).text, QStringLiteral("无效日期"));
        QCOMPARE(h.currentTask(), 1);
        QCOMPARE(h.grid().currentRow(), 0);
        // Focus and the refused text stay in the date editor, so the user can mend it.
        QCOMPARE(QApplication::focusWidget(), line);
        QCOMPARE(line->text(), QStringLiteral("2026/02/30"));

        // "新增" meets the same refusal: a second box, and no task inserted (still 3).
        h.click(h.panel().newTaskButton());
        QCOMPARE(h.boxes.calls.size(), 2);
        QCOMPARE(h.boxes.calls.at(1).text, QStringLiteral("无效日期"));
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF")), 3);
        QCOMPARE(h.currentTask(), 1);
        // QTRY_COMPARE, because the focus reaches the date editor again only after the box's event
        // handling.
        QTRY_COMPARE(QApplication::focusWidget(), line);
        QCOMPARE(line->text(), QStringLiteral("2026/02/30"));

        if (mend) {
            line->selectAll();
            QTest::keyClicks(line, QStringLiteral("2026/02/28"));
        } else {
            QTest::keyClick(line, Qt::Key_Escape);
            // Escape restores the stored date in the editor's display format.
            QCOMPARE(line->text(), QStringLiteral("2026/05/01"));
        }
        // With a valid date, the click on task 2 now goes through, and no further box is shown.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, secondTask);
        QCOMPARE(h.currentTask(), 2);
        QCOMPARE(h.boxes.calls.size(), 2);
        QCOMPARE(h.stored(QStringLiteral("SELECT WRKHF_STA_DTE FROM WRKHF WHERE WRKHF_ID=1")).toDate(),
                 QDate::fromString(stored, Qt::ISODate));
    }

    // When the file refuses, the task and its attachments stay, on file and on screen.
    void failedDeleteLeavesTheScreenTrue_data()
    {
        // Each trigger refuses one half of the delete: the task row or its attachment rows.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("task refused") << "CREATE TRIGGER refuse BEFORE DELETE ON WRKHF BEGIN SELECT RAISE(ABORT, 'refused'); END";
        QTest::newRow("attachments refused") << "CREATE TRIGGER refuse BEFORE DELETE ON WRKFLE BEGIN SELECT RAISE(ABORT, 'refused'); END";
    }

    void failedDeleteLeavesTheScreenTrue()
    {
        QFETCH(QString, trigger);
        Harness h;
        h.showPanel();
        h.window.connection().execute(trigger);
        h.boxes.answers.enqueue(Button::Ok);

        // Ok is answered, so the delete is tried and refused.
        h.click(h.panel().deleteTaskButton());

        // The question and then an Error box reporting the refusal.
        QCOMPARE(h.boxes.calls.size(), 2);
        QCOMPARE(h.boxes.calls.at(1).kind, MessageBoxes::Kind::Error);
        // With either trigger the task and both its files stay in the file, so neither half is
        // removed alone.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF WHERE WRKHF_ID=1")), 1);
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=1")), 2);
        QCOMPARE(h.subjects(), list("拜访华东机电|整理报表_5%"));
        QCOMPARE(h.currentTask(), 1);
        QCOMPARE(h.attachmentPaths(), list("/tmp/报价.xls|/tmp/合同.doc"));
        // The screen shows the stored state again, with nothing waiting to be written.
        QVERIFY(!h.tasks().hasUnwrittenChanges());
        h.window.connection().execute(QStringLiteral("DROP TRIGGER refuse"));
        // Close succeeds without writing or asking, since nothing refused remains pending.
        QVERIFY(h.window.close()); // nothing refused is left to write
    }

    // The list replaced while the question is open: only the confirmed task goes, if listed.
    void deleteActsOnTheConfirmedTask_data()
    {
        // meanwhile is what happens while the question is open. tasksLeft is the WRKHF count
        // afterwards.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("tasksLeft");
        // Moving to task 2 during the question still deletes task 1, the confirmed task, so two
        // tasks remain.
        QTest::newRow("moved to another task") << "move" << 2;
        // The search lists only task 2. Task 1 is no longer listed, so nothing is deleted and
        // three remain.
        QTest::newRow("no longer listed") << "search" << 3;
    }

    void deleteActsOnTheConfirmedTask()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, tasksLeft);
        Harness h;
        h.showPanel();
        h.boxes.answers.enqueue(Button::Ok);
        // The callback runs inside the question, between the press and the answer.
        h.boxes.whileAsking = [&] {
            if (meanwhile == QLatin1String("move"))
                h.tasks().moveTo(1);
            else
                h.search(1, QStringLiteral("整理"));
        };

        h.click(h.panel().deleteTaskButton());

        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF")), tasksLeft);
        // Task 2 survives in both cases and is current.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKHF WHERE WRKHF_ID=2")), 1);
        QCOMPARE(h.currentTask(), 2);
        // Task 2 has no attachments, so the list is empty.
        QCOMPARE(h.attachmentPaths(), list(""));
    }

    // Under a column filter the new task is the one shown, edited and deleted: the
    // subject typed goes into it, and "刪除" takes it, never the task the filter shows.
    void newTaskUnderAFilterIsTheOneEdited()
    {
        Harness h;
        h.showPanel();
        // Looked up by column name. The assertion guards against a column that was not found.
        const int importance = h.grid().columnByName(QStringLiteral("cxGridDBTableView3WRKHF_IMP"));
        QVERIFY(importance >= 0);
        h.grid().applyFilterChoice(importance, controls::FilterDropDown::Choice::Value, QStringLiteral("重要"));
        // The filter shows task 2 alone.
        QCOMPARE(h.subjects(), QStringList{"整理报表_5%"});

        h.click(h.panel().newTaskButton());
        h.typeSubject(QStringLiteral("第一件"));
        // The second "新增" also writes the first new task, task 4, with its subject.
        h.click(h.panel().newTaskButton());
        h.typeSubject(QStringLiteral("第二件"));
        // Task 5 is current and the grid keeps it shown in spite of the filter.
        QCOMPARE(h.currentTask(), 5);
        QVERIFY(h.grid().showsCurrentRow());
        // Task 4 has no importance 重要, so the filter hides it. The shown new row has an empty
        // subject.
        QTRY_COMPARE(h.subjects(), (QStringList{"整理报表_5%", ""})); // the first new task is left, and hidden

        h.boxes.answers.enqueue(Button::Ok);
        // The delete takes task 5, the current task.
        h.click(h.panel().deleteTaskButton());

        // Lists every stored task as id:subject. Task 5 is gone and task 4 kept its typed subject.
        QCOMPARE(h.stored(QStringLiteral("SELECT group_concat(WRKHF_ID || ':' || COALESCE(WRKHF_ITEM,'-'),'|') FROM WRKHF")).toString(),
                 QStringLiteral("1:拜访华东机电|2:整理报表_5%|3:回复邮件|4:第一件"));
        // No attachment was touched.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE")), 3);
    }

    // A task whose insert failed has no id: "+" and "刪除" leave it alone.
    void unwrittenTaskIsTreatedAsNone()
    {
        Harness h;
        h.showPanel();
        h.window.connection().execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON WRKHF BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        // The insert is refused. The panel reports it in one box and the new row gets no id.
        h.click(h.panel().newTaskButton());
        QCOMPARE(h.boxes.calls.size(), 1); // the refused insert
        // A task without an id has no attachments listed.
        QVERIFY(h.attachmentPaths().isEmpty());

        h.click(h.panel().deleteTaskButton());
        h.click(h.panel().attachButton());

        // Neither "刪除" nor "+" acts on the task without an id: no question, no file dialog.
        QCOMPARE(h.boxes.calls.size(), 1);
        QCOMPARE(h.fileDialog.shown, 0);
        // The three seeded attachments are untouched.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE")), 3);
    }

    // --- attachments ---

    void attachFile_data()
    {
        QTest::addColumn<QString>("choice"); // "exists", "missing" or "cancel"
        QTest::newRow("existing file") << "exists";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("cancelled") << "cancel";
    }

    // Each case attaches to task 2, the second row.
    void attachFile()
    {
        QFETCH(QString, choice);
        Harness h;
        h.showPanel();
        h.grid().setCurrentRow(1);
        // A name with a space and non-ASCII letters, in the database folder.
        const QString path = h.db.folder() + QStringLiteral("/报价 单.txt");
        if (choice == QLatin1String("exists")) {
            // The QFile closes at the end of this block, leaving an empty file on disk.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // For "cancel" the answer stays nullopt, so the dialog behaves as cancelled.
        if (choice != QLatin1String("cancel"))
            h.fileDialog.answer = path;

        h.click(h.panel().attachButton());

        // The dialog is shown once in every case, including for the absent file.
        QCOMPARE(h.fileDialog.shown, 1);
        const bool attached = choice == QLatin1String("exists");
        // The row must belong to task 2 and carry kNow as its input time. The path contains no
        // quote, so putting it straight into the literal is safe here.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=2 AND WRKFLE_INP_DTE='2026-05-20 09:30:15' "
                                        "AND WRKFLE_FILE_NAM='%1'").arg(path)),
                 attached ? 1 : 0);
        QCOMPARE(h.attachmentPaths(), attached ? QStringList{path} : QStringList());
        // For a path that is not on disk, the user gets exactly one information box, and nothing
        // is stored.
        if (choice == QLatin1String("missing")) {
            QCOMPARE(h.boxes.calls.size(), 1);
            const Boxes::Call &box = h.boxes.calls.first();
            QCOMPARE(box.caption, QStringLiteral("文件不存在"));
            QCOMPARE(box.text, path + QStringLiteral(" 不存在！"));
            QCOMPARE(box.buttons, MessageBoxes::Ok);
            QCOMPARE(box.icon, MessageBoxes::Icon::Information);
        } else {
            QVERIFY(h.boxes.calls.isEmpty());
        }
    }

    // "+" attaches to the task current when it was pressed, or to none if it is gone
    // from the list or, deleted by another program, from the file (the user is told).
    void attachGoesToTheTaskOfThePress_data()
    {
        // meanwhile happens while the file dialog is open. filesOfTask1 is the WRKFLE count for
        // task 1 afterwards, against its seeded 2. told says whether a notice is shown.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("filesOfTask1");
        QTest::addColumn<bool>("told");
        // Moving to task 2 during the dialog still attaches to task 1, giving it 3 files.
        QTest::newRow("moved to another task") << "move" << 3 << false;
        // The search leaves task 1 unlisted, so nothing is attached and no notice is shown.
        QTest::newRow("no longer listed") << "search" << 2 << false;
        // Task 1 deleted straight in the file: the attach stores nothing, and the user gets a
        // notice.
        QTest::newRow("deleted by another program") << "delete" << 2 << true;
    }

    void attachGoesToTheTaskOfThePress()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, filesOfTask1);
        QFETCH(bool, told);
        Harness h;
        h.showPanel();
        QFile file(h.db.folder() + QStringLiteral("/a.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        h.fileDialog.answer = file.fileName();
        h.fileDialog.whileOpen = [&] {
            if (meanwhile == QLatin1String("move"))
                h.tasks().moveTo(1);
            else if (meanwhile == QLatin1String("search"))
                h.search(1, QStringLiteral("整理"));
            else
                h.window.connection().execute(QStringLiteral("DELETE FROM WRKHF WHERE WRKHF_ID=1"));
        };

        // The dialog's callback runs inside this click, before the chosen path comes back.
        h.click(h.panel().attachButton());

        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=1")), filesOfTask1);
        // Task 2 never receives the file, whatever happened meanwhile.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=2")), 0);
        // The notice is shown later from the event loop, so one turn of the loop is allowed first.
        QTest::qWait(0); // a notice comes from the event loop
        QCOMPARE(h.boxes.calls.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(h.boxes.calls.first().caption, QStringLiteral("提示"));
            // Only the start of the text is fixed, so the rest of the notice may carry detail.
            QVERIFY(h.boxes.calls.first().text.startsWith(QStringLiteral("要保存的记录在数据库中已不存在")));
        }
        // Whatever is shown belongs to the task shown.
        const qint64 shown = h.currentTask();
        // The attachment list matches the file for the task now shown, whatever happened
        // meanwhile.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=%1").arg(shown)),
                 qlonglong(h.attachmentPaths().size()));
    }

    void removeAttachmentWithoutQuestion()
    {
        Harness h;
        h.showPanel();
        // Row 1 of task 1's attachments, /tmp/合同.doc.
        h.panel().attachmentGrid()->setCurrentRow(1);

        // "-" removes the file at once, without a question.
        h.click(h.panel().detachButton());

        QVERIFY(h.boxes.calls.isEmpty());
        QCOMPARE(h.attachmentPaths(), list("/tmp/报价.xls"));
        // The row is gone from the file as well as from the list.
        QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_FILE_NAM='/tmp/合同.doc'")), 0);
    }

    // The attachment list never opened: "-" does nothing instead of failing.
    void removeBeforeTheListWasOpened()
    {
        // The panel is never shown, so the attachment list stays closed.
        Harness h;
        QVERIFY(!h.files().isOpen());
        // Both commands, called directly, must return quietly on a closed list.
        h.panel().removeAttachment();
        h.panel().openAttachment();
        QVERIFY(h.boxes.calls.isEmpty());
        // No file is opened through the shell.
        QVERIFY(h.shell.calls().isEmpty());
    }

    void doubleClickOpensTheFileThroughTheShell()
    {
        Harness h;
        h.showPanel();
        QTableView *view = h.panel().attachmentGrid()->view();
        // The path cell of the second attachment row.
        const QPoint cell = view->visualRect(view->model()->index(1, 0)).center();

        // A single click first makes the row current, then the double click opens it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);

        QCOMPARE(h.shell.calls().size(), 1);
        // The shell gets the stored path unchanged, with the main window as owner.
        QCOMPARE(h.shell.calls().first().target, QStringLiteral("/tmp/合同.doc"));
        QCOMPARE(h.shell.calls().first().owner, static_cast<QWidget *>(&h.window));
    }

    // --- the main window and the layout ---

    void mainWindowStopsAndWritesTheWorkDatasets()
    {
        Harness h;
        h.showPanel();
        // Pausing stops the controls of both work datasets, and resuming starts both again.
        h.window.pauseDataControls();
        QVERIFY(h.tasks().controlsDisabled() && h.files().controlsDisabled());
        h.window.resumeDataControls();
        QVERIFY(!h.tasks().controlsDisabled() && !h.files().controlsDisabled());

        // A new task with a subject typed into it and not yet posted.
        h.click(h.panel().newTaskButton());
        h.typeSubject(QStringLiteral("关窗前"));
        // Closing writes that pending subject before the window goes.
        QVERIFY(h.window.close());
        QCOMPARE(h.stored(QStringLiteral("SELECT WRKHF_ITEM FROM WRKHF WHERE WRKHF_ID=4")).toString(),
                 QStringLiteral("关窗前"));
    }

    // On a 1024 x 768 screen both attachment columns are in view: the path takes the
    // room the date leaves.
    void attachmentColumnsInViewAt1024By768()
    {
        Harness h;
        // Resized before the first showing, so the panel is laid out at this size.
        h.window.resize(1024, 768);
        h.showPanel();
        QCoreApplication::processEvents();
        QCOMPARE(h.window.width(), 1024);
        QTableView *view = h.panel().attachmentGrid()->view();
        // The right edge of the attachment grid lies within the 1024-pixel window.
        QVERIFY(view->mapTo(&h.window, QPoint(view->width(), 0)).x() <= 1024);
        // Task 1's two attachments fill the grid.
        QCOMPARE(view->model()->rowCount(), 2);

        const QHeaderView *header = view->horizontalHeader();
        // Where the date column ends in viewport coordinates. It must not run past the visible
        // width.
        const int dateRight = view->columnViewportPosition(1) + view->columnWidth(1);
        QVERIFY2(dateRight <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2 px").arg(dateRight).arg(view->viewport()->width())));
        // The date column is wider than its first cell's text, so the date is not cut.
        QVERIFY(view->columnWidth(1) > view->fontMetrics().horizontalAdvance(h.panel().attachmentGrid()->cellText(0, 1)));
        // The path column keeps at least its header's size hint.
        QVERIFY(view->columnWidth(0) >= header->sectionSizeHint(0));
        // The path column starts at the left edge, so the view is not scrolled sideways.
        QCOMPARE(view->columnViewportPosition(0), 0);
    }

    void layout()
    {
        Harness h;
        h.showPanel();
        WorkPanel &p = h.panel();
        QCOMPARE(p.searchField()->objectName(), QStringLiteral("cb_FieldWrk"));
        QStringList items;
        for (int i = 0; i < p.searchField()->count(); ++i)
            items << p.searchField()->itemText(i);
        // The entry order gives the item numbers the search tests use: 0 empty, 1 主题, 2 重要性, 3 内容.
        QCOMPARE(items, QStringList({"", "主题", "重要性", "内容"}));
        QStringList labels;
        for (QLabel *label : p.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("查找字段")) && labels.contains(QStringLiteral("查找内容")));
        QVERIFY(labels.contains(QStringLiteral("相关附件")));
        QCOMPARE(p.searchButton()->text(), QStringLiteral("查找"));
        QCOMPARE(p.completedBox()->text(), QStringLiteral("显示已完成的任务"));
        QCOMPARE(p.newTaskButton()->text(), QStringLiteral("新增"));
        QCOMPARE(p.deleteTaskButton()->text(), QStringLiteral("刪除"));
        QCOMPARE(p.attachButton()->text(), QStringLiteral("+"));
        QCOMPARE(p.detachButton()->text(), QStringLiteral("-"));
        QVERIFY(p.attachButton()->font().bold());

        controls::DataGrid &tasks = h.grid();
        // The task grid's object name is checked exactly. The test also looks columns up by names
        // built from it, such as "cxGridDBTableView3WRKHF_IMP".
        QCOMPARE(tasks.view()->objectName(), QStringLiteral("cxGridDBTableView3"));
        QStringList captions;
        for (int c = 0; c < tasks.columnCount(); ++c)
            captions << tasks.column(c).caption;
        QCOMPARE(captions, QStringList({"完成", "主题", "结束日期", "重要性"}));
        QCOMPARE(tasks.column(0).kind, controls::ColumnKind::Check);
        QVERIFY(!tasks.column(0).offersFilter());
        // Only the horizontal part of the alignment is compared, so any vertical flag is ignored.
        QCOMPARE(tasks.column(1).headerAlignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // Neither grid takes edits. Changes go through the task editor and the attachment buttons.
        QVERIFY(!tasks.isEditable() && !p.attachmentGrid()->isEditable());
        QCOMPARE(p.attachmentGrid()->view()->objectName(), QStringLiteral("cxGridDBTableView6"));
        QCOMPARE(p.attachmentGrid()->column(0).caption, QStringLiteral("文件路径"));
        QCOMPARE(p.attachmentGrid()->column(1).caption, QStringLiteral("添加日期"));

        auto *importance = qobject_cast<controls::BoundComboBox *>(p.editor()->editor(QStringLiteral("WRKHF_IMP")));
        QCOMPARE(importance->items(), QStringList({"", "非常重要", "重要", "不重要"}));
        // The importance list is fixed, so only its four entries, the empty one included, can be
        // chosen.
        QCOMPARE(importance->listStyle(), controls::BoundComboBox::ListStyle::Fixed);
        auto *duration = qobject_cast<controls::BoundComboBox *>(p.editor()->editor(QStringLiteral("WRKHF_TIME")));
        QCOMPARE(duration->items(), QStringList({"半小时", "1小时", "2小时", "半天", "1天"}));
        // The duration list also accepts free text, as the pending write of "半天" shows.
        QCOMPARE(duration->listStyle(), controls::BoundComboBox::ListStyle::FreeText);

        // Tab goes through the editor in its order, then the attachments.
        QStringList order;
        // The walk starts at the subject editor, the first stop in the expected order.
        QWidget *w = p.editor()->editor(QStringLiteral("WRKHF_ITEM"));
        w->setFocus();
        // Twelve steps, one per expected name. Each step records where the focus is, then presses
        // Tab.
        for (int i = 0; i < 12; ++i) {
            QWidget *focus = QApplication::focusWidget();
            auto *editor = qobject_cast<controls::BoundEditor *>(focus->parentWidget());
            // Editors are named by their label. The attachment grid and its buttons are named by
            // their accessible name.
            order << (editor ? editor->label() : focus->accessibleName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(order, QStringList({"主题", "完成", "开始日期", "结束日期", "重要性", "预计耗时", "事项备注", "提醒日期",
                                     "开启提醒", "相关附件", "添加附件", "移除附件"}));
    }
};

// Runs every private slot as a test function, with data-driven ones once per row. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WorkPanelTest)
#include "tst_work_panel.moc"
