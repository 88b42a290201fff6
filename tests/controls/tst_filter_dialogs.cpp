// The custom filter dialog and the filter builder, driven through their widgets over
// rows read from a real database: what they produce selects the same rows as the
// equivalent drop-down choice, bad values keep them open, filter files open and save.
#include "NamedWidget.h"
#include "TestDatabase.h"
#include "controls/CustomFilterDialog.h"
#include "controls/FilterBuilderDialog.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "platform_fakes/ScriptedFileDialog.h"
#include "platform_fakes/ScriptedMessageBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace controls;

// Registers FilterCriteria with Qt's meta-type system so the type can be carried in a QVariant.
Q_DECLARE_METATYPE(controls::FilterCriteria)

using testing_support::named;

namespace {

// The fixed day handed to every match. Relative tests such as "this year" are evaluated against
// it, so results do not depend on the clock.
const QDate kToday(2024, 3, 13);

// Contact columns as the list shows them.
enum ContactCol { Name, Sex, Birthday, Memo };
// Captions, field names and value kinds run in parallel: index i in each describes the same
// column, in the order of the contacts query in initTestCase and of the ContactCol enum.
const std::vector<QString> kContactCaptions = {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("生日"),
                                               QStringLiteral("备注")};
const QStringList kContactFields = {QStringLiteral("CUSHF_NAM"), QStringLiteral("CUSHF_SEX"), QStringLiteral("CUSHF_BIR"),
                                    QStringLiteral("CUSHF_MEMO")};
// The value kinds tell the builder how to parse typed values. Because Birthday is Date, a typed
// value ends up stored as a QDate, which builderBuildsNestedGroups checks.
const std::vector<FilterValueKind> kContactKinds = {FilterValueKind::Text, FilterValueKind::Text, FilterValueKind::Date,
                                                    FilterValueKind::Text};

// Task columns.
enum TaskCol { Item, Done, Noted };

// Builds what a column's drop-down choice produces: a copy of start with that column's condition
// set through setColumnFilter. Chained calls add one column's condition at a time.
FilterCriteria dropDownChoice(int column, FilterNode condition, const FilterCriteria &start = {})
{
    FilterCriteria c = start;
    c.setColumnFilter(column, condition);
    return c;
}

void chooseOperator(QComboBox *ops, FilterOp op)
{
    // Looks the operator up by its displayed resource text, so the lookup follows whichever text
    // table is active. If no entry matches, the failure message shows the missing text, and the
    // helper returns without changing the combo.
    const int index = ops->findText(resourceString(operatorText(op)));
    QVERIFY2(index >= 0, qPrintable(resourceString(operatorText(op))));
    ops->setCurrentIndex(index);
}

// Types like a user: key by key for ASCII, through the input method for Chinese.
void typeInto(QLineEdit *edit, const QString &text)
{
    // Select-all plus Delete empties the edit first, so the typed text replaces any earlier value
    // instead of being appended to it.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        // Characters below 0x80 go in as key clicks. Others are committed through a
        // QInputMethodEvent, the way an input method hands finished text to a widget.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
    // Fails if the edit refused or changed any character. The invalid-value tests rely on the
    // edits accepting malformed text such as "25:61".
    QCOMPARE(edit->text(), text);
}

// The builder's tree lines.
QList<QTreeWidgetItem *> treeItems(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> items;
    // QTreeWidgetItemIterator walks the tree depth-first in display order, so list positions match
    // the order of lines on screen.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    return items;
}

QList<QWidget *> conditionLines(QTreeWidget *tree)
{
    QList<QWidget *> lines;
    for (QTreeWidgetItem *item : treeItems(tree)) {
        QWidget *w = tree->itemWidget(item, 0);
        // Only condition lines carry a cbColumn combo, so root lines, group lines and add lines
        // are skipped. Index 0 is therefore the first condition on screen, whatever group it sits
        // in.
        if (w && w->findChild<QComboBox *>(QStringLiteral("cbColumn")))
            lines << w;
    }
    return lines;
}

void setCondition(QWidget *line, int column, FilterOp op, const QString &value = {})
{
    // Sets column, then operator, then value. A null value skips typing, which operators such as
    // Blank and ThisYear need because they take no value.
    named<QComboBox>(line, "cbColumn")->setCurrentIndex(column);
    chooseOperator(named<QComboBox>(line, "cbOperator"), op);
    if (!value.isNull())
        typeInto(named<QLineEdit>(line, "edValue"), value);
}

// The texts of the boxes shown, each checked to be the builder's warning.
QStringList warnings(const platform::ScriptedMessageBoxes &boxes, const QWidget *builder)
{
    // One entry per message box shown, in order. A box with the wrong owner, caption, icon or
    // buttons is prefixed with a marker, so a comparison against the expected warnings fails and
    // shows why.
    QStringList texts;
    for (const auto &call : boxes.calls()) {
        if (call.owner != builder || call.caption != builder->windowTitle()
            || call.icon != platform::MessageBoxes::Icon::Exclamation || call.buttons != platform::MessageBoxes::Ok)
            texts << QStringLiteral("(not the builder's warning) ") + call.text;
        else
            texts << call.text;
    }
    return texts;
}

} // namespace

// Every test reads the same two datasets, opened once in initTestCase. The dialog tests reuse them
// only through selected(), which reads and never writes.
class TestFilterDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void customMatchesDropDownChoice_data();
    void customMatchesDropDownChoice();
    void customTwoConditions();
    void customPrefillsFromColumnConditions();
    void customKeepsOtherColumns();
    void customInvalidValueKeepsDialogOpen_data();
    void customInvalidValueKeepsDialogOpen();
    void customValuesOffered();

    void builderBlankMatchesBlanksChoice();
    void builderBuildsNestedGroups();
    void builderShowsCurrentFilter();
    void builderRemoveRowAndClearAll();
    void builderAddLineAddsToItsGroup();
    void builderApplyKeepsDialogOpen();
    void builderInvalidValueKeepsDialogOpen();
    void builderOpenRefusesNonFilter_data();
    void builderOpenRefusesNonFilter();
    void builderSaveAndOpen();
    void builderReportsUnwritableFile();

private:
    // Returns the indexes of the rows that criteria matches, checked against kToday.
    QList<int> selected(const FilterCriteria &criteria, const data::Dataset &rows) const;

    // Declared in dependency order. Members are destroyed in reverse, so the datasets go before
    // the connection and the connection before the test database.
    std::unique_ptr<testing_support::TestDatabase> db_;
    std::unique_ptr<data::Connection> connection_;
    std::unique_ptr<data::Dataset> contacts_;
    std::unique_ptr<data::Dataset> tasks_;
};

void TestFilterDialogs::initTestCase()
{
    db_ = std::make_unique<testing_support::TestDatabase>();
    connection_ = std::make_unique<data::Connection>();
    connection_->open(db_->connectionString());
    // Contact rows, in index order 0 to 4 as the assertions use them: row 1 has a NULL birthday
    // and an empty memo, row 2 a NULL memo, row 3 a NULL sex, row 4 a NULL name, and rows 0 and 4
    // share a birthday. These gaps drive the blank and not-blank cases.
    const char *contacts[] = {
        "INSERT INTO CUSHF(CUSHF_NAM,CUSHF_SEX,CUSHF_BIR,CUSHF_MEMO) VALUES('张三','男','1980-05-17','老同学')",
        "INSERT INTO CUSHF(CUSHF_NAM,CUSHF_SEX,CUSHF_BIR,CUSHF_MEMO) VALUES('李四','女',NULL,'')",
        "INSERT INTO CUSHF(CUSHF_NAM,CUSHF_SEX,CUSHF_BIR,CUSHF_MEMO) VALUES('张三丰','男','1992-11-02',NULL)",
        "INSERT INTO CUSHF(CUSHF_NAM,CUSHF_SEX,CUSHF_BIR,CUSHF_MEMO) VALUES('Wang Wu',NULL,'2024-03-13','x%y')",
        "INSERT INTO CUSHF(CUSHF_NAM,CUSHF_SEX,CUSHF_BIR,CUSHF_MEMO) VALUES(NULL,'女','1980-05-17','wang')",
    };
    for (const char *sql : contacts)
        connection_->execute(QString::fromUtf8(sql));
    // Task rows 0 to 2: only row 0 is done, and row 2 has no noted time.
    const char *tasks[] = {
        "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_NOTE_DTE) VALUES('报税',1,'2024-03-13 09:00:00')",
        "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_NOTE_DTE) VALUES('续约',0,'2024-03-14 18:30:00')",
        "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_NOTE_DTE) VALUES('体检',0,NULL)",
    };
    for (const char *sql : tasks)
        connection_->execute(QString::fromUtf8(sql));

    // The queries select exactly the columns in ContactCol and TaskCol order, so a column index in
    // a condition is a position in these rows.
    contacts_ = std::make_unique<data::Dataset>(*connection_, data::WriteMode::Batch);
    contacts_->addSql(QStringLiteral("SELECT CUSHF_NAM, CUSHF_SEX, CUSHF_BIR, CUSHF_MEMO FROM CUSHF ORDER BY CUSHF_CDE"));
    contacts_->open();
    tasks_ = std::make_unique<data::Dataset>(*connection_, data::WriteMode::Batch);
    tasks_->addSql(QStringLiteral("SELECT WRKHF_ITEM, WRKHF_CMP, WRKHF_NOTE_DTE FROM WRKHF ORDER BY WRKHF_ID"));
    tasks_->open();
}

QList<int> TestFilterDialogs::selected(const FilterCriteria &criteria, const data::Dataset &rows) const
{
    QList<int> out;
    for (int r = 0; r < rows.rowCount(); ++r) {
        // The lambda hands matches one cell at a time through valueAt(r, column), so matching
        // never needs the dialogs or a grid.
        if (criteria.matches([&](int column) { return rows.valueAt(r, column); }, kToday))
            out << r;
    }
    return out;
}

void TestFilterDialogs::customMatchesDropDownChoice_data()
{
    QTest::addColumn<bool>("onTasks");
    QTest::addColumn<int>("column");
    QTest::addColumn<FilterValueKind>("kind");
    QTest::addColumn<FilterOp>("op");
    QTest::addColumn<QString>("typed");
    // The drop-down node each row compares against. The test checks that both filters select the
    // same expected rows.
    QTest::addColumn<FilterNode>("choice"); // what the column's drop-down sets
    QTest::addColumn<QList<int>>("rows");

    QTest::newRow("= 张三 / value 张三") << false << int(Name) << FilterValueKind::Text << FilterOp::Equal << QStringLiteral("张三")
                                     << FilterNode::condition(Name, FilterOp::Equal, QStringLiteral("张三")) << QList<int>{0};
    QTest::newRow("= typed date / value date") << false << int(Birthday) << FilterValueKind::Date << FilterOp::Equal
                                               << QStringLiteral("1980/05/17")
                                               << FilterNode::condition(Birthday, FilterOp::Equal, QDate(1980, 5, 17))
                                               << QList<int>{0, 4};
    QTest::newRow("is blank / (Blanks)") << false << int(Birthday) << FilterValueKind::Date << FilterOp::Blank << QString()
                                         << FilterNode::condition(Birthday, FilterOp::Blank) << QList<int>{1};
    // Row 1 holds an empty string and row 2 a NULL memo. The expected {1, 2} requires Blank to
    // treat empty text the same as NULL.
    QTest::newRow("memo blank counts empty text") << false << int(Memo) << FilterValueKind::Text << FilterOp::Blank << QString()
                                                  << FilterNode::condition(Memo, FilterOp::Blank) << QList<int>{1, 2};
    QTest::newRow("is not blank / (NonBlanks)") << false << int(Sex) << FilterValueKind::Text << FilterOp::NotBlank << QString()
                                                << FilterNode::condition(Sex, FilterOp::NotBlank) << QList<int>{0, 1, 2, 4};
    // Picking Equal and typing nothing is expected to select the same rows as the Blanks choice,
    // here only row 3, the one whose sex is NULL.
    QTest::newRow("= empty value / (Blanks)") << false << int(Sex) << FilterValueKind::Text << FilterOp::Equal << QString()
                                              << FilterNode::condition(Sex, FilterOp::Blank) << QList<int>{3};
    // On a Check column the typed "1" is expected to match the row stored with 1, the same row
    // that an Equal-true drop-down choice selects.
    QTest::newRow("yes/no = 1 / value yes") << true << int(Done) << FilterValueKind::Check << FilterOp::Equal << QStringLiteral("1")
                                            << FilterNode::condition(Done, FilterOp::Equal, true) << QList<int>{0};
    // Typed with date, time and seconds, the value must match row 1's stored date-time exactly.
    QTest::newRow("date-time = a day / value") << true << int(Noted) << FilterValueKind::DateTime << FilterOp::Equal
                                               << QStringLiteral("2024/03/14 18:30:00")
                                               << FilterNode::condition(Noted, FilterOp::Equal,
                                                                        QDateTime(QDate(2024, 3, 14), QTime(18, 30)))
                                               << QList<int>{1};
}

void TestFilterDialogs::customMatchesDropDownChoice()
{
    QFETCH(bool, onTasks);
    QFETCH(int, column);
    QFETCH(FilterValueKind, kind);
    QFETCH(FilterOp, op);
    QFETCH(QString, typed);
    QFETCH(FilterNode, choice);
    QFETCH(QList<int>, rows);
    const data::Dataset &source = onTasks ? *tasks_ : *contacts_;

    // Column caption, the column index from the data row, no offered values and an empty filter.
    // setValueKind then decides how the typed value is parsed.
    CustomFilterDialog dialog(QStringLiteral("列"), column, {}, FilterCriteria());
    dialog.setValueKind(kind);
    dialog.show();
    chooseOperator(named<QComboBox>(&dialog, "cbOperator1"), op);
    // An empty string means the operator takes no value, so nothing is typed.
    if (!typed.isEmpty())
        typeInto(named<QComboBox>(&dialog, "cbValue1")->lineEdit(), typed);
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    // QDialog::result() is qualified because CustomFilterDialog::result() hides it and returns the
    // built FilterCriteria instead of the accept code.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));

    const FilterCriteria custom = dialog.result();
    QCOMPARE(selected(custom, source), rows);
    // Checks the drop-down filter against the same expected rows, so any difference between the
    // two paths shows up as a mismatch with the expected list.
    QCOMPARE(selected(dropDownChoice(column, choice), source), rows);
}

void TestFilterDialogs::customTwoConditions()
{
    CustomFilterDialog dialog(QStringLiteral("姓名"), Name, {}, FilterCriteria());
    dialog.show();
    // Like with "张_" matches a two-character name that starts with 张, so it selects row 0 but not
    // row 2's three-character name.
    chooseOperator(named<QComboBox>(&dialog, "cbOperator1"), FilterOp::Like);
    typeInto(named<QComboBox>(&dialog, "cbValue1")->lineEdit(), QStringLiteral("张_"));
    QTest::mouseClick(named<QRadioButton>(&dialog, "rbOr"), Qt::LeftButton);
    chooseOperator(named<QComboBox>(&dialog, "cbOperator2"), FilterOp::BeginsWith);
    typeInto(named<QComboBox>(&dialog, "cbValue2")->lineEdit(), QStringLiteral("wang"));
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));

    const FilterCriteria c = dialog.result();
    // Row 3 is selected through "wang", although the name starts with a capital letter. This
    // requires begins-with to ignore letter case. Row 4 has "wang" only in its memo, not its name,
    // so it stays out.
    QCOMPARE(selected(c, *contacts_), (QList<int>{0, 3}));
    QCOMPARE(c.text([](int i) { return kContactCaptions.at(size_t(i)); }),
             QStringLiteral("(姓名 like 张_ or 姓名 begins with wang)"));

    // Opened again, the dialog shows both conditions and the OR.
    CustomFilterDialog again(QStringLiteral("姓名"), Name, {}, c);
    // Reopening from the built filter must restore operator, value and connective for both rows.
    // The comparison of saved forms then shows the round trip loses nothing.
    QCOMPARE(named<QComboBox>(&again, "cbOperator1")->currentText(), resourceString(Res::OpLike));
    QCOMPARE(named<QComboBox>(&again, "cbValue1")->currentText(), QStringLiteral("张_"));
    QCOMPARE(named<QComboBox>(&again, "cbOperator2")->currentText(), resourceString(Res::OpBeginsWith));
    QCOMPARE(named<QComboBox>(&again, "cbValue2")->currentText(), QStringLiteral("wang"));
    QVERIFY(named<QRadioButton>(&again, "rbOr")->isChecked());
    // Accepting it unchanged gives the same filter.
    QCOMPARE(again.result().save(kContactFields), c.save(kContactFields));
}

void TestFilterDialogs::customPrefillsFromColumnConditions()
{
    // A Less condition on Birthday. The dialog for that same column shows it in row 1, with the
    // date written as year/month/day.
    const FilterCriteria current = dropDownChoice(Birthday, FilterNode::condition(Birthday, FilterOp::Less, QDate(1990, 1, 1)));
    CustomFilterDialog dialog(QStringLiteral("生日"), Birthday, {}, current);
    QCOMPARE(named<QComboBox>(&dialog, "cbOperator1")->currentText(), resourceString(Res::OpLess));
    QCOMPARE(named<QComboBox>(&dialog, "cbValue1")->currentText(), QStringLiteral("1990/01/01"));
    // Only one condition exists, so the second operator shows the blank entry and its value combo
    // stays disabled.
    QCOMPARE(named<QComboBox>(&dialog, "cbOperator2")->currentText(), QString());
    QVERIFY(!named<QComboBox>(&dialog, "cbValue2")->isEnabled());

    // Another column's dialog starts fresh at "equals".
    CustomFilterDialog other(QStringLiteral("姓名"), Name, {}, current);
    // This dialog is for Name, so the Birthday condition is not loaded, and the first row falls
    // back to Equal with no value.
    QCOMPARE(named<QComboBox>(&other, "cbOperator1")->currentText(), resourceString(Res::OpEqual));
    QCOMPARE(named<QComboBox>(&other, "cbValue1")->currentText(), QString());
}

void TestFilterDialogs::customKeepsOtherColumns()
{
    FilterCriteria current = dropDownChoice(Sex, FilterNode::condition(Sex, FilterOp::Equal, QStringLiteral("男")));
    current = dropDownChoice(Name, FilterNode::condition(Name, FilterOp::Equal, QStringLiteral("张三")), current);
    // Both columns now hold a condition, and only row 0 is a male named exactly that.
    QCOMPARE(selected(current, *contacts_), QList<int>{0});

    CustomFilterDialog dialog(QStringLiteral("姓名"), Name, {}, current);
    dialog.show();
    // The name's condition becomes "begins with 张"; the sex's stays.
    chooseOperator(named<QComboBox>(&dialog, "cbOperator1"), FilterOp::BeginsWith);
    typeInto(named<QComboBox>(&dialog, "cbValue1")->lineEdit(), QStringLiteral("张"));
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    // The Name condition is replaced while Sex stays: begins with 张 plus male selects rows 0 and
    // 2.
    QCOMPARE(selected(dialog.result(), *contacts_), (QList<int>{0, 2}));

    // Blanking the operator drops the column's condition only.
    CustomFilterDialog clear(QStringLiteral("姓名"), Name, {}, dialog.result());
    clear.show();
    // Index 0 is the blank "no condition" entry. Accepting with it removes this column's condition
    // and leaves the other columns untouched.
    named<QComboBox>(&clear, "cbOperator1")->setCurrentIndex(0);
    QTest::mouseClick(named<QPushButton>(&clear, "btnOk"), Qt::LeftButton);
    QCOMPARE(selected(clear.result(), *contacts_), (QList<int>{0, 2}));
    // Only the Sex condition remains, and a single condition prints without parentheses.
    QCOMPARE(clear.result().text([](int i) { return kContactCaptions.at(size_t(i)); }), QStringLiteral("性别 equals 男"));
}

void TestFilterDialogs::customInvalidValueKeepsDialogOpen_data()
{
    QTest::addColumn<FilterValueKind>("kind");
    QTest::addColumn<FilterOp>("op");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("good");
    QTest::newRow("date") << FilterValueKind::Date << FilterOp::Equal << QStringLiteral("abc") << QStringLiteral("2024/03/13");
    // A day missing from that year's calendar. Its format is right, so this case checks that the
    // date itself is validated, not just its shape.
    QTest::newRow("no such day") << FilterValueKind::Date << FilterOp::Less << QStringLiteral("2023/02/29") << QStringLiteral("2023/02/28");
    QTest::newRow("number") << FilterValueKind::Number << FilterOp::Greater << QStringLiteral("1x") << QStringLiteral("12");
    QTest::newRow("time") << FilterValueKind::Time << FilterOp::Equal << QStringLiteral("25:61") << QStringLiteral("09:30");
    QTest::newRow("yes/no") << FilterValueKind::Check << FilterOp::Equal << QStringLiteral("maybe") << QStringLiteral("0");
}

void TestFilterDialogs::customInvalidValueKeepsDialogOpen()
{
    QFETCH(FilterValueKind, kind);
    QFETCH(FilterOp, op);
    QFETCH(QString, bad);
    QFETCH(QString, good);
    CustomFilterDialog dialog(QStringLiteral("列"), 0, {}, FilterCriteria());
    dialog.setValueKind(kind);
    dialog.show();
    QLabel *invalid = named<QLabel>(&dialog, "lblInvalidValue");
    // The notice stays hidden until OK is pressed with an invalid value.
    QVERIFY(!invalid->isVisible());

    // The bad value is in the second row, so the first (valid) one cannot hide it.
    chooseOperator(named<QComboBox>(&dialog, "cbOperator1"), FilterOp::NotBlank);
    chooseOperator(named<QComboBox>(&dialog, "cbOperator2"), op);
    QLineEdit *value = named<QComboBox>(&dialog, "cbValue2")->lineEdit();
    typeInto(value, bad);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(accepted.count(), 0);
    QVERIFY(invalid->isVisible());
    // Compared in English because this executable never installs the Chinese texts.
    QCOMPARE(invalid->text(), QStringLiteral("Invalid value"));

    // Correcting it clears the notice and lets the dialog close.
    typeInto(value, good);
    // The notice is expected to disappear as soon as the value is corrected, before OK is pressed
    // again.
    QVERIFY(!invalid->isVisible());
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(accepted.count(), 1);

    // A text test takes any text, whatever the column holds.
    CustomFilterDialog like(QStringLiteral("列"), 0, {}, FilterCriteria());
    like.setValueKind(kind);
    like.show();
    chooseOperator(named<QComboBox>(&like, "cbOperator1"), FilterOp::Like);
    // Like compares text, so the bad value followed by % is accepted on any column kind and the
    // dialog closes on OK.
    typeInto(named<QComboBox>(&like, "cbValue1")->lineEdit(), bad + QLatin1Char('%'));
    QTest::mouseClick(named<QPushButton>(&like, "btnOk"), Qt::LeftButton);
    QVERIFY(!like.isVisible());
}

void TestFilterDialogs::customValuesOffered()
{
    const QStringList values = {QStringLiteral("男"), QStringLiteral("女")};
    CustomFilterDialog dialog(QStringLiteral("性别"), Sex, values, FilterCriteria());
    for (const char *name : {"cbValue1", "cbValue2"}) {
        QComboBox *combo = named<QComboBox>(&dialog, name);
        QVERIFY(combo->isEditable());
        // The offered values fill each editable value combo in order, and none is preselected, so
        // the current text stays empty.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(1), QStringLiteral("女"));
        QCOMPARE(combo->currentText(), QString());
    }
    QCOMPARE(named<QLabel>(&dialog, "lblColumn")->text(), QStringLiteral("性别"));
    // English defaults, since no text table is installed in this executable.
    QCOMPARE(named<QLabel>(&dialog, "lblSingleHint")->text(), QStringLiteral("Use _ to represent any single character"));
    QCOMPARE(named<QLabel>(&dialog, "lblSeriesHint")->text(), QStringLiteral("Use % to represent any series of characters"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Custom Filter"));
}

void TestFilterDialogs::builderBlankMatchesBlanksChoice()
{
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, FilterCriteria());
    dialog.setColumnKinds(kContactKinds);
    dialog.show();
    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");
    QTest::mouseClick(named<QPushButton>(&dialog, "btnAddCondition"), Qt::LeftButton);
    QCOMPARE(conditionLines(tree).size(), 1);
    setCondition(conditionLines(tree).front(), Birthday, FilterOp::Blank);
    // A Blank operator hides the value edit. The dialog is shown, so isVisible reflects the chosen
    // operator.
    QVERIFY(!named<QLineEdit>(conditionLines(tree).front(), "edValue")->isVisible());
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));

    const FilterCriteria blanks = dropDownChoice(Birthday, FilterNode::condition(Birthday, FilterOp::Blank));
    QCOMPARE(selected(dialog.result(), *contacts_), QList<int>{1});
    // The builder's result must select the same rows as the Blanks drop-down choice: only row 1,
    // the contact with no birthday.
    QCOMPARE(selected(dialog.result(), *contacts_), selected(blanks, *contacts_));
}

void TestFilterDialogs::builderBuildsNestedGroups()
{
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, FilterCriteria());
    dialog.setColumnKinds(kContactKinds);
    dialog.show();
    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");

    // sex = 男, then a group: birthday is this year OR birthday < 1990/01/01.
    QTest::mouseClick(named<QPushButton>(&dialog, "btnAddCondition"), Qt::LeftButton);
    setCondition(conditionLines(tree).at(0), Sex, FilterOp::Equal, QStringLiteral("男"));
    // Making the root current means Add group places the new group under the root, not under the
    // first condition.
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::mouseClick(named<QPushButton>(&dialog, "btnAddGroup"), Qt::LeftButton);
    QCOMPARE(conditionLines(tree).size(), 2); // a new group comes with its first condition
    setCondition(conditionLines(tree).at(1), Birthday, FilterOp::ThisYear);
    QTest::mouseClick(named<QPushButton>(&dialog, "btnAddCondition"), Qt::LeftButton);
    setCondition(conditionLines(tree).at(2), Birthday, FilterOp::Less, QStringLiteral("1990/01/01"));

    // The group word is changed through its menu.
    QTreeWidgetItem *group = tree->topLevelItem(0)->child(1);
    auto *word = named<QToolButton>(tree->itemWidget(group, 0), "btnGroupKind");
    QCOMPARE(word->text(), QStringLiteral("AND"));
    // Triggers the menu action whose text is the OR word. The button text is expected to follow
    // the chosen action.
    for (QAction *action : word->menu()->actions()) {
        if (action->text() == resourceString(Res::BuilderGroupOr))
            action->trigger();
    }
    QCOMPARE(word->text(), QStringLiteral("OR"));

    const FilterCriteria c = dialog.result();
    QCOMPARE(c.text([](int i) { return kContactCaptions.at(size_t(i)); }),
             QStringLiteral("性别 equals 男 and (生日 is this year or 生日 is less than 1990/01/01)"));
    // Male selects rows 0 and 2. Within the group, "this year" picks row 3 and before-1990 picks
    // rows 0 and 4, so the OR gives {0, 3, 4}. The AND with male leaves only row 0.
    QCOMPARE(selected(c, *contacts_), QList<int>{0});
    // The typed date is stored as a QDate because setColumnKinds marked Birthday as Date.
    QCOMPARE(c.root.children[1].children[1].value.metaType(), QMetaType::fromType<QDate>());
}

void TestFilterDialogs::builderShowsCurrentFilter()
{
    using K = FilterGroupKind;
    FilterCriteria current;
    // An inactive filter. Comparing the saved forms at the end checks that this flag also survives
    // the dialog unchanged.
    current.active = false;
    FilterNode range = FilterNode::condition(Birthday, FilterOp::Between, QDate(1980, 1, 1));
    range.value2 = QDate(1990, 12, 31);
    FilterNode names = FilterNode::condition(Name, FilterOp::In);
    names.values = {QStringLiteral("张三"), QStringLiteral("李四")};
    FilterNode notGroup = FilterNode::group(K::NotOr);
    // The Sex condition has no value, which tests the empty placeholder. The In condition carries
    // a list of values instead of a single one.
    notGroup.children = {FilterNode::condition(Sex, FilterOp::Equal), names};
    current.root.children = {range, notGroup};

    FilterBuilderDialog dialog(kContactCaptions, kContactFields, current);
    dialog.setColumnKinds(kContactKinds);
    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");
    const QList<QWidget *> lines = conditionLines(tree);
    // Three condition lines: range, Sex and names. The NotOr group's own line has no column combo,
    // so it is not counted.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(named<QLineEdit>(lines[0], "edValue")->text(), QStringLiteral("1980/01/01"));
    QCOMPARE(named<QLineEdit>(lines[0], "edValue2")->text(), QStringLiteral("1990/12/31"));
    // A null value shows "<empty>".
    QCOMPARE(named<QLineEdit>(lines[1], "edValue")->text(), QString());
    QCOMPARE(named<QLineEdit>(lines[1], "edValue")->placeholderText(), QStringLiteral("<empty>"));
    // An In condition shows its values joined with a comma and a space.
    QCOMPARE(named<QLineEdit>(lines[2], "edValue")->text(), QStringLiteral("张三, 李四"));
    QCOMPARE(named<QToolButton>(tree->itemWidget(tree->topLevelItem(0)->child(1), 0), "btnGroupKind")->text(),
             QStringLiteral("NOT OR"));

    // Untouched, the dialog gives back the very same filter.
    QCOMPARE(dialog.result().save(kContactFields), current.save(kContactFields));
}

void TestFilterDialogs::builderRemoveRowAndClearAll()
{
    FilterCriteria current;
    current.root.kind = FilterGroupKind::Or;
    // Three Blank conditions under an OR root, so removing one leaves the other two joined by
    // "or".
    current.root.children = {FilterNode::condition(Name, FilterOp::Blank), FilterNode::condition(Sex, FilterOp::Blank),
                             FilterNode::condition(Memo, FilterOp::Blank)};
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, current);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");
    QPushButton *remove = named<QPushButton>(&dialog, "btnRemoveRow");
    // The root is current after opening, and the root line cannot be removed.
    QVERIFY(!remove->isEnabled()); // the root line cannot go

    // Working in a line's editor makes it the line the button removes.
    named<QComboBox>(conditionLines(tree).at(1), "cbOperator")->setFocus();
    QVERIFY(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    const auto text = [&] { return dialog.result().text([](int i) { return kContactCaptions.at(size_t(i)); }); };
    QCOMPARE(text(), QStringLiteral("姓名 is blank or 备注 is blank"));

    QTest::mouseClick(named<QPushButton>(&dialog, "btnClearAll"), Qt::LeftButton);
    // Clear all empties the filter and resets the root's group kind from OR back to AND.
    QVERIFY(dialog.result().isEmpty());
    QCOMPARE(dialog.result().root.kind, FilterGroupKind::And);
    QCOMPARE(conditionLines(tree).size(), 0);
}

void TestFilterDialogs::builderAddLineAddsToItsGroup()
{
    FilterCriteria current;
    FilterNode inner = FilterNode::group(FilterGroupKind::Or);
    inner.children = {FilterNode::condition(Sex, FilterOp::Blank)};
    current.root.children = {FilterNode::condition(Name, FilterOp::Blank), inner};
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, current);
    dialog.show();
    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");

    QTreeWidgetItem *groupItem = tree->topLevelItem(0)->child(1);
    // The add line is the last child of its group, here the inner OR group.
    QTreeWidgetItem *addLine = groupItem->child(groupItem->childCount() - 1);
    QCOMPARE(addLine->text(0), QStringLiteral("press the button to add a new condition"));
    tree->scrollToItem(addLine);
    // The click lands on the add line's rectangle in viewport coordinates. scrollToItem first
    // keeps it on screen, so the rectangle is valid.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(addLine).center());

    const FilterCriteria c = dialog.result();
    QCOMPARE(c.root.children.size(), size_t(2));
    // The new condition joins the inner group, giving it two children, and the root still has two.
    QCOMPARE(c.root.children[1].children.size(), size_t(2));
    // The add line must stay the last child after a condition is inserted above it.
    QCOMPARE(addLine->parent()->child(addLine->parent()->childCount() - 1), addLine); // still last
}

void TestFilterDialogs::builderApplyKeepsDialogOpen()
{
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, FilterCriteria());
    dialog.show();
    QList<FilterCriteria> applied;
    // Records every criteria sent through applied, in order of emission.
    connect(&dialog, &FilterBuilderDialog::applied, this, [&](const FilterCriteria &c) { applied << c; });
    QTest::mouseClick(named<QPushButton>(&dialog, "btnAddCondition"), Qt::LeftButton);
    setCondition(conditionLines(named<QTreeWidget>(&dialog, "tvFilter")).front(), Name, FilterOp::Contains, QStringLiteral("三"));
    QTest::mouseClick(named<QPushButton>(&dialog, "btnApply"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(applied.size(), 1);
    // Contains 三 matches both names that hold that character, rows 0 and 2.
    QCOMPARE(selected(applied.front(), *contacts_), (QList<int>{0, 2}));
}

void TestFilterDialogs::builderInvalidValueKeepsDialogOpen()
{
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, FilterCriteria());
    dialog.setColumnKinds(kContactKinds);
    platform::ScriptedFileDialog files;
    platform::ScriptedMessageBoxes boxes;
    // The scripted file dialog and message boxes replace the platform's own, so warnings are
    // recorded instead of shown.
    dialog.setPlatform(files, boxes);
    dialog.show();
    QTreeWidget *tree = named<QTreeWidget>(&dialog, "tvFilter");
    QTest::mouseClick(named<QPushButton>(&dialog, "btnAddCondition"), Qt::LeftButton);
    setCondition(conditionLines(tree).front(), Birthday, FilterOp::Greater, QStringLiteral("abc"));
    QList<FilterCriteria> applied;
    connect(&dialog, &FilterBuilderDialog::applied, this, [&](const FilterCriteria &c) { applied << c; });

    // Apply and OK are both pressed with the bad value. Each must raise one warning, emit nothing
    // and leave the dialog open.
    QTest::mouseClick(named<QPushButton>(&dialog, "btnApply"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QVERIFY(applied.isEmpty());
    QCOMPARE(warnings(boxes, &dialog), (QStringList{QStringLiteral("Invalid value"), QStringLiteral("Invalid value")}));

    // A date typed without leading zeros is still accepted.
    typeInto(named<QLineEdit>(conditionLines(tree).front(), "edValue"), QStringLiteral("1990/1/1"));
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Greater than the start of 1990 selects rows 2 and 3. Row 1's NULL birthday does not match.
    QCOMPARE(selected(dialog.result(), *contacts_), (QList<int>{2, 3}));
}

void TestFilterDialogs::builderOpenRefusesNonFilter_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    // A filter saved for a grid whose only field is not among the contact fields, so the builder
    // cannot map its column.
    const FilterCriteria other = dropDownChoice(0, FilterNode::condition(0, FilterOp::Blank));
    QTest::newRow("text file") << QByteArray("姓名 = 张三\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("another grid's filter") << other.save({QStringLiteral("NTE_TITLE")}) << true;
    // Nothing is written for this case, so the chosen path names a file that does not exist.
    QTest::newRow("missing file") << QByteArray() << false;
}

void TestFilterDialogs::builderOpenRefusesNonFilter()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.flt"));
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const FilterCriteria current = dropDownChoice(Sex, FilterNode::condition(Sex, FilterOp::Equal, QStringLiteral("女")));
    FilterBuilderDialog dialog(kContactCaptions, kContactFields, current);
    platform::ScriptedFileDialog files;
    files.enqueueChoice(path);
    platform::ScriptedMessageBoxes boxes;
    dialog.setPlatform(files, boxes);
    dialog.show();

    // Each case must ask exactly once for an existing filter file, with the caption, description
    // and suffix checked below.
    QTest::mouseClick(named<QPushButton>(&dialog, "btnOpen"), Qt::LeftButton);
    QCOMPARE(files.calls().size(), 1);
    QCOMPARE(files.calls().front().asked, platform::ScriptedFileDialog::Asked::OpenDocument);
    QCOMPARE(files.calls().front().owner, &dialog);
    QCOMPARE(files.calls().front().kind.caption, QStringLiteral("Open an existing filter"));
    QCOMPARE(files.calls().front().kind.description, QStringLiteral("Filter"));
    QCOMPARE(files.calls().front().kind.suffix, QStringLiteral("flt"));
    QCOMPARE(warnings(boxes, &dialog), QStringList{QStringLiteral("Can't build filter from source")});
    // A refused file leaves the current filter exactly as it was.
    QCOMPARE(dialog.result().save(kContactFields), current.save(kContactFields));
}

void TestFilterDialogs::builderSaveAndOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.flt"));
    FilterCriteria saved = dropDownChoice(Name, FilterNode::condition(Name, FilterOp::Like, QStringLiteral("张%")));
    saved = dropDownChoice(Birthday, FilterNode::condition(Birthday, FilterOp::Less, QDate(1990, 1, 1)), saved);

    // The builder starts with the filter it saves. The writer's Save as and the reader's Open
    // below each take the next path queued in files.
    FilterBuilderDialog writer(kContactCaptions, kContactFields, saved);
    platform::ScriptedFileDialog files;
    platform::ScriptedMessageBoxes boxes;
    files.enqueueChoice(path);
    writer.setPlatform(files, boxes);
    writer.show();
    QTest::mouseClick(named<QPushButton>(&writer, "btnSaveAs"), Qt::LeftButton);
    QCOMPARE(files.calls().size(), 1);
    QCOMPARE(files.calls().front().asked, platform::ScriptedFileDialog::Asked::SaveDocument);
    QCOMPARE(files.calls().front().kind.suffix, QStringLiteral("flt"));
    QVERIFY(boxes.calls().isEmpty());
    QVERIFY(QFile::exists(path));

    // Another builder on a grid with the same fields in another order reads it back.
    const std::vector<QString> captions = {QStringLiteral("生日"), QStringLiteral("姓名")};
    const QStringList fields = {QStringLiteral("CUSHF_BIR"), QStringLiteral("CUSHF_NAM")};
    FilterBuilderDialog reader(captions, fields, FilterCriteria());
    files.enqueueChoice(path);
    reader.setPlatform(files, boxes);
    reader.show();
    QTest::mouseClick(named<QPushButton>(&reader, "btnOpen"), Qt::LeftButton);
    QVERIFY(boxes.calls().isEmpty());
    // Printed through the reader's own captions. The condition order matches the order in which
    // the saved filter was built.
    QCOMPARE(reader.result().text([&](int i) { return captions.at(size_t(i)); }),
             QStringLiteral("姓名 like 张% and 生日 is less than 1990/01/01"));

    // Giving up in the file dialog changes nothing.
    files.enqueueCancel();
    QTest::mouseClick(named<QPushButton>(&reader, "btnClearAll"), Qt::LeftButton);
    QTest::mouseClick(named<QPushButton>(&reader, "btnOpen"), Qt::LeftButton);
    // Three file-dialog calls in total: the writer's save, the reader's open and the cancelled
    // open.
    QCOMPARE(files.calls().size(), 3);
    // The filter stays empty after Clear all because the cancelled open loaded nothing.
    QVERIFY(reader.result().isEmpty());
    QVERIFY(boxes.calls().isEmpty());
}

void TestFilterDialogs::builderReportsUnwritableFile()
{
    QTemporaryDir dir;
    FilterBuilderDialog dialog(kContactCaptions, kContactFields,
                               dropDownChoice(Name, FilterNode::condition(Name, FilterOp::Blank)));
    platform::ScriptedFileDialog files;
    platform::ScriptedMessageBoxes boxes;
    dialog.setPlatform(files, boxes);
    // A folder that does not exist cannot take the file.
    files.enqueueChoice(dir.filePath(QStringLiteral("no/such/x.flt")));
    dialog.show();
    QTest::mouseClick(named<QPushButton>(&dialog, "btnSaveAs"), Qt::LeftButton);
    QCOMPARE(warnings(boxes, &dialog), QStringList{QStringLiteral("Can't save the filter to the file")});

    // A column shown without a field cannot be saved either.
    boxes.clearCalls();
    // The field list has two entries and the second is empty. The Sex condition sits on that
    // second column, so it has no field name to save under.
    FilterBuilderDialog noField(kContactCaptions, {QStringLiteral("CUSHF_NAM"), QString()},
                                dropDownChoice(Sex, FilterNode::condition(Sex, FilterOp::Blank)));
    noField.setPlatform(files, boxes);
    files.enqueueChoice(dir.filePath(QStringLiteral("x.flt")));
    noField.show();
    QTest::mouseClick(named<QPushButton>(&noField, "btnSaveAs"), Qt::LeftButton);
    QCOMPARE(warnings(boxes, &noField), QStringList{QStringLiteral("Can't save the filter to the file")});
    // The refused save must not leave a file behind at the chosen path.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.flt"))));
}

QTEST_MAIN(TestFilterDialogs)
#include "tst_filter_dialogs.moc"
