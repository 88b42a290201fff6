// The contact record dialog and its two openers: the empty-name refusal, what "保存",
// "保存并新增" and "关闭" write (counted by triggers on the contact table), a write
// that fails and is tried again, the Enter key, and where the contact list stands
// after the dialog closes. The list behind the dialog is a small stand-in for the
// contacts panel: a group list or search result, a group tree, and an after-scroll
// reaction that records whose logs it would show.
#include "EnterKeys.h"
#include "TestDatabase.h"
#include "common/ChineseTexts.h"
#include "contacts/ContactRecordOpener.h"
#include "contacts/ContactRecordDialog.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/EnterKeyRule.h"
#include "controls/GroupTree.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/SqlText.h"
#include "platform_fakes/FixedClock.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using contacts::ContactRecordOpener;
using contacts::ContactRecordDialog;
using data::Dataset;
using platform::MessageBoxes;

namespace {

// Contacts stored with this group print as "name@2" in Store::contacts(), because that list prints
// CUSHF_GUP_ID after the '@'.
constexpr qint64 kFriends = 2; // the group selected in the tree
// Contacts of this group print as "name@3"; the tree never selects it, so they appear in the list
// only through Panel::search().
constexpr qint64 kClients = 3; // another group

// A database with contacts in two groups, and every insert and update of the contact
// table counted in WRITES.
struct Store {
    // The triggers made in the constructor name CUSHF, so that table has to exist already when the
    // connection opens this database.
    testing_support::TestDatabase db;
    data::Connection connection;

    Store()
    {
        connection.open(db.connectionString());
        // WRITES gets one row per CUSHF row that is inserted or updated, so writes() counts row
        // writes and not statements.
        connection.execute(QStringLiteral("CREATE TABLE WRITES (KIND TEXT)"));
        // Fires once per inserted row: saving one new contact adds exactly one 'insert' row.
        connection.execute(QStringLiteral("CREATE TRIGGER CUSHF_INSERTED AFTER INSERT ON CUSHF "
                                          "BEGIN INSERT INTO WRITES VALUES ('insert'); END"));
        // Fires once per updated row. An unchanged contact that is saved without any UPDATE leaves
        // the count at 0, which saveWritesOnlyAChange checks.
        connection.execute(QStringLiteral("CREATE TRIGGER CUSHF_UPDATED AFTER UPDATE ON CUSHF "
                                          "BEGIN INSERT INTO WRITES VALUES ('update'); END"));
    }

    // An empty mobile is stored as SQL NULL, so contacts() prints no "/mobile" part. For example,
    // addContact("张三", 2, "111") is listed as "张三@2/111", and addContact("张三", 2) is listed as
    // "张三@2".
    qint64 addContact(const QString &name, qint64 group, const QString &mobile = {})
    {
        connection.execute(QStringLiteral("INSERT INTO CUSHF (CUSHF_GUP_ID, CUSHF_NAM, CUSHF_MOB) VALUES (%1, %2, %3)")
                               .arg(group)
                               .arg(data::sqlQuoted(name), mobile.isEmpty() ? QStringLiteral("NULL") : data::sqlQuoted(mobile)));
        // Clears the count of this setup insert, so writes() reports only what the dialog wrote
        // afterwards.
        connection.execute(QStringLiteral("DELETE FROM WRITES"));
        // Returns the largest key, which is the row just inserted as long as keys grow with each
        // insert.
        return scalar(QStringLiteral("SELECT MAX(CUSHF_CDE) AS N FROM CUSHF")).toLongLong();
    }

    // Opens a one-off query in immediate mode and returns the first column of its first row. Every
    // caller selects a single value.
    QVariant scalar(const QString &sql)
    {
        Dataset query(connection, data::WriteMode::Immediate);
        query.addSql(sql);
        query.open();
        return query.value(0);
    }

    qint64 writes() { return scalar(QStringLiteral("SELECT COUNT(*) AS N FROM WRITES")).toLongLong(); }

    // "name@group" for every stored contact, in key order; the mobile number is added
    // when there is one.
    QStringList contacts()
    {
        // Reads the rows back from the database itself, not from the panel's list, so unwritten
        // edits in a Batch dataset never show here.
        Dataset query(connection, data::WriteMode::Immediate);
        query.addSql(QStringLiteral("SELECT * FROM CUSHF ORDER BY CUSHF_CDE"));
        query.open();
        QStringList out;
        for (int row = 0; row < query.rowCount(); ++row) {
            // The current row has to be moved before the asString/isNull calls, which read from
            // the current row.
            query.moveTo(row);
            QString entry = query.asString(QStringLiteral("CUSHF_NAM")) + u'@' + query.asString(QStringLiteral("CUSHF_GUP_ID"));
            // A NULL mobile adds nothing, so a contact saved without one prints as just
            // "name@group".
            if (!query.isNull(QStringLiteral("CUSHF_MOB")))
                entry += u'/' + query.asString(QStringLiteral("CUSHF_MOB"));
            out << entry;
        }
        return out;
    }
};

// The contacts panel as far as the dialog sees it: the list, the tree with the
// friends group selected, the group load and the logs' after-scroll reaction.
struct Panel {
    // A reference: the Store has to outlive the Panel, and the list below uses its connection.
    Store &store;
    // The parent widget handed to the opener for the dialog.
    QWidget window;
    controls::GroupTree tree;
    // A Batch dataset, so a setValue() on it stays unwritten until something writes it.
    // listChangesAreWrittenBeforeTheDialogOpens depends on this.
    Dataset list;
    QStringList logsShown; // whose logs the after-scroll reaction loaded, "" for none
    // The opener reports through these boxes. Most tests expect calls() to stay empty on the panel
    // side.
    platform::ScriptedMessageBoxes boxes;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 0))};
    // Declared after list, tree, boxes, clock and window because members are built in declaration
    // order, and the opener is given all five in the initializer list.
    ContactRecordOpener opener;

    explicit Panel(Store &s)
        : store(s),
          list(s.connection, data::WriteMode::Batch, QStringLiteral("Cushf_Quy")),
          opener(list, tree, [this] { reloadSelectedGroup(); }, boxes, clock, &window)
    {
        // The root node carries id 1. The two groups hang under it, and row 0 under the root is
        // the friends node.
        const QModelIndex root = tree.addNode({}, QStringLiteral("全部"), 1, 2);
        tree.addNode(root, QStringLiteral("朋友"), kFriends, 1);
        tree.addNode(root, QStringLiteral("客户"), kClients, 1);
        // reloadSelectedGroup() reads its group id from this selection, so the list loads group 2
        // until something selects another node.
        tree.selectNode(tree.nodes().index(0, 0, root));
        // Records the name on the current row, or an empty string when the list has no rows. For
        // an empty group, logsShown therefore ends in "".
        list.setReaction(data::Reaction::AfterScroll, [this](Dataset &d) {
            logsShown << (d.rowCount() > 0 ? d.asString(QStringLiteral("CUSHF_NAM")) : QString());
        });
    }

    // Reopens the list on the selected group with the after-scroll reaction detached. It then runs
    // the reaction by hand, so each reload adds exactly one entry to logsShown.
    void reloadSelectedGroup()
    {
        {
            // The detach lasts only for this inner block, so the reaction is attached again before
            // runReaction() below.
            const data::ReactionDetached detached(list, data::Reaction::AfterScroll);
            list.close();
            list.clearSql();
            list.addSql(QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=%1")
                            .arg(controls::GroupTree::groupId(tree.selectedNode())));
            list.open();
        }
        list.runReaction(data::Reaction::AfterScroll);
    }

    // Searches by name across all groups, whichever node the tree has selected. search("甲") adds
    // "CUSHF_NAM LIKE '%甲%'" to the first line and finds 客户甲 of group 3.
    void search(const QString &name)
    {
        list.close();
        list.clearSql();
        list.addSql(QStringLiteral("SELECT * FROM CUSHF WHERE 1=1 and"));
        // The statement is built from two addSql lines. saveAndNewOnAContactOfAnotherGroup checks
        // that the list reopens with this statement, not the group one.
        list.addSql(QStringLiteral("CUSHF_NAM LIKE ") + data::sqlQuoted(u'%' + name + u'%'));
        list.open();
    }

    // Returns "" for an empty list, matching the empty landsOn row in listReturnsToItsContact.
    QString currentName() const { return list.rowCount() > 0 ? list.asString(QStringLiteral("CUSHF_NAM")) : QString(); }

    // Reads every row through textAt() without calling moveTo, so the current row that other
    // checks read is left where it was.
    QStringList listNames() const
    {
        QStringList names;
        const int column = list.fieldIndex(QStringLiteral("CUSHF_NAM"));
        for (int row = 0; row < list.rowCount(); ++row)
            names << list.textAt(row, column);
        return names;
    }
};

// Runs `script` on the dialog once its modal run has started, and closes the dialog
// afterwards if the script left it open, so a failing check never hangs the test.
// Made before the opener is called; its timer ends with it, so a dialog that never
// opened leaves nothing behind for a later test.
class WhenDialogOpens {
public:
    // A zero-length single shot fires only once an event loop runs. The modal run started by the
    // opener provides that loop, so the script runs inside the open dialog.
    explicit WhenDialogOpens(std::function<void(ContactRecordDialog &)> script) : script_(std::move(script))
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
        timer_.start(0);
    }
    bool ran() const { return ran_; }

private:
    void run()
    {
        // Anything other than a ContactRecordDialog as the active modal widget, or none at all,
        // returns without setting ran_, so QVERIFY(ran.ran()) fails instead of the script running
        // on the wrong window.
        auto *dialog = qobject_cast<ContactRecordDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        ran_ = true;
        script_(*dialog);
        // reject() ends the modal run, so the opener returns and the test continues even when a
        // check inside the script failed.
        if (dialog->isVisible())
            dialog->reject();
    }

    // A member, so the connection to run() goes away with this object when it leaves scope.
    QTimer timer_;
    std::function<void(ContactRecordDialog &)> script_;
    bool ran_ = false;
};

// Editors are found by object name, "te_" plus the field, for example "te_CUSHF_MOB". The result
// is null when no child has that name and type.
template <class Editor = controls::BoundTextEdit>
Editor *editorFor(ContactRecordDialog &dialog, const QString &field)
{
    return dialog.findChild<Editor *>(QStringLiteral("te_") + field);
}

// Chinese text arrives as an input method's commit, as it does from a real one.
void commitText(QWidget *widget, const QString &text)
{
    // A commit-only event, with no preedit text, inserts the string the way a finished input
    // method composition does.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

void typeInto(ContactRecordDialog &dialog, const QString &field, const QString &text)
{
    // The line edit inside the bound editor receives the commit, because that is where typed text
    // lands.
    QLineEdit *line = editorFor(dialog, field)->lineEdit();
    // Selecting all first makes the commit replace the current text. For example, 张三 becomes 李四
    // instead of 张三李四.
    line->selectAll();
    commitText(line, text);
}

// button is an object name such as "BtnSave", "BtnSaveAll" or "BtnExit".
void click(ContactRecordDialog &dialog, const char *button)
{
    dialog.findChild<QToolButton *>(QLatin1String(button))->click();
}

// A dialog prepared as "新客户" prepares it, shown without a modal run.
std::unique_ptr<ContactRecordDialog> newContactDialog(Store &store, MessageBoxes &boxes, const platform::Clock &clock)
{
    // No parent widget; the unique_ptr owns the dialog and deletes it at the end of the test.
    auto dialog = std::make_unique<ContactRecordDialog>(store.connection, boxes, clock, nullptr);
    dialog->setGroupId(kFriends);
    // The table is opened before append(), and the new row gets the friends group, so a saved
    // contact prints "@2".
    dialog->table().open();
    dialog->table().append();
    dialog->table().setValue(QStringLiteral("CUSHF_GUP_ID"), kFriends);
    // Shown without exec(), so each click returns at once, and a successful save is seen
    // afterwards as isVisible() turning false.
    dialog->show();
    return dialog;
}

// A dialog for a new contact, as newContactDialog() prepares it, over a store of its own.
struct NewContact {
    // store, boxes and clock are declared before dialog because dialog's initializer uses them.
    // They are also destroyed after the dialog.
    Store store;
    platform::ScriptedMessageBoxes boxes;
    platform::FixedClock clock;
    std::unique_ptr<ContactRecordDialog> dialog = newContactDialog(store, boxes, clock);

    // Makes the dialog the active window, where the keys a user types arrive.
    bool activated()
    {
        // Key clicks go to QApplication::focusWidget(), which follows focus only in the active
        // window, so the key tests check this first.
        QApplication::setActiveWindow(dialog.get());
        return QTest::qWaitForWindowActive(dialog.get());
    }
};

// The two buttons that save, as rows of a data table with the column `button`.
void addSaveButtonRows()
{
    // Row names are the button captions; the column holds the object name that click() looks up.
    QTest::addColumn<QString>("button");
    QTest::newRow("保存") << QStringLiteral("BtnSave");
    QTest::newRow("保存并新增") << QStringLiteral("BtnSaveAll");
}

// The single-line editors in tab order, each with the one Enter moves to.
const QStringList kTabOrder = {
    QStringLiteral("CUSHF_NAM"), QStringLiteral("CUSHF_SEX"), QStringLiteral("CUSHF_LIKE"),
    QStringLiteral("CUSHF_ENG_NAM"), QStringLiteral("CUSHF_BIR"), QStringLiteral("CUSHF_INC"),
    QStringLiteral("CUSHF_DEP"), QStringLiteral("CUSHF_BUSINESS"), QStringLiteral("CUSHF_E_MAIL"),
    QStringLiteral("CUSHF_WEB"), QStringLiteral("CUSHF_MOB"), QStringLiteral("CUSHF_MEMO"),
    QStringLiteral("CUSHF_INC_TEL"), QStringLiteral("CUSHF_INC_FAX"), QStringLiteral("CUSHF_INC_HOME"),
    QStringLiteral("CUSHF_QQ"), QStringLiteral("CUSHF_MSN"), QStringLiteral("CUSHF_PES_ID"),
    QStringLiteral("CUSHF_ADD"), QStringLiteral("CUSHF_HOM_ADD"),
};

} // namespace

// Every slot with a _data partner runs once per row of that table, each time with fresh fixtures
// built inside the slot.
class TestContactDialog : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test function, so the Chinese captions and messages compared
    // below are in place from the start.
    void initTestCase() { common::installChineseTexts(); }

    void emptyNameIsRefused_data();
    void emptyNameIsRefused();
    void refusedValueStopsTheSave_data();
    void refusedValueStopsTheSave();
    void nameSetWithoutKeysIsStored_data();
    void nameSetWithoutKeysIsStored();
    void saveWritesOnlyAChange_data();
    void saveWritesOnlyAChange();
    void closingDropsWhatWasTyped_data();
    void closingDropsWhatWasTyped();
    void failedWriteIsWrittenOnTheNextSave();
    void enterMovesToTheNextEditor_data();
    void enterMovesToTheNextEditor();
    void enterInAMemoStartsANewLine_data();
    void enterInAMemoStartsANewLine();
    void everyEnterKeyFollowsTheSameRule_data();
    void everyEnterKeyFollowsTheSameRule();
    void saveAndNewTwiceStoresTwoContacts();
    void saveAndNewOnAContactOfAnotherGroup();
    void listReturnsToItsContact_data();
    void listReturnsToItsContact();
    void listChangesAreWrittenBeforeTheDialogOpens_data();
    void listChangesAreWrittenBeforeTheDialogOpens();

private:
    // The program's Enter rule, as the main window keeps it while the dialog is open.
    controls::EnterKeyRule enterKeyRule_;
};

void TestContactDialog::emptyNameIsRefused_data()
{
    // Each check below runs once for "保存" and once for "保存并新增".
    addSaveButtonRows();
}

void TestContactDialog::emptyNameIsRefused()
{
    QFETCH(QString, button);
    NewContact fixture;
    auto &[store, boxes, clock, dialog] = fixture;
    QVERIFY(fixture.activated());
    typeInto(*dialog, QStringLiteral("CUSHF_MOB"), QStringLiteral("13800000000"));
    // Focus is put on the mobile editor first, so the later focus check shows that the refusal
    // moved focus to the name.
    editorFor(*dialog, QStringLiteral("CUSHF_MOB"))->lineEdit()->setFocus();

    click(*dialog, button.toLatin1().constData());

    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().at(0).kind, MessageBoxes::Kind::Notice);
    QCOMPARE(boxes.calls().at(0).text, QStringLiteral("姓名不能为空，请输入正确的姓名！"));
    // After the refusal, focus is in the name editor's line edit, ready for the user to type the
    // missing name.
    QCOMPARE(QApplication::focusWidget(), dialog->nameEditor()->lineEdit());
    QVERIFY(dialog->isVisible());
    QCOMPARE(store.writes(), 0);

    // With a name the same button writes the contact, with what was typed before.
    typeInto(*dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("王五"));
    click(*dialog, button.toLatin1().constData());
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("王五@2/13800000000")});
    // The count is still 1: the successful save added no message of its own.
    QCOMPARE(boxes.calls().size(), 1);
}

void TestContactDialog::refusedValueStopsTheSave_data()
{
    addSaveButtonRows();
}

void TestContactDialog::refusedValueStopsTheSave()
{
    QFETCH(QString, button);
    NewContact fixture;
    auto &[store, boxes, clock, dialog] = fixture;
    QVERIFY(fixture.activated());
    typeInto(*dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("王五"));
    QLineEdit *birthday = editorFor<controls::BoundDateEdit>(*dialog, QStringLiteral("CUSHF_BIR"))->lineEdit();
    birthday->setFocus();
    birthday->selectAll();
    // The date is typed with plain keys because it is ASCII. 1985/02/30 is not a calendar date.
    QTest::keyClicks(birthday, QStringLiteral("1985/02/30")); // still in the editor when the button is clicked

    click(*dialog, button.toLatin1().constData());

    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().at(0).kind, MessageBoxes::Kind::Error);
    QCOMPARE(boxes.calls().at(0).text, QStringLiteral("无效日期"));
    QVERIFY(dialog->isVisible());
    // Focus stays in the birthday editor rather than moving to the name, since the name is filled
    // in.
    QCOMPARE(QApplication::focusWidget(), birthday);
    QCOMPARE(birthday->text(), QStringLiteral("1985/02/30")); // kept, to be mended
    QCOMPARE(store.writes(), 0);

    // Corrected, the same button writes the contact with its birthday.
    birthday->selectAll();
    QTest::keyClicks(birthday, QStringLiteral("1985/02/28"));
    click(*dialog, button.toLatin1().constData());
    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("王五@2")});
    // contacts() does not print birthdays, so the stored date is read directly and compared as a
    // QDate.
    QCOMPARE(store.scalar(QStringLiteral("SELECT CUSHF_BIR FROM CUSHF")), QVariant(QDate(1985, 2, 28)));
}

void TestContactDialog::nameSetWithoutKeysIsStored_data()
{
    addSaveButtonRows();
}

void TestContactDialog::nameSetWithoutKeysIsStored()
{
    // A screen reader or voice input sets the name through the accessibility interface.
    QFETCH(QString, button);
    NewContact fixture;
    auto &[store, boxes, clock, dialog] = fixture;
    // No activation is needed here, because nothing is typed with keys; the value goes through the
    // accessibility interface only.
    QAccessibleInterface *name = QAccessible::queryAccessibleInterface(dialog->nameEditor()->lineEdit());
    QVERIFY(name);
    name->setText(QAccessible::Value, QStringLiteral("赵六"));
    click(*dialog, button.toLatin1().constData());
    // Zero calls shows that the name set this way passed the empty-name check.
    QCOMPARE(boxes.calls().size(), 0);
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("赵六@2")});

    // Emptied the same way, the name is refused: the check reads what would be written.
    auto second = newContactDialog(store, boxes, clock);
    // Setting "x" first makes the following empty value a real change of text rather than the
    // editor's initial state.
    QAccessible::queryAccessibleInterface(second->nameEditor()->lineEdit())->setText(QAccessible::Value, QStringLiteral("x"));
    QAccessible::queryAccessibleInterface(second->nameEditor()->lineEdit())->setText(QAccessible::Value, QString());
    click(*second, button.toLatin1().constData());
    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().at(0).text, ContactRecordDialog::kEmptyNameText);
    QVERIFY(second->isVisible());
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("赵六@2")});
}

void TestContactDialog::saveWritesOnlyAChange_data()
{
    // Each row gives the mobile to type, the contacts expected afterwards, and how many row writes
    // the triggers should count.
    QTest::addColumn<QString>("newMobile"); // empty: nothing typed
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<qint64>("writes");
    // No edit: saving must leave both the stored row and the write count untouched.
    QTest::newRow("unchanged") << QString() << QStringList{QStringLiteral("张三@2/111")} << qint64(0);
    // One changed field gives one UPDATE, counted as one write.
    QTest::newRow("changed") << QStringLiteral("222") << QStringList{QStringLiteral("张三@2/222")} << qint64(1);
}

void TestContactDialog::saveWritesOnlyAChange()
{
    QFETCH(QString, newMobile);
    QFETCH(QStringList, stored);
    QFETCH(qint64, writes);
    Store store;
    const qint64 code = store.addContact(QStringLiteral("张三"), kFriends, QStringLiteral("111"));
    Panel panel(store);
    panel.reloadSelectedGroup();
    // Confirms that the list's current row is the new contact before opening, so
    // openForCurrentContact edits that row.
    QCOMPARE(panel.list.asInteger(QStringLiteral("CUSHF_CDE")), code);

    bool accepted = false;
    const WhenDialogOpens ran([&](ContactRecordDialog &dialog) {
        QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("张三"));
        if (!newMobile.isEmpty())
            typeInto(dialog, QStringLiteral("CUSHF_MOB"), newMobile);
        click(dialog, "BtnSave");
        // Read inside the script, while the dialog object is still reachable. A successful save
        // closes the dialog with the Accepted result.
        accepted = !dialog.isVisible() && dialog.result() == QDialog::Accepted;
    });
    panel.opener.openForCurrentContact();

    QVERIFY(ran.ran());
    QVERIFY(accepted);
    // Zero writes in the unchanged case shows that "保存" issued no UPDATE at all when nothing was
    // edited.
    QCOMPARE(store.writes(), writes);
    QCOMPARE(store.contacts(), stored);
    QCOMPARE(panel.boxes.calls().size(), 0);
}

void TestContactDialog::closingDropsWhatWasTyped_data()
{
    QTest::addColumn<bool>("existing"); // a stored contact, or a new one
    // Only four of the six existing/way combinations appear as rows.
    QTest::addColumn<int>("way");       // 0 "关闭", 1 the close box, 2 Escape
    QTest::newRow("new, 关闭") << false << 0;
    QTest::newRow("new, close box") << false << 1;
    QTest::newRow("existing, 关闭") << true << 0;
    QTest::newRow("existing, Escape") << true << 2;
}

void TestContactDialog::closingDropsWhatWasTyped()
{
    QFETCH(bool, existing);
    QFETCH(int, way);
    Store store;
    store.addContact(QStringLiteral("张三"), kFriends, QStringLiteral("111"));
    Panel panel(store);
    panel.reloadSelectedGroup();

    const WhenDialogOpens ran([&](ContactRecordDialog &dialog) {
        // Both the name and the mobile are overwritten before closing, so a leak of either one
        // would show in the stored row or in the list.
        typeInto(dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("李四"));
        typeInto(dialog, QStringLiteral("CUSHF_MOB"), QStringLiteral("999"));
        if (way == 0)
            click(dialog, "BtnExit");
        else if (way == 1)
            dialog.close();
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Escape);
    });
    if (existing)
        panel.opener.openForCurrentContact();
    else
        panel.opener.openForNewContact();

    QVERIFY(ran.ran());
    // Whichever way the dialog closes, nothing is written: no insert for a new contact and no
    // update for the stored one.
    QCOMPARE(store.writes(), 0);
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("张三@2/111")});
    QCOMPARE(panel.listNames(), QStringList{QStringLiteral("张三")});
    // The list's current row still holds 111, so what was typed did not reach the list behind the
    // dialog either.
    QCOMPARE(panel.list.asString(QStringLiteral("CUSHF_MOB")), QStringLiteral("111"));
}

// Uses a dialog shown directly, not through the opener, so the same dialog can be clicked again
// after the first save fails.
void TestContactDialog::failedWriteIsWrittenOnTheNextSave()
{
    Store store;
    platform::ScriptedMessageBoxes boxes;
    platform::FixedClock clock;
    // RAISE(ABORT, ...) makes every insert into CUSHF fail with this text, and the error box has
    // to carry it.
    store.connection.execute(QStringLiteral("CREATE TRIGGER CUSHF_LOCKED BEFORE INSERT ON CUSHF "
                                            "BEGIN SELECT RAISE(ABORT, '联系人表暂时不能写入'); END"));
    auto dialog = newContactDialog(store, boxes, clock);
    typeInto(*dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("王五"));

    click(*dialog, "BtnSave");
    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().at(0).kind, MessageBoxes::Kind::Error);
    QVERIFY(boxes.calls().at(0).text.contains(QStringLiteral("联系人表暂时不能写入")));
    // The dialog stays open after the failure, so the row is kept for another attempt.
    QVERIFY(dialog->isVisible());
    QVERIFY(store.contacts().isEmpty());

    // Once the table takes writes again, the row that failed is saved, not dropped.
    store.connection.execute(QStringLiteral("DROP TRIGGER CUSHF_LOCKED"));
    // The second click is the only change: the name typed before the failure is what gets stored.
    click(*dialog, "BtnSave");
    QVERIFY(!dialog->isVisible());
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("王五@2")});
    // The retry raises no message; the single call is still the error from the first attempt.
    QCOMPARE(boxes.calls().size(), 1);
}

void TestContactDialog::enterMovesToTheNextEditor_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // There are 20 fields, giving 18 rows. The modulo wraps the last field to the first: at i =
    // 19, (19 + 1) % 20 = 0, so CUSHF_HOM_ADD moves to CUSHF_NAM.
    for (qsizetype i = 0; i < kTabOrder.size(); ++i) {
        const QString &field = kTabOrder.at(i);
        // The two memo fields are skipped as starting points because Enter adds a line there. They
        // can still be targets; for example, CUSHF_MOB moves to CUSHF_MEMO.
        if (field == QLatin1String("CUSHF_LIKE") || field == QLatin1String("CUSHF_MEMO"))
            continue;
        QTest::newRow(qPrintable(field)) << field << kTabOrder.at((i + 1) % kTabOrder.size());
    }
}

void TestContactDialog::enterMovesToTheNextEditor()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    NewContact fixture;
    auto &[store, boxes, clock, dialog] = fixture;
    QVERIFY(fixture.activated());
    // Looked up through the BoundEditor base type so that text, combo, date and memo editors are
    // all found by the same name rule.
    auto *source = editorFor<controls::BoundEditor>(*dialog, from);
    auto *target = editorFor<controls::BoundEditor>(*dialog, to);
    QVERIFY(source && target);
    source->setFocus(Qt::OtherFocusReason);
    // isAncestorOf is used because focus lands on a child widget such as the inner line edit, not
    // on the bound editor itself.
    QVERIFY(source->isAncestorOf(QApplication::focusWidget()));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QVERIFY(target->isAncestorOf(QApplication::focusWidget()));
    // Enter neither saves nor closes the dialog, and it raises no message.
    QVERIFY(dialog->isVisible());
    QVERIFY(boxes.calls().isEmpty());
}

void TestContactDialog::enterInAMemoStartsANewLine_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("个人爱好") << QStringLiteral("CUSHF_LIKE") << QStringLiteral("个人爱好");
    QTest::newRow("备注") << QStringLiteral("CUSHF_MEMO") << QStringLiteral("备注");
}

void TestContactDialog::enterInAMemoStartsANewLine()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    NewContact fixture;
    auto &[store, boxes, clock, dialog] = fixture;
    QVERIFY(fixture.activated());
    auto *memo = editorFor<controls::BoundMemo>(*dialog, field);
    // The accessible name is the label a screen reader announces for the memo.
    QCOMPARE(memo->accessibleName(), label);
    memo->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), memo->textEdit());

    // The two lines are committed with a Return key between them. The result has to be exactly one
    // '\n', with focus staying in the memo.
    commitText(memo->textEdit(), QStringLiteral("登山"));
    QTest::keyClick(memo->textEdit(), Qt::Key_Return);
    commitText(memo->textEdit(), QStringLiteral("钓鱼"));

    QCOMPARE(QApplication::focusWidget(), memo->textEdit());
    QCOMPARE(memo->text(), QStringLiteral("登山\n钓鱼"));
    typeInto(*dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("王五"));
    click(*dialog, "BtnSave");
    // The field's column is read back, so the line break is also stored and not only shown.
    QCOMPARE(store.scalar(QStringLiteral("SELECT %1 FROM CUSHF").arg(field)).toString(), QStringLiteral("登山\n钓鱼"));
}

void TestContactDialog::everyEnterKeyFollowsTheSameRule_data()
{
    testing_support::addEnterKeyRows();
}

void TestContactDialog::everyEnterKeyFollowsTheSameRule()
{
    // Each row supplies a key and its modifiers, which covers the different Enter keys and
    // combinations.
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    NewContact fixture;
    auto &[store, boxes, clock, dialog] = fixture;
    QVERIFY(fixture.activated());

    auto *name = editorFor<controls::BoundEditor>(*dialog, QStringLiteral("CUSHF_NAM"));
    name->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    // In a single-line editor, every Enter variant moves from the name to CUSHF_SEX, the next
    // field in tab order.
    QVERIFY(editorFor<controls::BoundEditor>(*dialog, QStringLiteral("CUSHF_SEX"))->isAncestorOf(QApplication::focusWidget()));

    auto *memo = editorFor<controls::BoundMemo>(*dialog, QStringLiteral("CUSHF_MEMO"));
    memo->setFocus(Qt::OtherFocusReason);
    // In the memo, the same key inserts text instead of moving focus.
    QTest::keyClick(memo->textEdit(), key, modifiers);
    QCOMPARE(QApplication::focusWidget(), memo->textEdit());
    QCOMPARE(memo->textEdit()->toPlainText().size(), 1); // one line break
    QVERIFY(boxes.calls().isEmpty());
}

void TestContactDialog::saveAndNewTwiceStoresTwoContacts()
{
    Store store;
    // One contact in each group. The list shows only 张三, and 客户甲 proves that another group's rows
    // stay out of it.
    store.addContact(QStringLiteral("张三"), kFriends);
    store.addContact(QStringLiteral("客户甲"), kClients);
    Panel panel(store);
    panel.reloadSelectedGroup();
    // Drops the entry from the setup reload, so only reactions from this run are recorded.
    panel.logsShown.clear();

    QList<QStringList> listAfterEachSave;
    QStringList logsWhileOpen;
    const WhenDialogOpens ran([&](ContactRecordDialog &dialog) {
        typeInto(dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("王五"));
        click(dialog, "BtnSaveAll");
        // Read while the dialog is still open: each "保存并新增" reloads the list on the selected
        // group, so the new contact already appears there.
        listAfterEachSave << panel.listNames();
        // "保存并新增" leaves an empty new row in the dialog for the next contact.
        QCOMPARE(dialog.nameEditor()->text(), QString());
        typeInto(dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("赵六"));
        click(dialog, "BtnSaveAll");
        listAfterEachSave << panel.listNames();
        logsWhileOpen = panel.logsShown;
        click(dialog, "BtnExit");
    });
    panel.opener.openForNewContact();

    QVERIFY(ran.ran());
    QCOMPARE(listAfterEachSave, (QList<QStringList>{
                                    {QStringLiteral("张三"), QStringLiteral("王五")},
                                    {QStringLiteral("张三"), QStringLiteral("王五"), QStringLiteral("赵六")},
                                }));
    // The new row begun by the last "保存并新增" is dropped with the dialog.
    QCOMPARE(store.contacts(), (QStringList{QStringLiteral("张三@2"), QStringLiteral("客户甲@3"),
                                            QStringLiteral("王五@2"), QStringLiteral("赵六@2")}));
    // Empty: none of the list reloads done while the dialog was open ran the logs' reaction.
    QVERIFY(logsWhileOpen.isEmpty());
    // After closing, the list is back on the contact it showed before the dialog opened, and the
    // logs were loaded for it.
    QCOMPARE(panel.currentName(), QStringLiteral("张三"));
    QCOMPARE(panel.logsShown.last(), QStringLiteral("张三"));
    QVERIFY(panel.boxes.calls().isEmpty());
}

void TestContactDialog::saveAndNewOnAContactOfAnotherGroup()
{
    Store store;
    store.addContact(QStringLiteral("张三"), kFriends);
    store.addContact(QStringLiteral("客户甲"), kClients, QStringLiteral("111"));
    Panel panel(store);
    panel.reloadSelectedGroup();
    // The search shows 客户甲 of group 3 while the tree still selects group 2.
    panel.search(QStringLiteral("甲"));
    QCOMPARE(panel.listNames(), QStringList{QStringLiteral("客户甲")});

    QStringList listAfterSave;
    const WhenDialogOpens ran([&](ContactRecordDialog &dialog) {
        QCOMPARE(dialog.nameEditor()->text(), QStringLiteral("客户甲"));
        typeInto(dialog, QStringLiteral("CUSHF_MOB"), QStringLiteral("222"));
        click(dialog, "BtnSaveAll");
        listAfterSave = panel.listNames();
        typeInto(dialog, QStringLiteral("CUSHF_NAM"), QStringLiteral("王五"));
        // The row begun by "保存并新增" takes the tree's group, not the edited contact's group 3, which
        // is why 王五 is stored as "王五@2".
        click(dialog, "BtnSave");
    });
    panel.opener.openForCurrentContact();

    QVERIFY(ran.ran());
    // The list behind the dialog reopened with its own statement: still the search.
    QCOMPARE(listAfterSave, QStringList{QStringLiteral("客户甲")});
    QCOMPARE(store.contacts(), (QStringList{QStringLiteral("张三@2"), QStringLiteral("客户甲@3/222"),
                                            QStringLiteral("王五@2")}));
    // Closing ends the search: the list shows the selected group.
    QCOMPARE(panel.listNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    // The list is back on its first row and no longer on the edited search hit, which is not in
    // the selected group.
    QCOMPARE(panel.currentName(), QStringLiteral("张三"));
    QCOMPARE(panel.logsShown.last(), QStringLiteral("张三"));
}

void TestContactDialog::listReturnsToItsContact_data()
{
    QTest::addColumn<bool>("newContact"); // "新客户", or a double click
    QTest::addColumn<QStringList>("group"); // the contacts of the selected group
    QTest::addColumn<QString>("searchFor"); // empty: the list shows the group
    // -1 means the group is empty, so no row is chosen before opening.
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QString>("typedName"); // empty: the dialog is closed without saving
    QTest::addColumn<QString>("landsOn");

    const QStringList three = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    // Adds 丁 as a new contact from 乙's row; the list returns to 乙, not to the new contact.
    QTest::newRow("new, back to the second") << true << three << QString() << 1 << QStringLiteral("丁") << QStringLiteral("乙");
    QTest::newRow("new, back to the last") << true << three << QString() << 2 << QString() << QStringLiteral("丙");
    // Renaming 丙 to 丙二 keeps the list on that same contact under its new name.
    QTest::newRow("edit, back to the third") << false << three << QString() << 2 << QStringLiteral("丙二") << QStringLiteral("丙二");
    // In an empty group the only row is the new one, so the list lands on 丁.
    QTest::newRow("new into an empty group") << true << QStringList() << QString() << -1 << QStringLiteral("丁") << QStringLiteral("丁");
    QTest::newRow("new into an empty group, closed") << true << QStringList() << QString() << -1 << QString() << QString();
    // The search for 外 shows only 外人. After closing, the list shows group 2 and lands on its first
    // row, 甲.
    QTest::newRow("edit a search hit of another group") << false << three << QStringLiteral("外") << 0 << QString() << QStringLiteral("甲");
    QTest::newRow("new from a search hit of another group") << true << three << QStringLiteral("外") << 0 << QString() << QStringLiteral("甲");
}

void TestContactDialog::listReturnsToItsContact()
{
    QFETCH(bool, newContact);
    QFETCH(QStringList, group);
    QFETCH(QString, searchFor);
    QFETCH(int, startRow);
    QFETCH(QString, typedName);
    QFETCH(QString, landsOn);
    Store store;
    for (const QString &name : group)
        store.addContact(name, kFriends);
    // A contact of the other group, for the search rows to find.
    store.addContact(QStringLiteral("外人"), kClients);
    Panel panel(store);
    panel.reloadSelectedGroup();
    if (!searchFor.isEmpty())
        panel.search(searchFor);
    // Moving the row can trigger the after-scroll reaction, so logsShown is cleared after this
    // step, leaving only what happens around the dialog.
    if (startRow >= 0)
        panel.list.moveTo(startRow);
    panel.logsShown.clear();

    const WhenDialogOpens ran([&](ContactRecordDialog &dialog) {
        if (!typedName.isEmpty()) {
            typeInto(dialog, QStringLiteral("CUSHF_NAM"), typedName);
            click(dialog, "BtnSave");
        }
    });
    if (newContact)
        panel.opener.openForNewContact();
    else
        panel.opener.openForCurrentContact();

    QVERIFY(ran.ran());
    QVERIFY(panel.list.isOpen());
    // landsOn is "" when the group is still empty after closing without saving; currentName()
    // returns "" for an empty list.
    QCOMPARE(panel.currentName(), landsOn);
    // The logs show the row the list is on, loaded once after the dialog closed.
    QVERIFY(!panel.logsShown.isEmpty());
    QCOMPARE(panel.logsShown.last(), landsOn);
    // When a new contact is opened, the logs are loaded once after the dialog closes, and at no
    // other time.
    if (newContact)
        QCOMPARE(panel.logsShown.size(), 1);
    QVERIFY(panel.boxes.calls().isEmpty());
}

void TestContactDialog::listChangesAreWrittenBeforeTheDialogOpens_data()
{
    QTest::addColumn<bool>("newContact");
    QTest::newRow("新客户") << true;
    QTest::newRow("double click") << false;
}

void TestContactDialog::listChangesAreWrittenBeforeTheDialogOpens()
{
    QFETCH(bool, newContact);
    Store store;
    store.addContact(QStringLiteral("张三"), kFriends);
    Panel panel(store);
    panel.reloadSelectedGroup();
    // An edit on the record tab, not yet written.
    panel.list.setValue(QStringLiteral("CUSHF_MOB"), QStringLiteral("555"));

    QString shownInDialog;
    const WhenDialogOpens ran([&](ContactRecordDialog &dialog) {
        // The mobile shown by the dialog's editor, read before the dialog is closed.
        shownInDialog = editorFor(dialog, QStringLiteral("CUSHF_MOB"))->text();
        click(dialog, "BtnExit");
    });
    if (newContact)
        panel.opener.openForNewContact();
    else
        panel.opener.openForCurrentContact();

    QVERIFY(ran.ran());
    // A new contact's dialog starts empty. Editing the current contact shows 555, the list's
    // unwritten value.
    QCOMPARE(shownInDialog, newContact ? QString() : QStringLiteral("555"));
    // 555 is stored even though the dialog closed without saving, so the list's pending edit was
    // written before the dialog opened.
    QCOMPARE(store.contacts(), QStringList{QStringLiteral("张三@2/555")});
    QCOMPARE(panel.list.asString(QStringLiteral("CUSHF_MOB")), QStringLiteral("555"));
}

// The class is declared in this .cpp file, so the generated moc file is included at the end for
// Q_OBJECT to link.
QTEST_MAIN(TestContactDialog)
#include "tst_contact_dialog.moc"
