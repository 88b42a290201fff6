// The bound editors: what they show for each row, that they edit only a row the grid
// shows, that typing starts editing, that the value reaches the field when the editor
// is left and before a post, the date editor's calendar and its refusal of a text that
// is no date (kept to be mended, a post stopped at it), Escape, the combo box's fixed
// list, the check box, huge texts, and no refresh while the dataset's controls are disabled.
#include "LongText.h"
#include "TestDatabase.h"
#include "common/ChineseTexts.h"
#include "controls/BoundCheckBox.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/BoundTimeEdit.h"
#include "controls/DataGrid.h"
#include "controls/ResourceStrings.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "platform_fakes/FixedClock.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using controls::BoundEditor;
using controls::EntryRefused;
using controls::Res;
using data::Dataset;
using data::DatasetState;
using testing_support::longParagraph;

namespace {

// Each kind of bound editor the tests build. bindingOf gives each kind a table and a field, and
// bench() turns each kind into a widget of the matching control class; the data tables of the
// parameterised tests carry one of these per row.
enum class Editor { Text, Memo, Date, DateTime, Time, FixedCombo, FreeCombo, Check };
// One action done to the five-million-character memo in hugeMemoShowsAtOnceAndStaysWhole. None
// only shows the memo and leaves it, so the dataset must stay in browsing.
enum class HugeMemoEdit { None, TypeInTheMiddle, EnterInTheMiddle, BackspaceAtALineStart, DeleteAtALineEnd,
                          CutAcrossLinesAndUndo, PasteALongParagraph };

// Places the cursor at a document position; in a text without line breaks, every block
// the editor holds after the first begins where the one before ends, so the text index
// of a position is the position less its block number.
qsizetype placeCursor(QPlainTextEdit *edit, int position)
{
    QTextCursor cursor(edit->document());
    // The cursor is built on the editor's own document, so the position counts in that document's
    // blocks. setTextCursor then moves the visible cursor there, so the keys typed next land at
    // that place.
    cursor.setPosition(position);
    edit->setTextCursor(cursor);
    // Worked example: a position of 2,345,678 that falls in block 2 maps to text index 2,345,676,
    // because each block boundary before it takes up one position that is no character of the
    // text.
    return position - cursor.blockNumber();
}

// Where each kind of editor is bound: a table, its key (the rows' order) and a field.
struct Binding {
    // Table the bench dataset selects from. init() fills three of them afresh for each test.
    QString table;
    // Column the rows are ordered by. Both the bench dataset and storedValue order by it, so row
    // position 0 in one is row position 0 in the other.
    QString key;
    // Field the editor is bound to. Bench::column() and Bench::addGrid() look it up by this name.
    QString field;
};

// Text, Memo, Date and FixedCombo share the customer table, Time uses the visit table, and
// DateTime, FreeCombo and Check share the task table. All three tables are filled by init().
Binding bindingOf(Editor editor)
{
    switch (editor) {
    case Editor::Text: return {QStringLiteral("CUSHF"), QStringLiteral("CUSHF_CDE"), QStringLiteral("CUSHF_NAM")};
    case Editor::Memo: return {QStringLiteral("CUSHF"), QStringLiteral("CUSHF_CDE"), QStringLiteral("CUSHF_MEMO")};
    case Editor::Date: return {QStringLiteral("CUSHF"), QStringLiteral("CUSHF_CDE"), QStringLiteral("CUSHF_BIR")};
    case Editor::FixedCombo: return {QStringLiteral("CUSHF"), QStringLiteral("CUSHF_CDE"), QStringLiteral("CUSHF_SEX")};
    case Editor::Time: return {QStringLiteral("CUSVST"), QStringLiteral("CUSVST_ID"), QStringLiteral("CUSVST_TME")};
    case Editor::DateTime: return {QStringLiteral("WRKHF"), QStringLiteral("WRKHF_ID"), QStringLiteral("WRKHF_NOTE_DTE")};
    case Editor::FreeCombo: return {QStringLiteral("WRKHF"), QStringLiteral("WRKHF_ID"), QStringLiteral("WRKHF_TIME")};
    case Editor::Check: return {QStringLiteral("WRKHF"), QStringLiteral("WRKHF_ID"), QStringLiteral("WRKHF_CMP")};
    }
    // Reached only for a value outside the enum. It gives an empty binding, so the query and the
    // field lookup would name nothing.
    return {};
}

// What an editor shows, as one text ("checked" / "unchecked" for the check box).
QString shownText(BoundEditor *editor)
{
    // Tries each control class in turn with qobject_cast and returns the text of the first that
    // matches. An editor of none of these classes gives an empty string, the same as an empty
    // field does.
    if (auto *e = qobject_cast<controls::BoundTextEdit *>(editor))
        return e->text();
    if (auto *e = qobject_cast<controls::BoundMemo *>(editor))
        return e->text();
    if (auto *e = qobject_cast<controls::BoundDateEdit *>(editor))
        return e->text();
    if (auto *e = qobject_cast<controls::BoundTimeEdit *>(editor))
        return e->text();
    if (auto *e = qobject_cast<controls::BoundComboBox *>(editor))
        return e->text();
    // The check box is turned into a word so that its rows fit the same QStringList columns as the
    // text editors. A null field is expected to show as unchecked.
    if (auto *e = qobject_cast<controls::BoundCheckBox *>(editor))
        return e->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    return {};
}

// Types `keys` into the focused part as a user would: "\n" is Enter, "\b" Backspace.
void typeKeys(QWidget *target, const QString &keys)
{
    // Each character is sent as a separate key click into the focused widget, so editors see the
    // same stream of events a keyboard would give them.
    for (const QChar c : keys) {
        // Enter and Backspace get their own keys, so a memo makes a new line, a line edit
        // finishes, and a selection is erased, rather than a control character being inserted as
        // text.
        if (c == u'\n')
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == u'\b')
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (c == u' ')
            QTest::keyClick(target, Qt::Key_Space);
        else {
            // Letters and digits below 128 get the Qt::Key whose code is their upper-case code
            // point: 'a' becomes Qt::Key_A with the text "a". Any other character, such as a
            // Chinese one, is sent as Key_unknown and relies on the event's text alone.
            const Qt::Key key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
        }
    }
}

// One editor in a window beside a plain line edit that can take the focus away.
struct Bench {
    // Owned by the bench and declared before the window. Members are destroyed in reverse order,
    // so the window and its editors go before the dataset they are bound to.
    std::unique_ptr<Dataset> dataset;
    // Holds the editor, the line edit and any grid through its layout, which makes it their owner.
    QWidget window;
    // Created by bench() and owned by the window once it is added to the layout.
    BoundEditor *editor = nullptr;
    // A second focus target in the same window. Giving it the focus is how the tests leave the
    // editor.
    QLineEdit *elsewhere = nullptr;
    // Filled by the error handlers that bench() and addGrid() install, so one list counts the
    // reports from the editor and from the grid together.
    QStringList errors; // what the editor reported

    // The inner widget that takes the focus and the keys. Tests type into it and compare
    // QApplication::focusWidget() with it.
    QWidget *part() const { return editor->focusProxy(); }
    // Null until addGrid() is called. Only clickRow() reads it.
    controls::DataGrid *grid = nullptr; // see addGrid()
    // Index of the bound field in the dataset, found by name through the kind. It is only
    // meaningful after bench() has set kind.
    int column() const { return dataset->requireField(bindingOf(kind).field); }
    // The value the dataset's current row holds now. Before a post this can differ from
    // storedValue, which reads the database.
    QVariant fieldValue() const { return dataset->value(column()); }

    // The window is shown and must become active first, since keyboard focus only goes to widgets
    // in the active window. False means the editor's part did not get the focus, as is expected
    // when it is disabled.
    bool focusEditor()
    {
        window.show();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        editor->setFocus();
        return QApplication::focusWidget() == part();
    }
    // Moving the focus away is what makes the editor hand its text over to the field. False means
    // the editor kept the focus, which it does when it refuses the text.
    bool leaveEditor()
    {
        elsewhere->setFocus();
        return QApplication::focusWidget() == elsewhere;
    }
    // Ctrl+A selects the whole text, so the typed keys replace what was shown. Called with no keys
    // it only selects, which the paste case relies on.
    void selectAllAndType(const QString &keys)
    {
        QTest::keyClick(part(), Qt::Key_A, Qt::ControlModifier);
        typeKeys(part(), keys);
    }
    // A grid of the dataset beside the editor, with the bound field as its one column;
    // it decides which rows the editor may show.
    controls::DataGrid &addGrid()
    {
        // Created without a parent; adding it to the window's layout below makes the window its
        // owner.
        grid = new controls::DataGrid;
        // Captioned with the field's own name, so the grid's single column 0 is the bound field.
        grid->addColumn({.caption = bindingOf(kind).field, .fieldName = bindingOf(kind).field});
        // Grid errors go into the same list as the editor's, so a refusal counted once is one
        // report in total.
        grid->setErrorHandler([this](const QString &message) { errors << message; });
        // Bound to the bench's dataset, so the grid's filters decide which rows the editor may
        // edit.
        grid->setDataset(dataset.get());
        window.layout()->addWidget(grid);
        return *grid;
    }
    // Clicks the grid's row `row` as displayed.
    void clickRow(int row)
    {
        QTableView *view = grid->view();
        // Clicks the centre of column 0 in the displayed row. Under a filter, the displayed row
        // number can differ from the dataset's row position.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
    }

    // Set by bench() before the editor is bound. column() and addGrid() look the binding up
    // through it.
    Editor kind = Editor::Text;
};

} // namespace

// Lets the enums be used as QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(Editor)
Q_DECLARE_METATYPE(HugeMemoEdit)

class EditorsTest : public QObject {
    Q_OBJECT

private:
    // Test database that gives the connection its connection string.
    testing_support::TestDatabase db;
    // Opened once in initTestCase and shared by every dataset in the run, including the ones
    // storedValue makes to read stored values.
    data::Connection connection;
    // A fixed moment that the date editors read as now. It makes the popup's today button give
    // 2024-03-15, and 10:20:30 for a date-time.
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30))};

    // Builds the dataset, opens it, creates the editor for kind, lays it out beside the line edit,
    // installs the error handler, and binds last, so any error reported by bind itself is already
    // collected.
    std::unique_ptr<Bench> bench(Editor kind, const QString &where = QStringLiteral("1=1"))
    {
        auto b = std::make_unique<Bench>();
        b->kind = kind;
        const Binding binding = bindingOf(kind);
        // Opened in immediate write mode under the table's name with a suffix, for example
        // "CUSHF_Quy" for the customer editors.
        b->dataset = std::make_unique<Dataset>(connection, data::WriteMode::Immediate, binding.table + QStringLiteral("_Quy"));
        // With the default condition a text editor's query is "SELECT * FROM CUSHF WHERE 1=1 ORDER
        // BY CUSHF_CDE". anEmptyListTakesNoInput passes "0=1" to get an open dataset with no rows.
        b->dataset->addSql(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(binding.table, where, binding.key));
        b->dataset->open();
        switch (kind) {
        case Editor::Text: b->editor = new controls::BoundTextEdit; break;
        case Editor::Memo: b->editor = new controls::BoundMemo; break;
        case Editor::Date:
        case Editor::DateTime: {
            auto *date = new controls::BoundDateEdit(kind == Editor::Date ? controls::BoundDateEdit::Kind::Date
                                                                          : controls::BoundDateEdit::Kind::DateTime);
            // The clock lambda captures the test object, which outlives every bench made within a
            // test function.
            date->setClock([this] { return clock.now(); });
            b->editor = date;
            break;
        }
        case Editor::Time: b->editor = new controls::BoundTimeEdit; break;
        case Editor::FixedCombo: {
            auto *combo = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::Fixed);
            // A fixed list of two items. The third row's stored value is in neither, and
            // shownRows_data expects it to be shown all the same.
            combo->setItems({QStringLiteral("男"), QStringLiteral("女")});
            b->editor = combo;
            break;
        }
        case Editor::FreeCombo: {
            auto *combo = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::FreeText);
            // A list the user may go beyond: rows may hold other texts, and typing one is
            // accepted.
            combo->setItems({QStringLiteral("半小时"), QStringLiteral("1小时"), QStringLiteral("2小时"),
                             QStringLiteral("半天"), QStringLiteral("1天")});
            b->editor = combo;
            break;
        }
        case Editor::Check: b->editor = new controls::BoundCheckBox; break;
        }
        b->elsewhere = new QLineEdit;
        auto *layout = new QVBoxLayout(&b->window);
        layout->addWidget(b->editor);
        layout->addWidget(b->elsewhere);
        // A raw pointer is captured because the unique_ptr is moved out on return. The Bench lives
        // on the heap, so its address stays the same.
        Bench *raw = b.get();
        b->editor->setErrorHandler([raw](const QString &message) { raw->errors << message; });
        // Bound after the handler is set, so a bad field name passed to bind is reported into
        // errors. missingFieldIsReported rebinds for that reason.
        b->editor->bind(b->dataset.get(), binding.field);
        return b;
    }

    // The field's stored value in the file, by the row's position in key order.
    QVariant storedValue(Editor kind, int position)
    {
        // A separate batch dataset reads only the field, so the value comes from the database
        // rather than from the bench's unposted row.
        const Binding binding = bindingOf(kind);
        Dataset read(connection, data::WriteMode::Batch);
        read.addSql(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(binding.field, binding.table, binding.key));
        read.open();
        // Position counts from 0 in key order. For example, storedValue(kind, 0) is the first row
        // inserted by init().
        return read.valueAt(position, 0);
    }

    // What every kind of editor shows for the three rows of its table.
    static void shownRows_data()
    {
        // Shared by five tests through their _data slots. Each row of the data lists the text
        // expected for table rows 0, 1 and 2 as init() inserts them.
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QStringList>("shown");
        // The text editor's field is non-null in every row, so all three rows show a name.
        QTest::newRow("text") << Editor::Text << QStringList{u"张三"_qs, u"李四"_qs, u"王五"_qs};
        QTest::newRow("memo") << Editor::Memo << QStringList{u"喜欢下棋\n常去公园"_qs, QString(), u"备注"_qs};
        // Dates are stored with dashes but expected to show with slashes, and null shows as an
        // empty string.
        QTest::newRow("date") << Editor::Date << QStringList{u"1980/05/06"_qs, QString(), u"1990/12/31"_qs};
        QTest::newRow("date-time") << Editor::DateTime
                                   << QStringList{u"2024/03/01 08:30:00"_qs, QString(), u"2025/01/02 23:59:59"_qs};
        QTest::newRow("time") << Editor::Time << QStringList{u"09:30:00"_qs, QString(), u"18:05:07"_qs};
        // The third row shows a value that is not in the fixed list.
        QTest::newRow("fixed combo") << Editor::FixedCombo << QStringList{u"男"_qs, u"女"_qs, u"未知"_qs};
        QTest::newRow("free combo") << Editor::FreeCombo << QStringList{u"半天"_qs, QString(), u"3小时"_qs};
        // Row 0's flag is null and is expected to show unchecked, the same as row 2's stored
        // false.
        QTest::newRow("check box") << Editor::Check
                                   << QStringList{u"unchecked"_qs, u"checked"_qs, u"unchecked"_qs};
    }

private slots:
    void initTestCase()
    {
        // Opened once for the whole run; every test function uses this one connection.
        connection.open(db.connectionString());
    }

    void init()
    {
        // Runs before each test function and each of its data rows, so every case starts from the
        // same three rows per table.
        for (const char *table : {"CUSHF", "CUSVST", "WRKHF"})
            connection.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // The second customer has no birth date and no memo. The first memo holds a line feed. The
        // third customer's value for the fixed combo is outside its list.
        connection.execute(u"INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM,CUSHF_SEX,CUSHF_BIR,CUSHF_MEMO) VALUES"
                           "(1,'张三','男','1980-05-06','喜欢下棋\n常去公园'),"
                           "(1,'李四','女',NULL,NULL),"
                           "(1,'王五','未知','1990-12-31','备注')"_qs);
        // The visit in the middle has no time, which gives the time editor its empty row.
        connection.execute(u"INSERT INTO CUSVST(CUSVST_CDE,CUSVST_TME) VALUES(1,'09:30:00'),(1,NULL),(1,'18:05:07')"_qs);
        // The first task's completion flag is null, as rows written by older programs have it.
        connection.execute(u"INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_TIME,WRKHF_NOTE_DTE) VALUES"
                           "('甲',NULL,'半天','2024-03-01 08:30:00'),"
                           "('乙',1,NULL,NULL),"
                           "('丙',0,'3小时','2025-01-02 23:59:59')"_qs);
    }

    void movingShowsTheNewRow_data() { shownRows_data(); }
    // Rows are visited in the order 1, 2, 0, so the return to row 0 after leaving it checks that
    // the editor re-reads the row rather than keeping what it first showed.
    void movingShowsTheNewRow()
    {
        QFETCH(Editor, kind);
        QFETCH(QStringList, shown);
        auto b = bench(kind);
        QCOMPARE(shownText(b->editor), shown[0]);
        for (int row : {1, 2, 0}) {
            b->dataset->moveTo(row);
            QCOMPARE(shownText(b->editor), shown[row]);
        }
        QVERIFY(b->errors.isEmpty());
    }

    void noRefreshWhileControlsAreDisabled_data() { shownRows_data(); }
    // Controls are disabled twice, so the enables nest like a counter. The moves to row 1 and row
    // 2 happen while they are off.
    void noRefreshWhileControlsAreDisabled()
    {
        QFETCH(Editor, kind);
        QFETCH(QStringList, shown);
        auto b = bench(kind);
        b->dataset->disableControls();
        b->dataset->disableControls();
        b->dataset->moveTo(1);
        b->dataset->moveTo(2);
        // Row 0 is still shown after both moves: nothing refreshed while the controls were
        // disabled.
        QCOMPARE(shownText(b->editor), shown[0]);
        b->dataset->enableControls(); // still disabled once
        QCOMPARE(shownText(b->editor), shown[0]);
        b->dataset->enableControls();
        // Only the second enable refreshes, and it shows row 2 directly; row 1 is never shown.
        QCOMPARE(shownText(b->editor), shown[2]);
    }

    void closedDatasetShowsNothing_data() { shownRows_data(); }
    // Closing empties the editor and disables its part. Reopening shows row 0 again and enables
    // the part.
    void closedDatasetShowsNothing()
    {
        QFETCH(Editor, kind);
        QFETCH(QStringList, shown);
        auto b = bench(kind);
        b->dataset->close();
        // A check box has no empty state, so it shows unchecked instead of an empty text.
        QCOMPARE(shownText(b->editor), kind == Editor::Check ? u"unchecked"_qs : QString());
        QVERIFY(!b->part()->isEnabled());
        b->dataset->open();
        QCOMPARE(shownText(b->editor), shown[0]);
        QVERIFY(b->part()->isEnabled());
    }

    // A panel disabled around its editors must not leave them greyed for good.
    void refreshUnderADisabledParentLeavesTheEditorUsable_data() { shownRows_data(); }
    // The dataset is closed and reopened while the window is disabled. After the window is enabled
    // again, the part must report itself enabled, so the editor may not disable itself for good
    // during that refresh.
    void refreshUnderADisabledParentLeavesTheEditorUsable()
    {
        QFETCH(Editor, kind);
        auto b = bench(kind);
        b->window.setEnabled(false);
        b->dataset->close();
        b->dataset->open();
        b->window.setEnabled(true);
        QVERIFY(b->part()->isEnabled());
    }

    void labelNamesTheEditor_data() { shownRows_data(); }
    // One label is expected to reach three places: the editor's accessible name, the inner part's
    // accessible name and the dataset's caption for the field.
    void labelNamesTheEditor()
    {
        QFETCH(Editor, kind);
        auto b = bench(kind);
        b->editor->setLabel(u"出生日期"_qs);
        QCOMPARE(b->editor->accessibleName(), u"出生日期"_qs);
        QCOMPARE(b->part()->accessibleName(), u"出生日期"_qs);
        QCOMPARE(b->dataset->fieldCaption(bindingOf(kind).field), u"出生日期"_qs);
    }

    // Messages name a field as the window captions it: by the label of its editor, else
    // by the caption of its grid column, whichever is bound first.
    void fieldsAreNamedByTheirCaptions_data()
    {
        QTest::addColumn<bool>("editorFirst");
        QTest::newRow("editor bound first") << true;
        QTest::newRow("grid bound first") << false;
    }

    // The grid has two columns, and the editor is bound to the name field only. The data rows swap
    // which of the two binds first.
    void fieldsAreNamedByTheirCaptions()
    {
        QFETCH(bool, editorFirst);
        Dataset contacts(connection, data::WriteMode::Batch, u"CUSHF_Quy"_qs);
        contacts.addSql(u"SELECT * FROM CUSHF"_qs);
        contacts.open();
        controls::DataGrid grid;
        grid.addColumn({.caption = u"客户姓名"_qs, .fieldName = u"CUSHF_NAM"_qs});
        grid.addColumn({.caption = u"性别"_qs, .fieldName = u"CUSHF_SEX"_qs});
        controls::BoundTextEdit name;
        name.setLabel(u"姓名"_qs);
        if (editorFirst)
            name.bind(&contacts, u"CUSHF_NAM"_qs);
        grid.setDataset(&contacts);
        if (!editorFirst)
            name.bind(&contacts, u"CUSHF_NAM"_qs);

        // In both orders the editor's label, not the grid column's caption, names the name field.
        QCOMPARE(contacts.fieldCaption(u"CUSHF_NAM"_qs), u"姓名"_qs);
        // The sex field, bound only by the grid, takes its column caption, and it is found by a
        // lower-case spelling of its name.
        QCOMPARE(contacts.fieldCaption(u"cushf_sex"_qs), u"性别"_qs);
        // A field bound by neither the editor nor the grid has no caption.
        QVERIFY(contacts.fieldCaption(u"CUSHF_BIR"_qs).isEmpty());
        // Both are unbound from the local dataset explicitly before the locals go out of scope.
        name.bind(nullptr, {});
        grid.setDataset(nullptr);
    }

    // Each row types keys over the first row's value and gives the value the field must hold after
    // the editor is left.
    void typingEditsAndLeavingHandsOver_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("text") << Editor::Text << u"赵六"_qs << QVariant(u"赵六"_qs);
        // Backspace over the selected text empties the editor, and an empty text is expected to
        // reach the field as null.
        QTest::newRow("text emptied is null") << Editor::Text << u"\b"_qs << QVariant();
        QTest::newRow("memo, Enter makes a new line") << Editor::Memo << u"第一\n第二"_qs << QVariant(u"第一\n第二"_qs);
        // The date is typed without leading zeros, and the stored dash form in the next row is
        // accepted too.
        QTest::newRow("date") << Editor::Date << u"2001/2/3"_qs << QVariant(QDate(2001, 2, 3));
        QTest::newRow("date in the stored form") << Editor::Date << u"2001-02-03"_qs << QVariant(QDate(2001, 2, 3));
        QTest::newRow("date emptied is null") << Editor::Date << u"\b"_qs << QVariant();
        QTest::newRow("date-time") << Editor::DateTime << u"2024/5/6 7:08:09"_qs
                                   << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        // A date-time typed with no time is expected to take midnight.
        QTest::newRow("date-time without a time") << Editor::DateTime << u"2024/05/06"_qs
                                                  << QVariant(QDateTime(QDate(2024, 5, 6), QTime(0, 0)));
        QTest::newRow("time") << Editor::Time << u"23:59:58"_qs << QVariant(QTime(23, 59, 58));
        // A time may leave out the seconds, or the minutes too, as in "9" giving 09:00.
        QTest::newRow("time without seconds") << Editor::Time << u"7:5"_qs << QVariant(QTime(7, 5));
        QTest::newRow("time, the hour alone") << Editor::Time << u"9"_qs << QVariant(QTime(9, 0));
        QTest::newRow("free combo takes any text") << Editor::FreeCombo << u"3小时"_qs << QVariant(u"3小时"_qs);
    }
    // Typing alone starts editing and marks the editor modified while the field keeps its old
    // value. Leaving hands the value over, and the post writes it to the first stored row.
    void typingEditsAndLeavingHandsOver()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, keys);
        QFETCH(QVariant, expected);
        auto b = bench(kind);
        const QVariant before = b->fieldValue();
        QVERIFY(b->focusEditor());
        b->selectAllAndType(keys);
        QCOMPARE(b->dataset->state(), DatasetState::Editing);
        QVERIFY(b->editor->isModified());
        QCOMPARE(b->fieldValue(), before); // not before the editor is left

        QVERIFY(b->leaveEditor());
        QCOMPARE(b->fieldValue(), expected);
        // Once the value has been handed over, the editor has nothing pending.
        QVERIFY(!b->editor->isModified());
        b->dataset->post();
        QCOMPARE(storedValue(kind, 0), expected);
        QVERIFY(b->errors.isEmpty());
    }

    // A memo written elsewhere keeps its own line breaks: what is typed changes only
    // itself, and a new line takes the text's first kind of break.
    void memoKeepsTheStoredLineBreaks_data()
    {
        // Each row stores a memo with some kind of line breaks straight into the database, types
        // at its start or end, and gives the exact stored text expected after the post.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("atStart"); // typed at the start, else at the end
        QTest::addColumn<QString>("keys"); // "\n" is Enter, "\b" Backspace
        QTest::addColumn<QString>("expected");
        QTest::newRow("CR LF, a character") << u"一\r\n二\r\n三"_qs << false << u"四"_qs << u"一\r\n二\r\n三四"_qs;
        QTest::newRow("CR LF, a new line") << u"一\r\n二"_qs << false << u"\n三"_qs << u"一\r\n二\r\n三"_qs;
        QTest::newRow("CR LF, typed and erased") << u"一\r\n二"_qs << false << u"三\b"_qs << u"一\r\n二"_qs;
        // With a lone CR as the text's first break, the new line is a lone CR too.
        QTest::newRow("CR alone") << u"一\r二"_qs << false << u"\n三"_qs << u"一\r二\r三"_qs;
        QTest::newRow("LF") << u"一\n二"_qs << false << u"\n三"_qs << u"一\n二\n三"_qs;
        // A memo with no break yet takes a plain line feed for a new line.
        QTest::newRow("no break yet") << u"一"_qs << false << u"\n二"_qs << u"一\n二"_qs;
        // Example: a text whose first break is CR LF keeps its other breaks as they are, and the
        // Enter typed after the last character becomes CR LF.
        QTest::newRow("mixed, lines added at the end")
            << u"一\r\n二\n三\r四"_qs << false << u"五\n六"_qs << u"一\r\n二\n三\r四五\r\n六"_qs;
        QTest::newRow("mixed, a line added at the start")
            << u"一\r\n二\n三"_qs << true << u"零\n"_qs << u"零\r\n一\r\n二\n三"_qs;
    }
    void memoKeepsTheStoredLineBreaks()
    {
        QFETCH(QString, stored);
        QFETCH(bool, atStart);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        // Set in the database before bench() opens the dataset, so the editor starts from the
        // stored breaks.
        connection.execute(u"UPDATE CUSHF SET CUSHF_MEMO=:memo WHERE CUSHF_NAM='张三'"_qs, {{u"memo"_qs, stored}});
        auto b = bench(Editor::Memo);
        QVERIFY(b->focusEditor());
        // Ctrl+Home or Ctrl+End puts the cursor at the very start or end of the whole text.
        QTest::keyClick(b->part(), atStart ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        typeKeys(b->part(), keys);
        QVERIFY(b->leaveEditor());
        b->dataset->post();
        QCOMPARE(storedValue(Editor::Memo, 0).toString(), expected);
    }

    void hugeMemoShowsAtOnceAndStaysWhole_data()
    {
        QTest::addColumn<HugeMemoEdit>("edit");
        QTest::newRow("shown and left") << HugeMemoEdit::None;
        QTest::newRow("a letter typed in the middle") << HugeMemoEdit::TypeInTheMiddle;
        QTest::newRow("Enter in the middle") << HugeMemoEdit::EnterInTheMiddle;
        QTest::newRow("Backspace at the start of a line") << HugeMemoEdit::BackspaceAtALineStart;
        QTest::newRow("Delete at the end of a line") << HugeMemoEdit::DeleteAtALineEnd;
        QTest::newRow("a cut across lines, undone") << HugeMemoEdit::CutAcrossLinesAndUndo;
        QTest::newRow("a long paragraph pasted over it") << HugeMemoEdit::PasteALongParagraph;
    }

    // A memo of five million characters without a line break shows within a second, and
    // what the user does to it is all that changes in the text.
    void hugeMemoShowsAtOnceAndStaysWhole()
    {
        QFETCH(HugeMemoEdit, edit);
        // The test text is five million characters long.
        const QString huge = longParagraph(5'000'000);
        connection.execute(u"UPDATE CUSHF SET CUSHF_MEMO=:M WHERE CUSHF_NAM='张三'"_qs, {{u"M"_qs, huge}});
        // Started before the bench is built, so the one-second budget covers the query, the
        // binding, showing the window and both repaints.
        QElapsedTimer clock;
        clock.start();
        auto b = bench(Editor::Memo);
        auto *memo = qobject_cast<controls::BoundMemo *>(b->editor);
        QVERIFY(b->focusEditor());
        // Two sizes with a synchronous repaint after each make the editor lay out and paint the
        // whole view at two widths within the budget.
        b->window.resize(500, 300);
        memo->textEdit()->viewport()->repaint();
        b->window.resize(420, 360);
        memo->textEdit()->viewport()->repaint();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
        QCOMPARE(memo->text(), huge);
        QTextDocument *document = memo->textEdit()->document();
        // A break-free text is expected to be held in more than ten blocks. That is why
        // placeCursor subtracts block numbers to get text indices.
        QVERIFY(document->blockCount() > 10);

        // Starts as the stored text; each case makes the same change to it that its keys make in
        // the editor.
        QString expected = huge;
        switch (edit) {
        case HugeMemoEdit::None:
            break;
        case HugeMemoEdit::TypeInTheMiddle:
            // The text index is taken before typing, so the x goes in at exactly that index of the
            // expected text.
            expected.insert(placeCursor(memo->textEdit(), 2'345'678), u'x');
            typeKeys(b->part(), u"x"_qs);
            break;
        case HugeMemoEdit::EnterInTheMiddle:
            expected.insert(placeCursor(memo->textEdit(), 2'345'678), u'\n');
            typeKeys(b->part(), u"\n"_qs);
            break;
        case HugeMemoEdit::BackspaceAtALineStart:
            // Backspace at the start of block 7 removes the character just before it, at the
            // block's text index less one, since no real line break stands there.
            expected.remove(placeCursor(memo->textEdit(), document->findBlockByNumber(7).position()) - 1, 1);
            typeKeys(b->part(), u"\b"_qs);
            break;
        case HugeMemoEdit::DeleteAtALineEnd: {
            const QTextBlock line = document->findBlockByNumber(7);
            // A block's length counts one position past its last character, so this is the end of
            // block 7, and Delete removes the next character, the first one of block 8.
            expected.remove(placeCursor(memo->textEdit(), line.position() + line.length() - 1), 1);
            QTest::keyClick(b->part(), Qt::Key_Delete);
            break;
        }
        case HugeMemoEdit::CutAcrossLinesAndUndo: {
            // The selection runs from 17 positions into block 3 to 5 positions into block 6. Both
            // ends are turned into text indices, so from and to index the stored string.
            const qsizetype from = placeCursor(memo->textEdit(), document->findBlockByNumber(3).position() + 17);
            QTextCursor selection = memo->textEdit()->textCursor();
            selection.setPosition(document->findBlockByNumber(6).position() + 5, QTextCursor::KeepAnchor);
            const qsizetype to = selection.position() - selection.blockNumber();
            memo->textEdit()->setTextCursor(selection);
            QTest::keyClick(b->part(), Qt::Key_X, Qt::ControlModifier);
            // The cut text must be exactly that slice of the stored text, with nothing added at
            // the block boundaries.
            QCOMPARE(QApplication::clipboard()->text(), huge.sliced(from, to - from));
            QCOMPARE(memo->text(), QString(huge).remove(from, to - from));
            // Undo restores the cut, so the expected text stays the stored one, while the dataset
            // is still expected to be in editing.
            QTest::keyClick(b->part(), Qt::Key_Z, Qt::ControlModifier);
            break;
        }
        case HugeMemoEdit::PasteALongParagraph: {
            // The paste replaces everything with a three-million-character paragraph, one real
            // line feed and a short paragraph.
            expected = longParagraph(3'000'000, u"另一段 other "_qs) + u"\n"_qs + longParagraph(30'000);
            QApplication::clipboard()->setText(expected);
            // Restarted, so only the select, the paste and one repaint must fit within a second.
            clock.restart();
            b->selectAllAndType({});
            QTest::keyClick(b->part(), Qt::Key_V, Qt::ControlModifier);
            memo->textEdit()->viewport()->repaint();
            QVERIFY2(clock.elapsed() < 1000, qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
            break;
        }
        }

        QCOMPARE(memo->text(), expected);
        QVERIFY(b->leaveEditor());
        QCOMPARE(b->fieldValue().toString(), expected);
        // Only the case that does nothing leaves the row in browsing; every change, even a cut
        // that was undone, leaves it in editing.
        QCOMPARE(b->dataset->state(), edit == HugeMemoEdit::None ? DatasetState::Browsing : DatasetState::Editing);
        QVERIFY(b->errors.isEmpty());
    }

    // A single line of five million characters shows its start at once, takes no typing
    // and hands nothing over; the next row's value is editable again.
    void hugeLineShowsItsStartReadOnly()
    {
        // A name field of five million characters without a break, shown in the single-line
        // editor.
        const QString huge = longParagraph(5'000'000);
        connection.execute(u"UPDATE CUSHF SET CUSHF_NAM=:N WHERE CUSHF_NAM='张三'"_qs, {{u"N"_qs, huge}});
        QElapsedTimer clock;
        clock.start();
        auto b = bench(Editor::Text);
        auto *line = qobject_cast<controls::BoundTextEdit *>(b->editor)->lineEdit();
        QVERIFY(b->focusEditor());
        line->repaint();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
        // shownText reads the editor's value, which is the whole field, although the line edit
        // itself holds only a start of it.
        QCOMPARE(shownText(b->editor), huge);
        QVERIFY(line->isReadOnly());
        // All but the last character the line edit holds must be a start of the field's text.
        QVERIFY(huge.startsWith(line->text().chopped(1)));

        // Typing and erasing into the read-only line must not start editing or hand anything over.
        typeKeys(b->part(), u"x\b\b"_qs);
        QVERIFY(b->leaveEditor());
        QCOMPARE(b->dataset->state(), DatasetState::Browsing);
        QCOMPARE(storedValue(Editor::Text, 0).toString(), huge);

        // A row with an ordinary name makes the line editable again.
        b->dataset->moveTo(1);
        QVERIFY(!line->isReadOnly());
        QCOMPARE(shownText(b->editor), u"李四"_qs);
    }

    void typedValueIsInTheRowPostedByAMove_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("expected");
        // nextShown is what row 1 shows after the move: its name, or an empty string where row 1's
        // field is null.
        QTest::addColumn<QString>("nextShown");
        QTest::newRow("text") << Editor::Text << u"赵六"_qs << QVariant(u"赵六"_qs) << u"李四"_qs;
        QTest::newRow("memo") << Editor::Memo << u"一\n二"_qs << QVariant(u"一\n二"_qs) << QString();
        QTest::newRow("date") << Editor::Date << u"2001/2/3"_qs << QVariant(QDate(2001, 2, 3)) << QString();
        QTest::newRow("date-time") << Editor::DateTime << u"2024/5/6 7:08:09"_qs
                                   << QVariant(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))) << QString();
        QTest::newRow("time") << Editor::Time << u"12:34"_qs << QVariant(QTime(12, 34)) << QString();
        QTest::newRow("free combo") << Editor::FreeCombo << u"3小时"_qs << QVariant(u"3小时"_qs) << QString();
    }
    // Moves while the typed text is still pending. The move posts row 0 with the typed value, and
    // the editor, which keeps the focus, shows row 1 with nothing modified.
    void typedValueIsInTheRowPostedByAMove()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, keys);
        QFETCH(QVariant, expected);
        QFETCH(QString, nextShown);
        auto b = bench(kind);
        QVERIFY(b->focusEditor());
        b->selectAllAndType(keys);
        b->dataset->moveTo(1); // the editor keeps the focus
        QCOMPARE(QApplication::focusWidget(), b->part());
        QCOMPARE(storedValue(kind, 0), expected);
        QCOMPARE(shownText(b->editor), nextShown);
        QVERIFY(!b->editor->isModified());
        QVERIFY(b->leaveEditor()); // nothing is left to hand over to the new row
        QCOMPARE(b->dataset->state(), DatasetState::Browsing);
        QVERIFY(b->errors.isEmpty());
    }

    // An empty list has no row to edit: the editor takes no input, and what would be
    // typed or set there starts no row (a row typed into nowhere would be stored blank
    // or in a group the user did not choose).
    void anEmptyListTakesNoInput_data() { shownRows_data(); }
    void anEmptyListTakesNoInput()
    {
        QFETCH(Editor, kind);
        // "0=1" opens the table with no rows.
        auto b = bench(kind, QStringLiteral("0=1"));
        QCOMPARE(b->dataset->rowCount(), 0);
        QVERIFY(!b->part()->isEnabled());
        QCOMPARE(shownText(b->editor), kind == Editor::Check ? u"unchecked"_qs : QString());
        // A disabled part cannot take the focus, so focusEditor is expected to return false.
        QVERIFY(!b->focusEditor());
        // A click and a typed key go to the disabled part; the row count and state must not
        // change, so no row was started.
        QTest::mouseClick(b->part(), Qt::LeftButton);
        typeKeys(b->part(), u"1"_qs);
        QCOMPARE(b->dataset->rowCount(), 0);
        QCOMPARE(b->dataset->state(), DatasetState::Browsing);
        QVERIFY(!b->editor->isModified());
    }

    // The editor edits the row the grid shows as current, and none while the grid
    // shows none: a hidden row is neither shown nor changed.
    void followsTheRowTheGridShows_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("hiding"); // how the current row comes to be hidden
        QTest::newRow("text, filtered away") << Editor::Text << u"filter"_qs;
        QTest::newRow("date, filtered away") << Editor::Date << u"filter"_qs;
        QTest::newRow("check box, filtered away") << Editor::Check << u"filter"_qs;
        QTest::newRow("text, the last shown row deleted") << Editor::Text << u"delete"_qs;
        QTest::newRow("memo, the last shown row deleted") << Editor::Memo << u"delete"_qs;
        QTest::newRow("free combo, the last shown row deleted") << Editor::FreeCombo << u"delete"_qs;
    }
    // A grid is added so that its filter decides what the editor may show. Each case ends with the
    // grid showing no rows while the dataset still has a current row.
    void followsTheRowTheGridShows()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, hiding);
        auto b = bench(kind);
        controls::DataGrid &grid = b->addGrid();
        const QString first = shownText(b->editor);
        QVERIFY(b->part()->isEnabled());
        if (hiding == u"filter") {
            // A value no row has: the grid shows nothing, the cursor stays where it was.
            grid.applyFilterChoice(0, controls::FilterDropDown::Choice::Value, QVariant(u"没有这个值"_qs));
        } else {
            // Row 2 is made current and the filter keeps only its value, so the grid shows that
            // one row.
            b->dataset->moveTo(2);
            grid.applyFilterChoice(0, controls::FilterDropDown::Choice::Value, b->fieldValue());
            QCOMPARE(grid.rowCount(), 1);
            b->dataset->deleteRow(); // the cursor lands on a row the filter hides
            // Lets the grid handle the events queued by the delete before the counts are checked.
            QCoreApplication::processEvents();
        }
        QCOMPARE(grid.rowCount(), 0);
        // The dataset still has a current row, although the grid shows none; the editor must
        // follow the grid, not the dataset's cursor.
        QVERIFY(b->dataset->currentRow() >= 0);
        QVERIFY(!b->part()->isEnabled());
        QCOMPARE(shownText(b->editor), kind == Editor::Check ? u"unchecked"_qs : QString());
        QVERIFY(!b->focusEditor());
        // The key goes to the disabled part and must not start editing the hidden row.
        typeKeys(b->part(), u"1"_qs);
        QCOMPARE(b->dataset->state(), DatasetState::Browsing);

        grid.clearFilter(); // shown again: the editor edits it once more
        QVERIFY(b->part()->isEnabled());
        // Only the filter case keeps the same current row; after the delete the current row is
        // another one, so its text is not compared.
        if (hiding == u"filter")
            QCOMPARE(shownText(b->editor), first);
        QVERIFY(b->errors.isEmpty());
    }

    void textSetByAssistiveToolsIsHandedOver_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("text") << Editor::Text << u"赵六"_qs << QVariant(u"赵六"_qs);
        QTest::newRow("memo") << Editor::Memo << u"一\n二"_qs << QVariant(u"一\n二"_qs);
        QTest::newRow("date") << Editor::Date << u"2001/02/03"_qs << QVariant(QDate(2001, 2, 3));
        QTest::newRow("time") << Editor::Time << u"12:34:56"_qs << QVariant(QTime(12, 34, 56));
        QTest::newRow("free combo") << Editor::FreeCombo << u"3小时"_qs << QVariant(u"3小时"_qs);
    }
    void textSetByAssistiveToolsIsHandedOver()
    {
        // A screen reader or voice input sets the value through the accessibility
        // interface: no key is pressed, and the text must still reach the row.
        QFETCH(Editor, kind);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        auto b = bench(kind);
        // A combo's part is a QComboBox; its line edit holds the text, so the accessibility
        // interface is taken from that.
        QWidget *line = b->part();
        if (auto *combo = qobject_cast<QComboBox *>(line))
            line = combo->lineEdit();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(line);
        QVERIFY(accessible);
        // Sets the text through the Value role without any key event, the way an assistive tool
        // would.
        accessible->setText(QAccessible::Value, text);
        QCOMPARE(shownText(b->editor), text);
        QCOMPARE(b->dataset->state(), DatasetState::Editing);
        QVERIFY(b->editor->isModified());
        // Posting without leaving must still take the text that was set, as the following
        // comparison with the stored value checks.
        b->dataset->post(); // the toolbar's save posts without leaving the editor
        QCOMPARE(storedValue(kind, 0), expected);
        QVERIFY(b->errors.isEmpty());
    }

    void valueCheckKeepsTheFieldsValue()
    {
        auto b = bench(Editor::Text);
        QList<QVariant> asked;
        // The check records each value it is asked about and refuses an empty one. An empty
        // returned string means the value is accepted.
        b->editor->setValueCheck([&asked](const QVariant &value) {
            asked << value;
            return value.toString().isEmpty() ? u"要有名字"_qs : QString();
        });
        QVERIFY(b->focusEditor());
        b->selectAllAndType(u"\b"_qs);
        b->elsewhere->setFocus(); // refused: the text stays, and so does the focus
        // The check was asked once, and it got null, not an empty string, for the erased text.
        QCOMPARE(asked, QList<QVariant>{QVariant()});
        QCOMPARE(b->errors, QStringList{u"要有名字"_qs});
        // The refused text never reached the field, so the field still holds the stored name.
        QCOMPARE(b->fieldValue(), QVariant(u"张三"_qs));
        QCOMPARE(shownText(b->editor), QString());
        QCOMPARE(QApplication::focusWidget(), b->part());

        // Also when a post takes the value without the editor being left: the post stops.
        QVERIFY_THROWS_EXCEPTION(EntryRefused, b->dataset->moveTo(1));
        // The failed move left the cursor on row 0.
        QCOMPARE(b->dataset->currentRow(), 0);
        QCOMPARE(storedValue(Editor::Text, 0), QVariant(u"张三"_qs));
        b->selectAllAndType(u"赵六"_qs);
        QVERIFY(b->leaveEditor());
        b->dataset->post();
        QCOMPARE(storedValue(Editor::Text, 0), QVariant(u"赵六"_qs));
        // The thrown refusal was not reported to the handler as well; the one report is the one
        // from leaving.
        QCOMPARE(b->errors.size(), 1);
    }

    void anotherFieldsChangeKeepsWhatIsTypedHere()
    {
        auto b = bench(Editor::Text);
        // A second editor on the same dataset, owned by the window once it is added to the layout.
        auto *birthday = new controls::BoundDateEdit;
        b->window.layout()->addWidget(birthday);
        birthday->bind(b->dataset.get(), u"CUSHF_BIR"_qs);
        QVERIFY(b->focusEditor());
        b->selectAllAndType(u"赵六"_qs);
        // A handler (a toolbar button takes no focus) sets another field meanwhile:
        // its editor shows it, and the name being typed stays pending.
        b->dataset->setValue(u"CUSHF_BIR"_qs, QDate(2024, 3, 15));
        QCOMPARE(birthday->text(), u"2024/03/15"_qs);
        QCOMPARE(shownText(b->editor), u"赵六"_qs);
        QVERIFY(b->editor->isModified());
        // The move posts both, the typed name and the date set by the handler.
        b->dataset->moveTo(1);
        QCOMPARE(storedValue(Editor::Text, 0), QVariant(u"赵六"_qs));
        QCOMPARE(storedValue(Editor::Date, 0), QVariant(QDate(2024, 3, 15)));
    }

    void cancelDropsWhatWasTyped()
    {
        auto b = bench(Editor::Text);
        QVERIFY(b->focusEditor());
        b->selectAllAndType(u"赵六"_qs);
        // Cancelling while typing drops the pending text and puts the field's value back into the
        // editor.
        b->dataset->cancel();
        QCOMPARE(shownText(b->editor), u"张三"_qs);
        QVERIFY(b->leaveEditor());
        // Nothing is left to hand over, so leaving starts no edit.
        QCOMPARE(b->dataset->state(), DatasetState::Browsing);
        QCOMPARE(storedValue(Editor::Text, 0), QVariant(u"张三"_qs));
    }

    // Each row types a text that is no valid value, says whether the editor is left by focus or by
    // a move, and gives the text that Escape must bring back.
    void textThatIsNoDateIsRefused_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("leaveByMoving");
        QTest::addColumn<QString>("oldText");
        const QString oldDate = u"1980/05/06"_qs;
        const QString oldMoment = u"2024/03/01 08:30:00"_qs;
        QTest::newRow("letters") << Editor::Date << u"abc"_qs << false << oldDate;
        // The year 2023 has no 29th of February.
        QTest::newRow("no such day") << Editor::Date << u"2023/02/29"_qs << false << oldDate;
        QTest::newRow("no such month") << Editor::Date << u"2024/13/01"_qs << false << oldDate;
        QTest::newRow("a time alone") << Editor::Date << u"12:00:00"_qs << false << oldDate;
        QTest::newRow("refused before a move posts") << Editor::Date << u"abc"_qs << true << oldDate;
        QTest::newRow("date-time: no such hour") << Editor::DateTime << u"2024/01/01 25:00:00"_qs << false << oldMoment;
        QTest::newRow("date-time: before a move posts") << Editor::DateTime << u"x"_qs << true << oldMoment;
        QTest::newRow("time: no such hour") << Editor::Time << u"25:00"_qs << false << u"09:30:00"_qs;
        // Digits typed together with no separator are refused, not split into parts.
        QTest::newRow("time: digits run together") << Editor::Time << u"256199"_qs << false << u"09:30:00"_qs;
        QTest::newRow("time: before a move posts") << Editor::Time << u"12:61"_qs << true << u"09:30:00"_qs;
    }
    // A refused text stays in the editor with the focus, to be mended: leaving tells
    // why and keeps the focus; a post (a move) stops at it, the row staying current,
    // and whoever moved is told. Escape takes the field's value back.
    void textThatIsNoDateIsRefused()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, keys);
        QFETCH(bool, leaveByMoving);
        QFETCH(QString, oldText);
        auto b = bench(kind);
        const QVariant old = b->fieldValue();
        // Time editors refuse with the time message; date and date-time editors use the date
        // message.
        const QString refusal = controls::resourceString(kind == Editor::Time ? Res::TimeInvalid : Res::DateInvalid);
        QVERIFY(b->focusEditor());
        b->selectAllAndType(keys);
        if (leaveByMoving) {
            try {
                // The move posts, and the post is expected to throw before leaving row 0.
                b->dataset->moveTo(1);
                QFAIL("the move went on past the refused text");
            } catch (const EntryRefused &refused) {
                // The exception's text, read as UTF-8, is the same refusal message that leaving
                // reports.
                QCOMPARE(QString::fromUtf8(refused.what()), refusal);
            }
            QCOMPARE(b->dataset->currentRow(), 0);
            QCOMPARE(b->dataset->state(), DatasetState::Editing);
            QVERIFY(b->errors.isEmpty()); // told by whoever moved
        } else {
            b->elsewhere->setFocus();
            QCOMPARE(b->errors, QStringList{refusal});
        }
        // In both ways of leaving, the focus stays in the editor with the refused text.
        QCOMPARE(QApplication::focusWidget(), b->part());
        QCOMPARE(b->fieldValue(), old);
        QCOMPARE(storedValue(kind, 0), old);
        // The refused keys stay exactly as typed, so the user can mend them.
        QCOMPARE(shownText(b->editor), keys);
        QVERIFY(b->editor->isModified());

        // Escape brings back the field's value in shown form and clears the modified flag.
        QTest::keyClick(b->part(), Qt::Key_Escape);
        QCOMPARE(shownText(b->editor), oldText);
        QVERIFY(!b->editor->isModified());
        QVERIFY(b->leaveEditor());
        // The move posts, and the stored value must be the old one.
        b->dataset->moveTo(1);
        QCOMPARE(storedValue(kind, 0), old);
    }

    // Clicking another row of the grid with a refused text in the editor: the user is
    // told once, the click goes nowhere, and the editor keeps the text and the focus.
    void aRefusedTextKeepsTheGridOnItsRow_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("mended");
        QTest::addColumn<QVariant>("stored");
        // February 1985 has no 30th day; the mended 28th is then stored.
        QTest::newRow("date") << Editor::Date << u"1985/02/30"_qs << u"1985/02/28"_qs << QVariant(QDate(1985, 2, 28));
        QTest::newRow("time") << Editor::Time << u"25:00"_qs << u"12:34"_qs << QVariant(QTime(12, 34));
    }
    void aRefusedTextKeepsTheGridOnItsRow()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, keys);
        QFETCH(QString, mended);
        QFETCH(QVariant, stored);
        auto b = bench(kind);
        controls::DataGrid &grid = b->addGrid();
        const QVariant old = b->fieldValue();
        QVERIFY(b->focusEditor());
        b->selectAllAndType(keys);

        // Clicking row 1 asks the grid to move while the text is refused.
        b->clickRow(1);

        QCOMPARE(b->errors.size(), 1);
        QCOMPARE(b->dataset->currentRow(), 0);
        // The grid's own current row stayed at 0 too, so the click went nowhere.
        QCOMPARE(grid.currentRow(), 0);
        QCOMPARE(QApplication::focusWidget(), b->part());
        QCOMPARE(shownText(b->editor), keys);
        QCOMPARE(storedValue(kind, 0), old);

        // Mended, the next click moves on and the value is stored.
        QCoreApplication::processEvents();
        b->selectAllAndType(mended);
        b->clickRow(1);
        QCOMPARE(b->dataset->currentRow(), 1);
        // The second click moves on without any new report.
        QCOMPARE(b->errors.size(), 1);
        QCOMPARE(storedValue(kind, 0), stored);
    }

    // Escape undoes the editor's change not yet posted, as Escape does in a grid's cell:
    // what is typed, and what was handed over to the row being edited.
    void escapeUndoesTheUnpostedChange_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<QString>("keys");
        // true leaves the editor and comes back, so the change is in the row, not only in the
        // editor.
        QTest::addColumn<bool>("leftFirst"); // the change handed over before Escape
        QTest::newRow("text typed") << Editor::Text << u"赵六"_qs << false;
        QTest::newRow("text handed over") << Editor::Text << u"赵六"_qs << true;
        QTest::newRow("memo typed") << Editor::Memo << u"一\n二"_qs << false;
        QTest::newRow("date handed over") << Editor::Date << u"2001/2/3"_qs << true;
        QTest::newRow("time typed") << Editor::Time << u"12:00"_qs << false;
        QTest::newRow("free combo typed") << Editor::FreeCombo << u"3小时"_qs << false;
        QTest::newRow("fixed combo chosen") << Editor::FixedCombo << u"女"_qs << false;
        // A space typed into the check box toggles it.
        QTest::newRow("check box clicked") << Editor::Check << u" "_qs << false;
    }
    void escapeUndoesTheUnpostedChange()
    {
        QFETCH(Editor, kind);
        QFETCH(QString, keys);
        QFETCH(bool, leftFirst);
        auto b = bench(kind);
        const QVariant old = b->fieldValue();
        const QString oldText = shownText(b->editor);
        QVERIFY(b->focusEditor());
        // The check box and the fixed combo have no text to select: a space toggles the box, and
        // typing the item's first character chooses it.
        if (kind == Editor::Check || kind == Editor::FixedCombo)
            typeKeys(b->part(), keys);
        else
            b->selectAllAndType(keys);
        if (leftFirst) {
            QVERIFY(b->leaveEditor());
            QVERIFY(b->focusEditor());
        }
        // Guards against a case whose keys changed nothing, which would make the Escape check pass
        // without testing anything.
        QVERIFY(shownText(b->editor) != oldText);

        QTest::keyClick(b->part(), Qt::Key_Escape);

        QCOMPARE(shownText(b->editor), oldText);
        // Escape must also take back a value already handed over, so the field holds the old
        // value.
        QCOMPARE(b->fieldValue(), old);
        QVERIFY(!b->editor->isModified());
        QVERIFY(b->leaveEditor());
        // The move posts, and the stored value must still be the old one.
        b->dataset->moveTo(1);
        QCOMPARE(storedValue(kind, 0), old);
        QVERIFY(b->errors.isEmpty());
    }

    void popupChoicesReachTheFieldAtOnce_data()
    {
        QTest::addColumn<Editor>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("shown");
        // Row 1 has a null date, so today is set on a field that was empty.
        QTest::newRow("today, on a null date") << Editor::Date << 1 << u"today"_qs << QVariant(QDate(2024, 3, 15)) << u"2024/03/15"_qs;
        // For a date-time, today takes the clock's full moment, time included.
        QTest::newRow("today with the time") << Editor::DateTime << 0 << u"today"_qs
                                             << QVariant(QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)))
                                             << u"2024/03/15 10:20:30"_qs;
        QTest::newRow("clear a date") << Editor::Date << 0 << u"clear"_qs << QVariant() << QString();
        QTest::newRow("clear a date-time") << Editor::DateTime << 0 << u"clear"_qs << QVariant() << QString();
        QTest::newRow("a day picked") << Editor::Date << 0 << u"pick"_qs << QVariant(QDate(2001, 1, 2)) << u"2001/01/02"_qs;
        // The date-time popup has a time editor, and the time set there goes in with the picked
        // day.
        QTest::newRow("a day and a time picked") << Editor::DateTime << 1 << u"pick"_qs
                                                 << QVariant(QDateTime(QDate(2001, 1, 2), QTime(6, 7, 8)))
                                                 << u"2001/01/02 06:07:08"_qs;
    }
    void popupChoicesReachTheFieldAtOnce()
    {
        QFETCH(Editor, kind);
        QFETCH(int, row);
        QFETCH(QString, choice);
        QFETCH(QVariant, expected);
        QFETCH(QString, shown);
        auto b = bench(kind);
        b->dataset->moveTo(row);
        QVERIFY(b->focusEditor());
        auto *date = qobject_cast<controls::BoundDateEdit *>(b->editor);
        // F4 opens the popup from the keyboard.
        QTest::keyClick(b->part(), Qt::Key_F4);
        QVERIFY(date->popup() && date->popup()->isVisible());
        if (choice == u"today")
            QTest::mouseClick(date->popup()->findChild<QPushButton *>(u"todayButton"_qs), Qt::LeftButton);
        else if (choice == u"clear")
            QTest::mouseClick(date->popup()->findChild<QPushButton *>(u"clearButton"_qs), Qt::LeftButton);
        else {
            // Only some popups have a QTimeEdit; when there is one, the time is set before the day
            // is confirmed.
            if (auto *time = date->popup()->findChild<QTimeEdit *>())
                time->setTime(QTime(6, 7, 8));
            date->calendar()->setSelectedDate(QDate(2001, 1, 2));
            // Return on the calendar's item view confirms the selected day.
            QTest::keyClick(date->calendar()->findChild<QAbstractItemView *>(), Qt::Key_Return);
        }
        QVERIFY(!date->popup()->isVisible());
        // The popup's choice puts the row in editing and sets the field without the editor being
        // left.
        QCOMPARE(b->dataset->state(), DatasetState::Editing);
        QCOMPARE(b->fieldValue(), expected);
        QCOMPARE(shownText(b->editor), shown);
        b->dataset->post();
        QCOMPARE(storedValue(kind, row), expected);
        QVERIFY(b->errors.isEmpty());
    }

    void escapeClosesThePopupWithoutAChange()
    {
        auto b = bench(Editor::Date);
        QVERIFY(b->focusEditor());
        auto *date = qobject_cast<controls::BoundDateEdit *>(b->editor);
        // The drop-down arrow is a QToolButton inside the line edit.
        QTest::mouseClick(date->lineEdit()->findChild<QToolButton *>(), Qt::LeftButton); // the arrow
        QVERIFY(date->popup() && date->popup()->isVisible());
        QCOMPARE(date->calendar()->selectedDate(), QDate(1980, 5, 6)); // opens on the field's date
        // Escape in the calendar closes the popup and must start no edit.
        QTest::keyClick(date->calendar()->findChild<QAbstractItemView *>(), Qt::Key_Escape);
        QVERIFY(!date->popup()->isVisible());
        QCOMPARE(b->dataset->state(), DatasetState::Browsing);
        QCOMPARE(b->fieldValue(), QVariant(QDate(1980, 5, 6)));
    }

    void fixedComboTakesOnlyItsItems_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("editing");
        // A text not in the list changes nothing: the first row's value stays, and no edit starts.
        QTest::newRow("a text not in the list") << u"X"_qs << u"男"_qs << false;
        // The first character of an item chooses that item and starts an edit.
        QTest::newRow("an item by its first character") << u"女"_qs << u"女"_qs << true;
    }
    void fixedComboTakesOnlyItsItems()
    {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, editing);
        auto b = bench(Editor::FixedCombo);
        QVERIFY(b->focusEditor());
        typeKeys(b->part(), keys);
        QCOMPARE(shownText(b->editor), shown);
        QCOMPARE(b->dataset->isEditing(), editing);
        QCOMPARE(b->fieldValue(), QVariant(shown)); // a choice is handed over at once
        QVERIFY(b->leaveEditor());
        b->dataset->post();
        QCOMPARE(storedValue(Editor::FixedCombo, 0), QVariant(shown));
    }

    void checkBoxClickStoresTrueOrFalse_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("stored");
        // A null flag shows unchecked, so clicking it is expected to store true.
        QTest::newRow("null shows unchecked") << 0 << false;
        QTest::newRow("true") << 1 << true;
        QTest::newRow("false") << 2 << false;
    }
    void checkBoxClickStoresTrueOrFalse()
    {
        QFETCH(int, row);
        QFETCH(bool, stored);
        auto b = bench(Editor::Check);
        b->dataset->moveTo(row);
        auto *check = qobject_cast<controls::BoundCheckBox *>(b->editor);
        QCOMPARE(check->isChecked(), stored);
        QVERIFY(b->focusEditor());
        // Space toggles the box, and the new value reaches the field at once, before any leaving.
        QTest::keyClick(b->part(), Qt::Key_Space);
        QCOMPARE(b->dataset->state(), DatasetState::Editing);
        QCOMPARE(b->fieldValue(), QVariant(!stored));
        b->dataset->post();
        QCOMPARE(storedValue(Editor::Check, row), QVariant(!stored));
        // After the post the box still shows the new state.
        QCOMPARE(check->isChecked(), !stored);
    }

    void datasetErrorIsReportedAndTheTextKept()
    {
        // A text editor on the integer group column: a text that is no number is
        // refused by the dataset, not by the editor.
        auto b = bench(Editor::Text);
        // Rebinds the bench's editor to the integer group field, which shows "1" in the first row.
        b->editor->bind(b->dataset.get(), u"CUSHF_GUP_ID"_qs);
        QCOMPARE(shownText(b->editor), u"1"_qs);
        QVERIFY(b->focusEditor());
        b->selectAllAndType(u"abc"_qs);
        b->elsewhere->setFocus();
        // The dataset, not the editor, refuses the text, and the refusal is reported once through
        // the handler.
        QCOMPARE(b->errors.size(), 1);
        QCOMPARE(QApplication::focusWidget(), b->part()); // the text stays to be mended
        QCOMPARE(shownText(b->editor), u"abc"_qs);
        QVERIFY(b->editor->isModified());

        // Before a post the refusal is the poster's: the move fails and the typed text
        // stays for the user to correct.
        b->errors.clear();
        // A move posts, and the dataset's refusal comes back as its own exception rather than
        // EntryRefused.
        QVERIFY_THROWS_EXCEPTION(data::DbError, b->dataset->moveTo(1));
        QCOMPARE(b->dataset->currentRow(), 0);
        QCOMPARE(shownText(b->editor), u"abc"_qs);
        b->selectAllAndType(u"7"_qs);
        // With a number typed, the move posts and nothing more is reported.
        b->dataset->moveTo(1);
        QVERIFY(b->errors.isEmpty());
        Dataset read(connection, data::WriteMode::Batch);
        read.addSql(u"SELECT CUSHF_GUP_ID FROM CUSHF ORDER BY CUSHF_CDE"_qs);
        read.open();
        // The group field is read back as a 64-bit integer.
        QCOMPARE(read.valueAt(0, 0), QVariant(qlonglong(7)));
    }

    void readOnlyDatasetTakesNoTyping()
    {
        Dataset names(connection, data::WriteMode::Immediate); // outlives the editor
        names.addSql(u"SELECT CUSHF_NAM AS NAME FROM CUSHF ORDER BY CUSHF_CDE"_qs); // renamed: read only
        names.open();
        auto b = bench(Editor::Text);
        // Rebinds the bench's editor away from its own dataset to the read-only one.
        b->editor->bind(&names, u"NAME"_qs);
        QCOMPARE(shownText(b->editor), u"张三"_qs);
        QVERIFY(b->focusEditor());
        b->selectAllAndType(u"赵六"_qs);
        // The typing is ignored: the editor still shows the stored name, and the dataset does not
        // start editing.
        QCOMPARE(shownText(b->editor), u"张三"_qs);
        QCOMPARE(names.state(), DatasetState::Browsing);
        QVERIFY(b->errors.isEmpty());
    }

    void missingFieldIsReported()
    {
        auto b = bench(Editor::Text);
        // Binding to a field the dataset lacks is expected to report one error that names the
        // field.
        b->editor->bind(b->dataset.get(), u"NO_SUCH_FIELD"_qs);
        QCOMPARE(b->errors.size(), 1);
        QVERIFY(b->errors[0].contains(u"NO_SUCH_FIELD"_qs));
        // With no field to show, the part is disabled.
        QVERIFY(!b->part()->isEnabled());
    }

    // Last: it installs the Chinese texts for the rest of the run.
    void popupAndRefusalUseTheBuiltInTexts()
    {
        auto b = bench(Editor::Date);
        auto *date = qobject_cast<controls::BoundDateEdit *>(b->editor);
        // Opens the popup, reads both button captions, and closes it again, so each call builds
        // the texts freshly.
        auto buttonTexts = [date] {
            date->showPopup();
            const QStringList texts{date->popup()->findChild<QPushButton *>(u"todayButton"_qs)->text(),
                                    date->popup()->findChild<QPushButton *>(u"clearButton"_qs)->text()};
            date->hidePopup();
            return texts;
        };
        // The braces are wrapped in parentheses because the comma inside them would otherwise
        // split the QCOMPARE macro's arguments.
        QCOMPARE(buttonTexts(), (QStringList{u"Today"_qs, u"Clear"_qs}));
        common::installChineseTexts();
        // The same buttons take the installed texts, so the popup reads its captions again each
        // time it opens.
        QCOMPARE(buttonTexts(), (QStringList{u"今天"_qs, u"清除"_qs}));

        QVERIFY(b->focusEditor());
        b->selectAllAndType(u"abc"_qs);
        b->elsewhere->setFocus();
        // The date refusal uses the installed text as well.
        QCOMPARE(b->errors, QStringList{u"无效日期"_qs});

        // A time says it is a time.
        auto time = bench(Editor::Time);
        QVERIFY(time->focusEditor());
        time->selectAllAndType(u"25:00"_qs);
        time->elsewhere->setFocus();
        QCOMPARE(time->errors, QStringList{u"无效时间"_qs});
    }
};

// Creates the application object and runs the private slots: initTestCase once, then init before
// each test function and each of its data rows.
QTEST_MAIN(EditorsTest)
#include "tst_editors.moc"
