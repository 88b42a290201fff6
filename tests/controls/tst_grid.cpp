// The data grid over a real dataset: the grid's row and the dataset's cursor in step
// (clicks, cursor moves, sorting, filtering), the header's sort cycle, row numbers as
// displayed, the filter drop-down driven as a user does, the filter panel and the two
// filter dialogs, editing in memo, date and check cells, keyboard insert and delete,
// the one refresh after disabled controls, the empty-grid notice in both languages,
// best fit, row dragging and errors that never leave the grid.
#include "../platform/ModalProbe.h"
#include "ColumnTexts.h"
#include "LongText.h"
#include "TestDatabase.h"
#include "common/ChineseTexts.h"
#include "controls/DataGrid.h"
#include "controls/DatasetTableModel.h"
#include "controls/FilterBuilderDialog.h"
#include "controls/GridHeader.h"
#include "controls/GridTableView.h"
#include "controls/ResourceStrings.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DateText.h"
#include "data/DbError.h"
#include "desktop/QtMessageBoxes.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace controls;
using data::Dataset;
using testing_support::TestDatabase;
using testing_support::columnTexts;
using testing_support::longParagraph;

namespace {

// The contact grid's columns, left to right.
enum ContactColumn { NumberColumn, NameColumn, MobileColumn, BirthColumn, MemoColumn };

// Group 1's contacts in the order the database returns them (key order).
struct Contact {
    // Compared with CUSHF_NAM by keyRow and by the expected name lists. The five names differ from
    // one another, so keyRow finds each at a single index.
    QString name;
    // Bob's empty text and alice's null are the two blank forms. The (Blanks) case expects both of
    // them, and the (NonBlanks) case expects neither.
    QVariant mobile; // null for none
    // Inserted as text in year-month-day form. The drop-down case expects these dates listed with
    // slashes, and the birth sort expects them in date order rather than text order.
    QVariant birth;  // stored text, null for none
};

// init inserts group one in this order, and the query returns key order. So a contact's index here
// is also its dataset row, which keyRow and the key-order expectations rely on.
QList<Contact> groupOne()
{
    // Chen and Dan share 139, and Chen and Eve share a birth date, which gives the sorts their
    // equal values. alice's lower-case initial tests that the name sort ignores case: ascending
    // expects alice, Bob, Chen.
    return {
        {QStringLiteral("Chen"), QStringLiteral("139"), QStringLiteral("1980-05-01")},
        {QStringLiteral("alice"), QVariant(), QStringLiteral("1975-01-02")},
        {QStringLiteral("Bob"), QStringLiteral(""), QVariant()},
        {QStringLiteral("Dan"), QStringLiteral("139"), QStringLiteral("1990-12-31")},
        {QStringLiteral("Eve"), QStringLiteral("150"), QStringLiteral("1980-05-01")},
    };
}

// How a test arranges the grid's view before it acts.
struct View {
    // Handed to sortBy as it stands. Together with None, -1 is how the tests ask for no sorted
    // column, as the ink lambda does before each grab.
    int sortColumn = -1;
    SortState sort = SortState::None;
    // Applied only as a Value choice on MobileColumn. "none" matches no contact, so the best-fit
    // case with it shows no row.
    QString mobile; // filter the mobile column to this value; empty: no filter
};

} // namespace

// Registering View and SortState lets them serve as QTest data columns, read back with QFETCH in
// the data-driven tests.
Q_DECLARE_METATYPE(View)
Q_DECLARE_METATYPE(SortState)

class GridTest : public QObject {
    Q_OBJECT

private:
    // The members depend on one another from top to bottom. cleanup resets them bottom-up, so
    // nothing outlives what it points into.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<data::Connection> connection_;
    std::unique_ptr<Dataset> dataset_;
    std::unique_ptr<DataGrid> grid_;
    // Counts the dataset's AfterScroll reactions. openDataset, arrange and several tests set it
    // back to zero, so a check sees only the cursor moves made by the step under test.
    int afterScrolls_ = 0;
    // Filled by the grid's error handler, which showGrid installs, and emptied by init. Tests that
    // expect no failure check that it is still empty.
    QStringList errors_;

    // Runs SQL on the same connection the datasets read through, so rows written here are seen by
    // the next open.
    void execute(const QString &sql, const data::Params &params = {}) { connection_->execute(sql, params); }

    // A dataset on `sql`, batch mode, counting its after-scroll runs and writing after each post.
    void openDataset(const QString &sql)
    {
        // Replaces any earlier dataset. The callers then build a new grid on it with showGrid, so
        // no grid is left holding the old one's address.
        dataset_ = std::make_unique<Dataset>(*connection_, data::WriteMode::Batch, QStringLiteral("Test_Quy"));
        dataset_->addSql(sql);
        dataset_->setReaction(data::Reaction::AfterScroll, [this](Dataset &) { ++afterScrolls_; });
        // Writing the pending rows after each post is what lets stored() see an edit right after a
        // post or a row change. Tests that count posts or refuse writes replace this reaction with
        // their own.
        dataset_->setReaction(data::Reaction::AfterPost, [](Dataset &d) { d.writePendingRows(); });
        dataset_->open();
        // Set back to zero after open, so that any scroll made while opening is not counted as a
        // move under test.
        afterScrolls_ = 0;
    }

    // Builds a new grid, adds the columns before the dataset is attached, and routes every error
    // message into errors_. The fixed size leaves room for all five contact rows, which the click
    // tests aim at by their visual rectangles.
    DataGrid &showGrid(const std::vector<GridColumn> &columns)
    {
        grid_ = std::make_unique<DataGrid>();
        for (const GridColumn &c : columns)
            grid_->addColumn(c);
        grid_->setDataset(dataset_.get());
        grid_->setErrorHandler([this](const QString &message) { errors_ << message; });
        grid_->resize(640, 260);
        grid_->show();
        // Clicks, key presses and grabs need a window that has been exposed. A timeout only warns,
        // and the checks that follow then fail on their own.
        if (!QTest::qWaitForWindowExposed(grid_.get()))
            qWarning("the grid window was not exposed");
        return *grid_;
    }

    // Group one's five contacts, with columns in ContactColumn order. The row-number column has no
    // field, shows rowNumberText and has no filter. The first two columns carry the object names
    // that columnsFoundByName looks up.
    DataGrid &contactGrid()
    {
        openDataset(QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=1"));
        return showGrid({
            {.caption = QStringLiteral("序号"), .width = 40, .filterable = false, .objectName = QStringLiteral("GV_CUSHFColumn1"),
             .displayText = rowNumberText},
            {.caption = QStringLiteral("姓名"), .fieldName = QStringLiteral("CUSHF_NAM"), .objectName = QStringLiteral("GV_CUSHFColumn2")},
            {.caption = QStringLiteral("手机号码"), .fieldName = QStringLiteral("CUSHF_MOB")},
            {.caption = QStringLiteral("出生日期"), .fieldName = QStringLiteral("CUSHF_BIR"), .kind = ColumnKind::Date},
            {.caption = QStringLiteral("备注"), .fieldName = QStringLiteral("CUSHF_MEMO"), .kind = ColumnKind::Memo},
        });
    }

    // The call log grid, editing in its cells as the call tab's does.
    DataGrid &callGrid()
    {
        // init gives this query three calls. The second has a type but no date and no note, which
        // the editor tests use as their empty cells.
        openDataset(QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_CDE=1"));
        // A new row gets CUSCAL_CDE 1 so that it matches the query that loaded it. keyboardInsert
        // checks that value in the stored row.
        dataset_->setReaction(data::Reaction::NewRecord, [](Dataset &d) { d.setValue(QStringLiteral("CUSCAL_CDE"), 1); });
        DataGrid &grid = showGrid({
            {.caption = QStringLiteral("通话日期"), .fieldName = QStringLiteral("CUSCAL_DTE"), .width = 90, .kind = ColumnKind::Date},
            {.caption = QStringLiteral("通话类型"), .fieldName = QStringLiteral("CUSCAL_TYP"), .width = 70},
            {.caption = QStringLiteral("通话摘要"), .fieldName = QStringLiteral("CUSCAL_NOTE"), .width = 300, .kind = ColumnKind::Memo},
        });
        // Editable by default. homeAndEndGoToFirstAndLastRow and gridShowsTheFocusedCell set it
        // again from their own data.
        grid.setEditable(true);
        return grid;
    }

    // Where a contact of group one is among the dataset's rows.
    static int keyRow(const QString &name)
    {
        // For example, "Dan" gives 3, since groupOne lists Chen, alice, Bob, Dan. A name not in
        // the group gives -1.
        const QList<Contact> contacts = groupOne();
        for (int r = 0; r < contacts.size(); ++r)
            if (contacts[r].name == name)
                return r;
        return -1;
    }

    void arrange(DataGrid &grid, const View &view)
    {
        // The sort is set before the filter, as a user would click them. The filter is only a
        // Value choice on the mobile column.
        grid.sortBy(view.sortColumn, view.sort);
        if (!view.mobile.isEmpty())
            grid.applyFilterChoice(MobileColumn, FilterDropDown::Choice::Value, view.mobile);
        // A filter can move the cursor off a hidden row. Zeroing the count here keeps that move
        // out of the step under test.
        afterScrolls_ = 0;
    }

    static QPoint cellCenter(const DataGrid &grid, int row, int c)
    {
        // The row is a displayed row of the view's model, so after a sort or filter it is not the
        // dataset row. visualRect gives viewport coordinates, which is where clickCell sends the
        // click.
        return grid.view()->visualRect(grid.view()->model()->index(row, c)).center();
    }

    static void clickCell(DataGrid &grid, int row, int c)
    {
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, row, c));
    }

    // Moves to a cell as the arrow keys do (a click on the row already selected would
    // start the view's delayed editing as well).
    static void focusCell(DataGrid &grid, int row, int c)
    {
        // Sets the view's current index directly, with no mouse event, so the delayed edit that a
        // second click on the selected row would start never begins.
        grid.view()->setCurrentIndex(grid.view()->model()->index(row, c));
    }

    // Moves to a cell and opens its editor with F2.
    static QWidget *editCell(DataGrid &grid, int row, int c)
    {
        focusCell(grid, row, c);
        QTest::keyClick(grid.view(), Qt::Key_F2);
        // After F2 the open editor is the index widget of the current cell. Null means no editor
        // opened, for example on a read-only cell, and the callers QVERIFY that.
        return grid.view()->indexWidget(grid.view()->currentIndex());
    }

    // Null if the header is not a GridHeader. The tests rely on contactGrid and the others
    // installing one.
    static GridHeader *header(const DataGrid &grid) { return qobject_cast<GridHeader *>(grid.view()->horizontalHeader()); }

    // Clicks the column's filter button and returns the list that dropped down.
    static QListView *openDropDown(DataGrid &grid, int c)
    {
        GridHeader *h = header(grid);
        const QRect button = h->filterButtonRect(c);
        // An empty button rectangle marks a column offered without a filter, such as the row
        // numbers, so nothing is clicked.
        if (button.isEmpty())
            return nullptr;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, button.center());
        // The drop-down is looked up as the active popup, so the click must have opened it
        // synchronously. A missing or different popup gives null.
        auto *dropDown = qobject_cast<FilterDropDown *>(QApplication::activePopupWidget());
        return dropDown ? dropDown->list() : nullptr;
    }

    // Collects the display text of each row of column 0, in the list's order, which is what the
    // drop-down expectations compare against.
    static QStringList items(const QListView *list)
    {
        QStringList texts;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            texts << list->model()->index(r, 0).data().toString();
        return texts;
    }

    static bool clickItem(QListView *list, const QString &text)
    {
        // Takes the first item with exactly this text. An absent item returns false without
        // clicking, which the tests turn into a failure.
        const int row = int(items(list).indexOf(text));
        if (row < 0)
            return false;
        const QModelIndex index = list->model()->index(row, 0);
        // The list can be longer than its viewport, as with many values. Scrolling first makes the
        // visual rectangle lie inside the viewport for the click.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return true;
    }

    QVariant stored(const QString &sql)
    {
        // A separate dataset on the same connection reads back what has actually been written,
        // independent of the grid's dataset and its pending rows.
        Dataset read(*connection_, data::WriteMode::Batch);
        read.addSql(sql);
        read.open();
        // Returns the first column of the first row. The "<no row>" text keeps a missing row apart
        // from a row whose value is null.
        return read.rowCount() > 0 ? read.value(0) : QVariant(QStringLiteral("<no row>"));
    }

    static void restoreEnglishTexts()
    {
        // Resets every resource id from 0 up to Count to its default, so Chinese texts installed
        // by one test do not reach the next.
        for (int id = 0; id < int(Res::Count); ++id)
            setResourceString(Res(id), defaultResourceString(Res(id)));
    }

private slots:
    void init()
    {
        // init runs before every test function and every data row, so each starts from a new
        // database with the same rows.
        db_ = std::make_unique<TestDatabase>();
        connection_ = std::make_unique<data::Connection>();
        connection_->open(db_->connectionString());
        // Group one, in groupOne's order. Both null and empty mobiles and a null birth date go in
        // as bound parameters.
        for (const Contact &c : groupOne())
            execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM,CUSHF_MOB,CUSHF_BIR) VALUES(1,:N,:M,:B)"),
                    {{QStringLiteral("N"), c.name}, {QStringLiteral("M"), c.mobile}, {QStringLiteral("B"), c.birth}});
        // Group two holds three Chinese names, for the pinyin sort and for the reload under
        // disabled controls.
        for (const QString &name : {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")})
            execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,:N)"), {{QStringLiteral("N"), name}});
        // Group three mixes a leading digit, Latin names of both cases, an apostrophe and Chinese
        // names, for the cross-script sort order.
        for (const QString &name : {QStringLiteral("张三"), QStringLiteral("O'Brien"), QStringLiteral("阿明"), QStringLiteral("bob"),
                                    QStringLiteral("李四"), QStringLiteral("Alice"), QStringLiteral("3M公司"), QStringLiteral("Zoe")})
            execute(QStringLiteral("INSERT INTO CUSHF(CUSHF_GUP_ID,CUSHF_NAM) VALUES(3,:N)"), {{QStringLiteral("N"), name}});
        // The tests read these three calls back as CUSCAL_ID 1 to 3 in insert order. The second
        // call's date and note stay null.
        execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(1,'2024-01-05','呼出','note one')"));
        execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_TYP) VALUES(1,'呼入')"));
        execute(QStringLiteral("INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(1,'2024-03-01','呼出','three')"));
        errors_.clear();
    }

    void cleanup()
    {
        // The grid still refers to the dataset. datasetGoingFirstLeavesGridEmpty tests the
        // opposite order on purpose.
        grid_.reset(); // before its dataset
        dataset_.reset();
        connection_.reset();
        db_.reset();
        // Run last, after the widgets are gone, so the next test starts with the default English
        // texts.
        restoreEnglishTexts();
    }

    // --- the grid's row and the dataset's cursor ---

    void clickMovesCursor_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        // In key order, row 3 is Dan.
        QTest::newRow("database order") << View{} << 3 << QStringLiteral("Dan");
        QTest::newRow("ascending") << View{NameColumn, SortState::Ascending, {}} << 0 << QStringLiteral("alice");
        // Descending gives Eve, Dan, Chen, Bob, alice, so Dan is row 1.
        QTest::newRow("descending") << View{NameColumn, SortState::Descending, {}} << 1 << QStringLiteral("Dan");
        // Only Chen and Dan have 139, so Dan is shown second, at row 1.
        QTest::newRow("filtered") << View{-1, SortState::None, QStringLiteral("139")} << 1 << QStringLiteral("Dan");
        // Filtered to Chen and Dan and sorted descending, Dan comes first.
        QTest::newRow("sorted and filtered") << View{NameColumn, SortState::Descending, QStringLiteral("139")} << 0
                                             << QStringLiteral("Dan");
    }

    void clickMovesCursor()
    {
        QFETCH(View, view);
        QFETCH(int, row);
        QFETCH(QString, name);
        DataGrid &grid = contactGrid();
        arrange(grid, view);

        // A single click on a displayed row has to move the dataset to that record whatever the
        // sort and filter, with exactly one AfterScroll and one selected row.
        clickCell(grid, row, NameColumn);

        QCOMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), name);
        QCOMPARE(grid.currentRow(), row);
        QCOMPARE(grid.view()->currentIndex().row(), row);
        QCOMPARE(grid.view()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(afterScrolls_, 1);
    }

    void cursorMoveSelectsRow_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row"); // -1: filtered out, no row selected
        QTest::newRow("database order") << View{} << QStringLiteral("Eve") << 4;
        QTest::newRow("ascending") << View{NameColumn, SortState::Ascending, {}} << QStringLiteral("Bob") << 1;
        // By birth descending: Dan 1990, Chen and Eve both 1980 in key order, alice 1975, and Bob
        // with no date last, at row 4.
        QTest::newRow("by birth, descending") << View{BirthColumn, SortState::Descending, {}} << QStringLiteral("Bob") << 4;
        QTest::newRow("filtered") << View{-1, SortState::None, QStringLiteral("139")} << QStringLiteral("Dan") << 1;
        // Eve's mobile is 150, so the 139 filter hides her. The grid then has no current row and
        // nothing selected.
        QTest::newRow("filtered out") << View{-1, SortState::None, QStringLiteral("139")} << QStringLiteral("Eve") << -1;
    }

    void cursorMoveSelectsRow()
    {
        QFETCH(View, view);
        QFETCH(QString, name);
        QFETCH(int, row);
        DataGrid &grid = contactGrid();
        arrange(grid, view);

        // The move comes from the dataset side. The grid has to find where that record is
        // displayed under the arranged sort and filter.
        dataset_->moveTo(keyRow(name));

        QCOMPARE(grid.currentRow(), row);
        QCOMPARE(grid.view()->currentIndex().row(), row);
        if (row >= 0)
            QCOMPARE(grid.cellText(grid.view()->currentIndex().row(), NameColumn), name);
        else
            QVERIFY(!grid.view()->selectionModel()->hasSelection());
    }

    // --- sorting ---

    void sortingKeepsRecordCurrent_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<SortState>("sort");
        QTest::addColumn<QStringList>("names");
        // The database's order for group one, expected whenever no sort applies.
        const QStringList keyOrder{"Chen", "alice", "Bob", "Dan", "Eve"};
        QTest::newRow("names ascending, case aside") << 1 << int(NameColumn) << SortState::Ascending
                                                     << QStringList{"alice", "Bob", "Chen", "Dan", "Eve"};
        QTest::newRow("names descending") << 1 << int(NameColumn) << SortState::Descending
                                          << QStringList{"Eve", "Dan", "Chen", "Bob", "alice"};
        // alice's null comes before Bob's empty text here, and after it in the descending case. So
        // the two blanks do not rank equal, while Chen and Dan's shared 139 keeps key order both
        // ways.
        QTest::newRow("blanks first, equal values keep their order")
            << 1 << int(MobileColumn) << SortState::Ascending << QStringList{"alice", "Bob", "Chen", "Dan", "Eve"};
        QTest::newRow("descending, equal values keep their order")
            << 1 << int(MobileColumn) << SortState::Descending << QStringList{"Eve", "Chen", "Dan", "Bob", "alice"};
        // As dates: Bob with none, then 1975, then 1980 twice (Chen before Eve by key), then 1990.
        QTest::newRow("dates as dates") << 1 << int(BirthColumn) << SortState::Ascending
                                        << QStringList{"Bob", "alice", "Chen", "Eve", "Dan"};
        QTest::newRow("off: the database's order") << 1 << int(NameColumn) << SortState::None << keyOrder;
        // Pinyin order: li, wang, zhang.
        QTest::newRow("Chinese names by pinyin") << 2 << int(NameColumn) << SortState::Ascending
                                                 << QStringList{"李四", "王五", "张三"};
        // The digit comes first, then the Latin names without regard to case, then the Chinese
        // names by pinyin (a ming, li, zhang).
        QTest::newRow("digits and Latin before Chinese")
            << 3 << int(NameColumn) << SortState::Ascending
            << QStringList{"3M公司", "Alice", "bob", "O'Brien", "Zoe", "阿明", "李四", "张三"};
        QTest::newRow("Chinese before Latin descending")
            << 3 << int(NameColumn) << SortState::Descending
            << QStringList{"张三", "李四", "阿明", "Zoe", "O'Brien", "bob", "Alice", "3M公司"};
        // sortBy on the row-number column has to leave the key order in place.
        QTest::newRow("the row-number column does not sort") << 1 << int(NumberColumn) << SortState::Ascending << keyOrder;
    }

    void sortingKeepsRecordCurrent()
    {
        QFETCH(int, group);
        QFETCH(int, sortColumn);
        QFETCH(SortState, sort);
        QFETCH(QStringList, names);
        DataGrid &grid = contactGrid();
        // Other groups reopen the same dataset on a new query, so the grid built by contactGrid
        // stays attached.
        if (group != 1) {
            dataset_->close();
            dataset_->setSql({QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=%1").arg(group)});
            dataset_->open();
        }
        // The last record (Eve, 王五 or Zoe) is made current. It lands in a different display row
        // after the sort in most cases.
        dataset_->moveTo(dataset_->rowCount() - 1);
        const QString current = dataset_->asString(QStringLiteral("CUSHF_NAM"));
        afterScrolls_ = 0;

        grid.sortBy(sortColumn, sort);

        QCOMPARE(columnTexts(grid, NameColumn), names);
        QCOMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), current);
        // The record's position in the expected list is where the grid has to show it. For
        // example, Eve ascending is row 4 and descending row 0.
        QCOMPARE(grid.currentRow(), names.indexOf(current));
        QCOMPARE(grid.view()->currentIndex().row(), names.indexOf(current));
        QCOMPARE(afterScrolls_, 0); // the grid's order is its own view: the cursor did not move
        // the dataset's own order stays the database's
        QCOMPARE(dataset_->currentRow(), dataset_->rowCount() - 1);
    }

    void headerClickCyclesSort()
    {
        DataGrid &grid = contactGrid();
        GridHeader *h = header(grid);
        // Eight pixels into the name section at mid-height, which the test treats as the caption
        // rather than the filter button.
        const QPoint caption(h->sectionViewportPosition(NameColumn) + 8, h->height() / 2);
        const QList<QPair<SortState, QStringList>> cycle{
            {SortState::Ascending, {"alice", "Bob", "Chen", "Dan", "Eve"}},
            {SortState::Descending, {"Eve", "Dan", "Chen", "Bob", "alice"}},
            {SortState::None, {"Chen", "alice", "Bob", "Dan", "Eve"}},
        };
        // Three clicks run the cycle and end back at key order. Each step is checked through the
        // state, the names and the header's SortStateRole.
        for (const auto &[state, names] : cycle) {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, caption);
            QCOMPARE(grid.sortState(), state);
            QCOMPARE(columnTexts(grid, NameColumn), names);
            QCOMPARE(SortState(grid.view()->model()->headerData(NameColumn, Qt::Horizontal, SortStateRole).toInt()), state);
        }
    }

    void sortMarkLeavesTheCaptionReadable_data()
    {
        QTest::addColumn<bool>("bestFit");
        QTest::newRow("best fit, then sorted") << true;
        QTest::newRow("a fixed 71-pixel column") << false;
    }

    void sortMarkLeavesTheCaptionReadable()
    {
        QFETCH(bool, bestFit);
        // Either the contact name column after best fit, or the visit grid's first column at its
        // fixed 71 pixels.
        DataGrid &grid = bestFit ? contactGrid() : visitGrid();
        const int c = bestFit ? int(NameColumn) : 0;
        if (bestFit)
            grid.bestFit();
        GridHeader *h = header(grid);
        const QString caption = h->model()->headerData(c, Qt::Horizontal).toString();
        const QRect unsorted = h->captionRect(c);
        QVERIFY(h->sortMarkRect(c).isEmpty());

        grid.sortBy(c, SortState::Ascending);

        const QFontMetrics metrics = h->fontMetrics();
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const QRect captionRect = h->captionRect(c);
        const QRect mark = h->sortMarkRect(c);
        QVERIFY(!mark.isEmpty());
        QVERIFY(!mark.intersects(h->filterButtonRect(c)));
        // The caption keeps the room its text needs, or all it had when it had less.
        QVERIFY(captionRect.width() >= qMin(metrics.horizontalAdvance(caption) + 2 * margin, unsorted.width()));
        // The rectangle where the caption's text is laid out: a margin in from the caption's left
        // edge and vertically centred in the header.
        const QRect text(captionRect.left() + margin, (h->height() - metrics.height()) / 2,
                         metrics.horizontalAdvance(caption), metrics.height());
        QVERIFY(!mark.intersects(text));
    }

    // The sort mark of a column too narrow for it beside the caption is drawn as whole as
    // beside a wide column's caption: which column is sorted shows in either.
    void narrowColumnShowsAWholeSortMark()
    {
        DataGrid &grid = visitGrid();
        GridHeader *h = header(grid);
        const int narrow = 0, wide = 2;
        // The narrow column is only 20 pixels wider than its caption, too little for the mark
        // beside it.
        grid.view()->setColumnWidth(narrow, h->fontMetrics().horizontalAdvance(grid.column(narrow).caption) + 20);
        grid.view()->setColumnWidth(wide, 300);
        // The pixels the mark changes in the column's header, sorted either way.
        const auto ink = [&](int c, SortState state) {
            // Each measurement starts unsorted. The difference between the two grabs is then only
            // what the sort mark draws in that section.
            grid.sortBy(-1, SortState::None);
            const QImage before = h->grab().toImage();
            grid.sortBy(c, state);
            const QImage after = h->grab().toImage();
            const QRect section(h->sectionViewportPosition(c), 0, h->sectionSize(c), h->height());
            int changed = 0;
            for (int y = section.top(); y <= section.bottom(); ++y)
                for (int x = section.left(); x <= section.right(); ++x)
                    changed += before.pixel(x, y) != after.pixel(x, y);
            return changed;
        };
        for (const SortState state : {SortState::Ascending, SortState::Descending}) {
            const int beside = ink(wide, state);
            // More than eight changed pixels shows that the wide column draws a visible mark. The
            // narrow column must change at least as many.
            QVERIFY(beside > 8);
            const int above = ink(narrow, state);
            QVERIFY2(above >= beside, qPrintable(QStringLiteral("%1 of %2 pixels").arg(above).arg(beside)));
        }
    }

    // --- row numbers ---

    void rowNumbersCountDisplayedRows_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("database order") << View{} << QStringList{"Chen", "alice", "Bob", "Dan", "Eve"};
        QTest::newRow("sorted") << View{NameColumn, SortState::Descending, {}} << QStringList{"Eve", "Dan", "Chen", "Bob", "alice"};
        // Numbers count displayed rows, so the two rows left by the filter are 1 and 2, not their
        // dataset rows 1 and 4.
        QTest::newRow("filtered") << View{-1, SortState::None, QStringLiteral("139")} << QStringList{"Chen", "Dan"};
        QTest::newRow("sorted and filtered") << View{NameColumn, SortState::Descending, QStringLiteral("139")}
                                             << QStringList{"Dan", "Chen"};
    }

    void rowNumbersCountDisplayedRows()
    {
        QFETCH(View, view);
        QFETCH(QStringList, names);
        DataGrid &grid = contactGrid();
        arrange(grid, view);

        QCOMPARE(columnTexts(grid, NameColumn), names);
        QStringList expected;
        for (int r = 1; r <= names.size(); ++r)
            expected << QString::number(r);
        QCOMPARE(columnTexts(grid, NumberColumn), expected);
        QAbstractItemModel *model = grid.view()->model();
        // Reads the numbers from the model as well as from columnTexts, so display text and model
        // data agree.
        for (int r = 0; r < names.size(); ++r)
            QCOMPARE(model->index(r, NumberColumn).data().toString(), expected[r]);
    }

    void rowNumbersFollowDeletion()
    {
        DataGrid &grid = contactGrid();
        grid.sortBy(NameColumn, SortState::Ascending);
        // Key row 2 is Bob. Sorted by name he is shown second, after alice.
        dataset_->moveTo(2); // Bob, shown second
        dataset_->deleteRow();
        QCOMPARE(columnTexts(grid, NameColumn), (QStringList{"alice", "Chen", "Dan", "Eve"}));
        // After the deletion the numbers close up to 1–4 rather than skipping Bob's.
        QCOMPARE(columnTexts(grid, NumberColumn), (QStringList{"1", "2", "3", "4"}));
    }

    // --- the filter drop-down ---

    void dropDownLists_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("items");
        // The four fixed items head the list in this order, before any value.
        const QStringList english{"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)"};
        const QStringList chinese{"(所有记录)", "(定制...)", "(空值)", "(非空值)"};
        // 139 is held by two contacts but listed once. The null and the empty mobile do not appear
        // as values.
        QTest::newRow("texts, blanks left out") << false << int(MobileColumn) << english + QStringList{"139", "150"};
        QTest::newRow("dates in order") << false << int(BirthColumn)
                                        << english + QStringList{"1975/01/02", "1980/05/01", "1990/12/31"};
        QTest::newRow("names in order") << false << int(NameColumn)
                                        << english + QStringList{"alice", "Bob", "Chen", "Dan", "Eve"};
        QTest::newRow("Chinese texts") << true << int(MobileColumn) << chinese + QStringList{"139", "150"};
    }

    void dropDownLists()
    {
        QFETCH(bool, chinese);
        QFETCH(int, column);
        QFETCH(QStringList, items);
        if (chinese)
            common::installChineseTexts();
        DataGrid &grid = contactGrid();

        QListView *list = openDropDown(grid, column);
        QVERIFY(list);
        QCOMPARE(this->items(list), items);
        QCOMPARE(list->currentIndex().row(), 0); // no filter yet: "(All)"
        // Closing the popup's window keeps it from staying the active popup for the test's
        // teardown.
        list->window()->close();
    }

    void filterButtonAndSortWhereOffered_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("sorts");
        QTest::newRow("row numbers: neither") << 0 << false << false;
        QTest::newRow("a field: both") << 1 << true << true;
        // The third and fourth columns repeat the name field, so any difference in the header
        // comes only from the filterable and sortable flags.
        QTest::newRow("a field without filter: sorts") << 2 << false << true;
        QTest::newRow("a field that keeps its order: filters") << 3 << true << false;
    }

    void filterButtonAndSortWhereOffered()
    {
        QFETCH(int, column);
        QFETCH(bool, button);
        QFETCH(bool, sorts);
        openDataset(QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=1"));
        DataGrid &grid = showGrid({
            {.caption = QStringLiteral("序号"), .displayText = rowNumberText},
            {.caption = QStringLiteral("姓名"), .fieldName = QStringLiteral("CUSHF_NAM")},
            {.caption = QStringLiteral("姓名"), .fieldName = QStringLiteral("CUSHF_NAM"), .filterable = false},
            {.caption = QStringLiteral("姓名"), .fieldName = QStringLiteral("CUSHF_NAM"), .sortable = false},
        });
        GridHeader *h = header(grid);
        QCOMPARE(!h->filterButtonRect(column).isEmpty(), button);

        // A click into the section's caption. It sorts only where sorting is offered.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 8, h->height() / 2));

        QCOMPARE(grid.sortColumn() == column, sorts);
        // Column 1 shows names in every case: "alice" first if the clicked column sorted, key
        // order's "Chen" otherwise.
        QCOMPARE(grid.cellText(0, 1), sorts ? QStringLiteral("alice") : QStringLiteral("Chen"));
    }

    void dropDownFilters_data()
    {
        QTest::addColumn<QString>("before"); // a mobile value filtered first, or empty
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("panel");
        // Null and empty text both count as blank: alice and Bob.
        QTest::newRow("(Blanks): null and empty") << QString() << int(MobileColumn) << "(Blanks)" << QStringList{"alice", "Bob"} << true;
        QTest::newRow("(NonBlanks)") << QString() << int(MobileColumn) << "(NonBlanks)" << QStringList{"Chen", "Dan", "Eve"} << true;
        QTest::newRow("a value") << QString() << int(MobileColumn) << "139" << QStringList{"Chen", "Dan"} << true;
        QTest::newRow("a date") << QString() << int(BirthColumn) << "1980/05/01" << QStringList{"Chen", "Eve"} << true;
        // Filters on two columns combine: 139 and 1980/05/01 leave only Chen.
        QTest::newRow("a second column narrows") << "139" << int(BirthColumn) << "1980/05/01" << QStringList{"Chen"} << true;
        // A second value on the same column takes the place of the first rather than adding to it:
        // only Eve has 150.
        QTest::newRow("another value replaces") << "139" << int(MobileColumn) << "150" << QStringList{"Eve"} << true;
        QTest::newRow("(All) removes it") << "139" << int(MobileColumn) << "(All)"
                                          << QStringList{"Chen", "alice", "Bob", "Dan", "Eve"} << false;
    }

    void dropDownFilters()
    {
        QFETCH(QString, before);
        QFETCH(int, column);
        QFETCH(QString, item);
        QFETCH(QStringList, names);
        QFETCH(bool, panel);
        DataGrid &grid = contactGrid();
        if (!before.isEmpty())
            arrange(grid, View{-1, SortState::None, before});
        QSignalSpy changed(&grid, &DataGrid::filterChanged);

        QListView *list = openDropDown(grid, column);
        QVERIFY(list);
        QVERIFY(clickItem(list, item));

        // Exactly one filterChanged per choice, with the popup closed by the click.
        QCOMPARE(changed.size(), 1);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(columnTexts(grid, NameColumn), names);
        QCOMPARE(grid.findChild<QWidget *>(QStringLiteral("filterText"))->isVisibleTo(&grid), panel);
        // The panel label and the header's FilteredRole are both on only while a filter stands.
        QCOMPARE(grid.view()->model()->headerData(column, Qt::Horizontal, FilteredRole).toBool(), panel);
    }

    void dropDownMarksColumnFilter()
    {
        DataGrid &grid = contactGrid();
        arrange(grid, View{-1, SortState::None, QStringLiteral("150")});
        QListView *list = openDropDown(grid, MobileColumn);
        QVERIFY(list);
        // Reopened over an active filter, the list's current item is the value filtered on, not
        // "(All)".
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("150"));
        list->window()->close();
    }

    void filterMovesCursorOnlyWhenHidden_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("afterScrolls");
        QTest::newRow("current row stays shown") << "Dan" << "139" << "Dan" << 0;
        QTest::newRow("current row filtered out: first row shown") << "Eve" << "139" << "Chen" << 1;
        // With 999 no row passes, so the cursor has nowhere to go and Eve stays current without a
        // scroll.
        QTest::newRow("nothing matches: the cursor stays") << "Eve" << "999" << "Eve" << 0;
    }

    void filterMovesCursorOnlyWhenHidden()
    {
        QFETCH(QString, current);
        QFETCH(QString, mobile);
        QFETCH(QString, after);
        QFETCH(int, afterScrolls);
        DataGrid &grid = contactGrid();
        dataset_->moveTo(keyRow(current));
        afterScrolls_ = 0;

        // Applied directly rather than through the drop-down, so only the filter's effect on the
        // cursor is tested.
        grid.applyFilterChoice(MobileColumn, FilterDropDown::Choice::Value, mobile);

        QCOMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), after);
        QCOMPARE(afterScrolls_, afterScrolls);
        // With nothing shown there is no current view row to read.
        if (grid.rowCount() > 0)
            QCOMPARE(grid.cellText(grid.view()->currentIndex().row(), NameColumn), after);
    }

    void reloadKeepsViewAndShowsCursor()
    {
        DataGrid &grid = contactGrid();
        arrange(grid, View{NameColumn, SortState::Descending, QStringLiteral("139")});
        dataset_->close();
        // Reopening keeps the grid's sort and filter. The dataset's first row, Chen, is current
        // and shown below Dan.
        dataset_->open(); // the first row (Chen) is current; shown second
        QCOMPARE(columnTexts(grid, NameColumn), (QStringList{"Dan", "Chen"}));
        QCOMPARE(grid.currentRow(), 1);
        QCOMPARE(grid.view()->currentIndex().row(), 1);

        // The edit on the database makes Chen fail the 139 filter, while Chen will still be the
        // dataset's first row after reopening.
        execute(QStringLiteral("UPDATE CUSHF SET CUSHF_MOB='000' WHERE CUSHF_NAM='Chen'"));
        dataset_->close();
        dataset_->open(); // Chen is current but filtered out: once the dataset is done, the grid moves on
        QTRY_COMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("Dan"));
        // Dan is the only row left, shown at row 0.
        QCOMPARE(grid.view()->currentIndex().row(), 0);
    }

    // --- the current row is always a row the grid shows ---

    void deleteLandsOnShownRow_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("after"); // empty: no row shown any more
        // Key order: Chen, alice, Bob, Dan, Eve; 139: Chen and Dan.
        QTest::newRow("next in the dataset hidden: the next shown")
            << View{-1, SortState::None, QStringLiteral("139")} << "Chen" << "Dan";
        QTest::newRow("sorted: the row shown in its place")
            << View{NameColumn, SortState::Descending, QStringLiteral("139")} << "Dan" << "Chen";
        QTest::newRow("the last shown: the new last") << View{-1, SortState::None, QStringLiteral("139")} << "Dan" << "Chen";
        // Eve is the only 150. After she is deleted the grid shows nothing and has no current row.
        QTest::newRow("the only one shown: none") << View{-1, SortState::None, QStringLiteral("150")} << "Eve" << "";
    }

    void deleteLandsOnShownRow()
    {
        QFETCH(View, view);
        QFETCH(QString, deleted);
        QFETCH(QString, after);
        DataGrid &grid = contactGrid();
        arrange(grid, view);
        dataset_->moveTo(keyRow(deleted));

        dataset_->deleteRow();
        // Processes pending events so that any queued grid updates run before the checks.
        QCoreApplication::processEvents();

        // showsCurrentRow has to be false exactly when no shown row is left to land on.
        QCOMPARE(grid.showsCurrentRow(), !after.isEmpty());
        if (after.isEmpty()) {
            QCOMPARE(grid.rowCount(), 0);
            QCOMPARE(grid.currentRow(), -1);
            return;
        }
        QCOMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), after);
        QCOMPARE(grid.cellText(grid.currentRow(), NameColumn), after);
        QCOMPARE(grid.view()->currentIndex().row(), grid.currentRow());
    }

    void postSortsAndFiltersAgain_data()
    {
        QTest::addColumn<View>("view");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("after"); // the current row afterwards
        QTest::newRow("no longer passes: leaves, the next shown is current")
            << View{-1, SortState::None, QStringLiteral("139")} << "Chen" << "CUSHF_MOB" << QVariant(QStringLiteral("150"))
            << QStringList{"Dan"} << "Dan";
        QTest::newRow("a date moved: sorted into its place")
            << View{BirthColumn, SortState::Ascending, {}} << "Dan" << "CUSHF_BIR" << QVariant(QDate(1970, 1, 1))
            << QStringList{"Bob", "Dan", "alice", "Chen", "Eve"} << "Dan";
        QTest::newRow("a name changed: sorted into its place")
            << View{NameColumn, SortState::Ascending, {}} << "alice" << "CUSHF_NAM" << QVariant(QStringLiteral("Zed"))
            << QStringList{"Bob", "Chen", "Dan", "Eve", "Zed"} << "Zed";
        // With the empty View the test itself applies (NonBlanks). Clearing Dan's mobile hides
        // him, and Eve, shown after him, becomes current.
        QTest::newRow("cleared under (NonBlanks): leaves")
            << View{} << "Dan" << "CUSHF_MOB" << QVariant() << QStringList{"Chen", "Eve"} << "Eve";
    }

    void postSortsAndFiltersAgain()
    {
        QFETCH(View, view);
        QFETCH(QString, edited);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QStringList, names);
        QFETCH(QString, after);
        DataGrid &grid = contactGrid();
        arrange(grid, view);
        // Only the cleared-mobile case has no mobile filter and an invalid value, so only it gets
        // (NonBlanks).
        if (view.mobile.isEmpty() && !value.isValid())
            grid.applyFilterChoice(MobileColumn, FilterDropDown::Choice::NonBlanks);
        dataset_->moveTo(keyRow(edited));

        // The change goes through the dataset rather than a cell editor. The post's AfterPost
        // reaction writes it.
        dataset_->setValue(field, value);
        dataset_->post();
        QCoreApplication::processEvents();

        QCOMPARE(columnTexts(grid, NameColumn), names);
        QCOMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), after);
        QCOMPARE(grid.cellText(grid.currentRow(), NameColumn), after);
        // After the row leaves or moves, the number column has one number per shown row.
        QCOMPARE(columnTexts(grid, NumberColumn).size(), names.size());
    }

    // A new row that the filter does not let through stays shown and current until the
    // cursor leaves it, so what is typed goes into it and nowhere else; then it is hidden.
    void newRowStaysShownUntilLeft_data()
    {
        QTest::addColumn<QString>("how"); // how the rows are added
        QTest::newRow("appended and written at once, as the panels' 新增") << "append";
        QTest::newRow("Insert in the grid, typed into the cell") << "insert";
    }

    void newRowStaysShownUntilLeft()
    {
        QFETCH(QString, how);
        DataGrid &grid = callGrid();
        grid.setKeyboardInsert(true);
        // Only the second call has the type 呼入, so one row with an empty note is shown at first.
        grid.applyFilterChoice(1, FilterDropDown::Choice::Value, QStringLiteral("呼入"));
        QCOMPARE(columnTexts(grid, 1), QStringList{"呼入"});
        const auto addRow = [&](const QString &note) {
            if (how == QLatin1String("append")) {
                dataset_->append();
                // The appended row is written at once, and the note set after that edits the
                // written row.
                dataset_->writePendingRows();
                dataset_->setValue(QStringLiteral("CUSCAL_NOTE"), note);
            } else {
                // Insert and F2 act on the view's current cell, so focus goes to the note column
                // first.
                focusCell(grid, grid.currentRow(), 2);
                QTest::keyClick(grid.view(), Qt::Key_Insert);
                QTest::keyClick(grid.view(), Qt::Key_F2);
                QWidget *editor = grid.view()->indexWidget(grid.view()->currentIndex());
                QVERIFY(editor);
                QTest::keyClicks(editor, note);
                // Commits the open editor's text into the row the same way a post would, without
                // leaving the cell.
                static_cast<controls::GridTableView *>(grid.view())->commitOpenEditor(); // as a post does
            }
            QCoreApplication::processEvents();
            QVERIFY(grid.showsCurrentRow());
            QCOMPARE(grid.cellText(grid.currentRow(), 2), note);
            QCOMPARE(grid.view()->currentIndex().row(), grid.currentRow());
        };

        addRow(QStringLiteral("first"));
        dataset_->post();
        QCoreApplication::processEvents();
        // The posted row fails the filter but is still the current one, so it stays shown below
        // the original row.
        QCOMPARE(columnTexts(grid, 2), (QStringList{"", "first"})); // posted, still the row the user is on
        QVERIFY(grid.showsCurrentRow());

        addRow(QStringLiteral("second")); // leaves the first one, which the filter now hides
        // Adding the second row leaves the first, which the filter now hides. QTRY_COMPARE waits
        // for the grid to drop it.
        QTRY_COMPARE(columnTexts(grid, 2), (QStringList{"", "second"}));
        QCOMPARE(dataset_->asString(QStringLiteral("CUSCAL_NOTE")), QStringLiteral("second"));

        // Moving to the original row leaves the second new row, which is hidden in turn.
        grid.setCurrentRow(0);
        QTRY_COMPARE(columnTexts(grid, 2), QStringList{""});
        // All five calls are stored. "-" stands for the second call's null note.
        QCOMPARE(stored(QStringLiteral("SELECT group_concat(COALESCE(CUSCAL_NOTE,'-'),'|') FROM CUSCAL")).toString(),
                 QStringLiteral("note one|-|three|first|second"));
        QVERIFY(errors_.isEmpty());
    }

    void homeAndEndGoToFirstAndLastRow_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("home"); // the rows Home and End go to
        QTest::addColumn<int>("end");
        QTest::newRow("a list: the rows") << false << 0 << 2;
        // While cells are edited, Home and End stay within the row, so the row stays 1.
        QTest::newRow("cells edited: the row stays") << true << 1 << 1;
    }

    void homeAndEndGoToFirstAndLastRow()
    {
        QFETCH(bool, editable);
        QFETCH(int, home);
        QFETCH(int, end);
        DataGrid &grid = callGrid();
        // Overrides the editable state that callGrid set.
        grid.setEditable(editable);
        focusCell(grid, 1, 1);

        // End and Home go to the keyboard's view. The dataset's cursor has to follow both moves.
        QTest::keyClick(grid.view(), Qt::Key_End);
        QCOMPARE(grid.currentRow(), end);
        QCOMPARE(dataset_->currentRow(), end);
        QTest::keyClick(grid.view(), Qt::Key_Home);
        QCOMPARE(grid.currentRow(), home);
        QCOMPARE(dataset_->currentRow(), home);
    }

    void gridShowsTheFocusedCell_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("editable") << true;
        QTest::newRow("a list") << false;
    }

    void gridShowsTheFocusedCell()
    {
        QFETCH(bool, editable);
        DataGrid &grid = callGrid();
        grid.setEditable(editable);
        grid.view()->setFocus();
        focusCell(grid, 1, 1);

        // Grabs the painted viewport after the focus move, so the comparison is between colours
        // actually drawn.
        const QImage image = grid.view()->viewport()->grab().toImage();
        // The same spot of two cells of the selected row: the focused one and its neighbour.
        const auto spot = [&](int c) {
            const QRect cell = grid.view()->visualRect(grid.view()->model()->index(1, c));
            // One pixel inside the cell's left edge at mid-height, clear of any text the cell
            // shows.
            return image.pixel(cell.left() + 1, cell.center().y());
        };
        // Visibly different, not just a shade the style gives the current cell.
        const QRgb a = spot(1), b = spot(2);
        // The largest single channel difference. 48 is the least the test accepts as a visible
        // difference.
        const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b))});
        QVERIFY2(difference > 48, editable ? "editable" : "a list");
    }

    // --- the filter panel and the dialogs ---

    void filterPanelSwitchesAndClears()
    {
        DataGrid &grid = contactGrid();
        // The panel's widgets are found by object name, and every one of them has to exist.
        auto *text = grid.findChild<QLabel *>(QStringLiteral("filterText"));
        auto *active = grid.findChild<QCheckBox *>(QStringLiteral("filterActive"));
        auto *clear = grid.findChild<QToolButton *>(QStringLiteral("filterClear"));
        QVERIFY(text && active && clear);
        QVERIFY(!text->isVisibleTo(&grid));

        arrange(grid, View{-1, SortState::None, QStringLiteral("139")});
        QVERIFY(text->isVisibleTo(&grid));
        QVERIFY(text->text().contains(QStringLiteral("手机号码")));
        QVERIFY(text->text().contains(QStringLiteral("139")));
        QVERIFY(active->isChecked());
        // The tool tip is the default English resource text, since no Chinese texts were
        // installed.
        QCOMPARE(clear->toolTip(), QStringLiteral("Clear filter"));

        // Unchecking shows all five rows but keeps the criteria. Checking again brings back the
        // filter without choosing it anew.
        active->click(); // off: every row, the filter kept
        QCOMPARE(grid.rowCount(), 5);
        QVERIFY(!grid.filter().isEmpty());
        QVERIFY(text->isVisibleTo(&grid));
        active->click(); // on again
        QCOMPARE(columnTexts(grid, NameColumn), (QStringList{"Chen", "Dan"}));

        // Clear empties the criteria, shows every row and hides the panel.
        clear->click();
        QCOMPARE(grid.rowCount(), 5);
        QVERIFY(grid.filter().isEmpty());
        QVERIFY(!text->isVisibleTo(&grid));
    }

    void customDialogOpensForColumn()
    {
        DataGrid &grid = contactGrid();
        arrange(grid, View{-1, SortState::None, QStringLiteral("139")});
        const FilterCriteria before = grid.filter();
        QString seenClass;
        // The callback records the class of the dialog that opens and rejects it, so the test goes
        // on as after Cancel.
        ModalProbe<QDialog> probe([&](QDialog *dialog) {
            seenClass = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        });
        QListView *list = openDropDown(grid, MobileColumn);
        QVERIFY(list);
        QVERIFY(clickItem(list, QStringLiteral("(Custom...)")));
        QVERIFY(probe.fired());
        QCOMPARE(seenClass, QStringLiteral("controls::CustomFilterDialog"));
        // Filter text is compared with column captions, so the criteria must still name the 139
        // condition on 手机号码.
        const auto caption = [&](int c) { return grid.column(c).caption; };
        QCOMPARE(grid.filter().text(caption), before.text(caption)); // cancelled: the filter is as it was
        QCOMPARE(grid.rowCount(), 2);
    }

    void customizeOpensBuilder_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("cancelled") << false << QStringList{"Chen", "Dan"};
        QTest::newRow("accepted") << true << QStringList{"alice", "Bob"};
    }

    void customizeOpensBuilder()
    {
        QFETCH(bool, accept);
        QFETCH(QStringList, names);
        DataGrid &grid = contactGrid();
        arrange(grid, View{-1, SortState::None, QStringLiteral("139")});
        ModalProbe<FilterBuilderDialog> probe([&](FilterBuilderDialog *builder) {
            FilterCriteria blanks;
            // One Blank condition on the mobile column replaces the 139 filter when accepted,
            // giving alice and Bob.
            blanks.root.children.push_back(FilterNode::condition(MobileColumn, FilterOp::Blank));
            builder->setCriteria(blanks);
            if (accept)
                builder->accept();
            else
                builder->reject();
        });
        // The customize button is found by object name and clicked. The builder then opens
        // modally.
        auto *customize = grid.findChild<QWidget *>(QStringLiteral("filterCustomize"));
        QVERIFY(customize);
        QTest::mouseClick(customize, Qt::LeftButton);
        QVERIFY(probe.fired());
        QCOMPARE(columnTexts(grid, NameColumn), names);
    }

    void builderOffersFieldColumnsOnly()
    {
        DataGrid &grid = contactGrid();
        QStringList offered;
        ModalProbe<FilterBuilderDialog> probe([&](FilterBuilderDialog *builder) {
            auto *add = builder->findChild<QAbstractButton *>(QStringLiteral("btnAddCondition"));
            QVERIFY(add);
            add->click();
            // Finds the column chooser by its 姓名 item.
            for (QComboBox *box : builder->findChildren<QComboBox *>()) {
                QStringList texts;
                for (int i = 0; i < box->count(); ++i)
                    texts << box->itemText(i);
                if (texts.contains(QStringLiteral("姓名")))
                    offered = texts.mid(box->currentIndex()) + QStringList{QStringLiteral("|")} + texts.mid(0, box->currentIndex());
            }
            builder->reject();
        });
        // Opens the builder directly rather than through the panel button.
        grid.customizeFilter();
        QVERIFY(probe.fired());
        // The first offered column is where a new condition starts; the row numbers are no field.
        QCOMPARE(offered, (QStringList{"姓名", "手机号码", "出生日期", "备注", "|"}));
    }

    // --- editing in the cells ---

    void memoEditReachesField_data()
    {
        QTest::addColumn<bool>("leaveRow"); // else the window posts while the editor is open
        QTest::newRow("leaving the row") << true;
        QTest::newRow("a post while the editor is open") << false;
    }

    void memoEditReachesField()
    {
        QFETCH(bool, leaveRow);
        DataGrid &grid = callGrid();
        // Row 0 is the first call, whose note is "note one".
        auto *editor = qobject_cast<QPlainTextEdit *>(editCell(grid, 0, 2));
        QVERIFY(editor);
        // The editor's accessible name is the column caption.
        QCOMPARE(editor->accessibleName(), QStringLiteral("通话摘要"));
        QCOMPARE(editor->toPlainText(), QStringLiteral("note one"));
        // Selecting all before typing replaces the note rather than appending to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("first"));
        QTest::keyClick(editor, Qt::Key_Return); // a new line, not the end of the edit
        QTest::keyClicks(editor, QStringLiteral("second"));
        QCOMPARE(dataset_->state(), data::DatasetState::Editing); // typing put the row into editing
        // The row header shows the editing state through RowStateRole on the vertical header.
        QCOMPARE(RowState(grid.view()->model()->headerData(0, Qt::Vertical, RowStateRole).toInt()), RowState::Editing);

        // Either path has to carry the open editor's text into the field and from there, through
        // AfterPost, into the database.
        if (leaveRow)
            clickCell(grid, 2, 2);
        else
            dataset_->post();

        QCOMPARE(stored(QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL WHERE CUSCAL_ID=1")).toString(),
                 QStringLiteral("first\nsecond"));
        QVERIFY(errors_.isEmpty());
    }

    // A memo cell written elsewhere with CR LF line breaks keeps them: opening its editor
    // changes nothing, and what is typed changes only itself.
    void memoCellKeepsTheStoredLineBreaks_data()
    {
        QTest::addColumn<QString>("typed"); // at the end
        QTest::addColumn<QString>("expected");
        QTest::newRow("opened only") << QString() << QStringLiteral("一\r\n二");
        QTest::newRow("a character typed") << QStringLiteral("三") << QStringLiteral("一\r\n二三");
    }

    void memoCellKeepsTheStoredLineBreaks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_NOTE=:note WHERE CUSCAL_ID=1"),
                {{QStringLiteral("note"), QStringLiteral("一\r\n二")}});
        DataGrid &grid = callGrid();
        auto *editor = qobject_cast<QPlainTextEdit *>(editCell(grid, 0, 2));
        QVERIFY(editor);
        // Ctrl+End puts the cursor after the last character.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        if (!typed.isEmpty())
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, typed, Qt::NoModifier);
        // Opening without typing leaves the dataset browsing, so nothing is posted.
        QCOMPARE(dataset_->state(), typed.isEmpty() ? data::DatasetState::Browsing : data::DatasetState::Editing);
        // Leaving the row writes any change. The stored note keeps its CR LF either way.
        clickCell(grid, 2, 2);
        QCOMPARE(stored(QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL WHERE CUSCAL_ID=1")).toString(), expected);
        QVERIFY(errors_.isEmpty());
    }

    void hugeMemoCellEditsQuickly()
    {
        // Five million characters in the first call's note.
        const QString huge = longParagraph(5'000'000);
        execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_NOTE=:N WHERE CUSCAL_ID=1"), {{QStringLiteral("N"), huge}});
        DataGrid &grid = callGrid();
        QElapsedTimer clock;
        clock.start();
        auto *editor = qobject_cast<QPlainTextEdit *>(editCell(grid, 0, 2));
        QVERIFY(editor);
        editor->viewport()->repaint();
        // Opening the editor and painting it have to finish within a second.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        QCOMPARE(dataset_->state(), data::DatasetState::Browsing); // opening it changed nothing

        // The exclamation mark goes after the whole text, so the stored value proves nothing was
        // cut.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral("!"));
        clickCell(grid, 2, 1); // leaving the row writes it

        QCOMPARE(stored(QStringLiteral("SELECT CUSCAL_NOTE FROM CUSCAL WHERE CUSCAL_ID=1")).toString(), huge + u'!');
        QVERIFY(errors_.isEmpty());
    }

    // The visit log grid: a date column as narrow as the visit tab's and a time column.
    DataGrid &visitGrid()
    {
        // Three visits: with date and time, with a date and no time, and with a time and no date.
        execute(QStringLiteral("INSERT INTO CUSVST(CUSVST_CDE,CUSVST_DTE,CUSVST_TME) VALUES(1,'2024-01-05','09:30:00')"));
        execute(QStringLiteral("INSERT INTO CUSVST(CUSVST_CDE,CUSVST_DTE,CUSVST_TME) VALUES(1,'2024-03-01',NULL)"));
        execute(QStringLiteral("INSERT INTO CUSVST(CUSVST_CDE,CUSVST_DTE,CUSVST_TME) VALUES(1,NULL,'18:05:07')"));
        openDataset(QStringLiteral("SELECT * FROM CUSVST WHERE CUSVST_CDE=1"));
        DataGrid &grid = showGrid({
            {.caption = QStringLiteral("拜访日期"), .fieldName = QStringLiteral("CUSVST_DTE"), .width = 71, .kind = ColumnKind::Date},
            {.caption = QStringLiteral("时间"), .fieldName = QStringLiteral("CUSVST_TME"), .width = 90, .kind = ColumnKind::Time},
            {.caption = QStringLiteral("我方人员"), .fieldName = QStringLiteral("CUSVST_ME"), .width = 90},
        });
        // A fixed today, so the calendar's Today button gives a known date.
        grid.setToday([] { return QDate(2024, 3, 15); });
        grid.setEditable(true);
        return grid;
    }

    // Keys for a cell editor: "\n" Enter, "\x7f" Delete, "^" Up, "v" Down, "\b" Backspace.
    static void typeIntoCell(QWidget *editor, const QString &keys)
    {
        // Any other character is typed as text. Stopping once the editor closes keeps later keys
        // away from the view.
        for (const QChar c : keys) {
            switch (c.unicode()) {
            case u'\n': QTest::keyClick(editor, Qt::Key_Return); break;
            case 0x7f: QTest::keyClick(editor, Qt::Key_Delete); break;
            case u'^': QTest::keyClick(editor, Qt::Key_Up); break;
            case u'v': QTest::keyClick(editor, Qt::Key_Down); break;
            case u'\b': QTest::keyClick(editor, Qt::Key_Backspace); break;
            default: QTest::keyClicks(editor, QString(c)); break;
            }
            if (!editor->isVisible())
                return; // the editor closed: the rest would go nowhere
        }
    }

    void cellDateAndTimeEditors_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("rowAfter");
        const QVariant firstDate(QDate(2024, 1, 5));
        const QVariant firstTime(QTime(9, 30));
        // 2024 is a leap year, so 29 February is a real day.
        QTest::newRow("a date typed") << 0 << 0 << u"2024/2/29\n"_qs << QVariant(QDate(2024, 2, 29)) << false << 0;
        QTest::newRow("an empty date filled") << 2 << 0 << u"2023/12/31\n"_qs << QVariant(QDate(2023, 12, 31)) << false << 2;
        // 30 February does not exist. The date is refused and the stored one, 2024/01/05, stays.
        QTest::newRow("no such day") << 0 << 0 << u"2023/02/30\n"_qs << firstDate << true << 0;
        // Eight digits with no separators are not taken as a date.
        QTest::newRow("digits alone are no date") << 0 << 0 << u"20230230\n"_qs << firstDate << true << 0;
        QTest::newRow("Delete clears a date") << 0 << 0 << u"\x7f\n"_qs << QVariant() << false << 0;
        // Down closes the editor and moves to row 1 without changing the date.
        QTest::newRow("Down moves on, the date unchanged") << 0 << 0 << u"v"_qs << firstDate << false << 1;
        QTest::newRow("Up moves back, the date unchanged") << 1 << 0 << u"^"_qs << QVariant(QDate(2024, 3, 1)) << false << 0;
        // The typed date is kept when the move ends the edit.
        QTest::newRow("a typed date goes with a move") << 0 << 0 << u"2024/3/2v"_qs << QVariant(QDate(2024, 3, 2)) << false << 1;
        QTest::newRow("a time typed") << 0 << 1 << u"14:05\n"_qs << QVariant(QTime(14, 5)) << false << 0;
        // Six digits that cannot form a time are refused, and 09:30 stays.
        QTest::newRow("no such time") << 0 << 1 << u"256199\n"_qs << firstTime << true << 0;
        QTest::newRow("no such minute") << 0 << 1 << u"12:61\n"_qs << firstTime << true << 0;
        QTest::newRow("Delete clears a time") << 0 << 1 << u"\x7f\n"_qs << QVariant() << false << 0;
        QTest::newRow("Down moves on, the time unchanged") << 0 << 1 << u"v"_qs << firstTime << false << 1;
    }

    void cellDateAndTimeEditors()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QVariant, expected);
        QFETCH(bool, refused);
        QFETCH(int, rowAfter);
        DataGrid &grid = visitGrid();
        const QString field = column == 0 ? QStringLiteral("CUSVST_DTE") : QStringLiteral("CUSVST_TME");
        QWidget *editor = editCell(grid, row, column);
        QVERIFY(editor);
        QCOMPARE(editor->accessibleName(), column == 0 ? QStringLiteral("拜访日期") : QStringLiteral("时间"));
        typeIntoCell(editor, keys);
        // A cell still in editing is posted here, so its value reaches the database through
        // AfterPost.
        if (dataset_->isEditing())
            dataset_->post();
        QCoreApplication::processEvents(); // a refusal is told once the editor is closed

        QCOMPARE(grid.view()->currentIndex().row(), rowAfter);
        // CUSVST_ID is row + 1, following the insert order in visitGrid.
        QCOMPARE(stored(QStringLiteral("SELECT %1 FROM CUSVST WHERE CUSVST_ID=%2").arg(field).arg(row + 1)), expected);
        // A time is refused as a time, not as a date.
        const Res refusal = column == 0 ? Res::DateInvalid : Res::TimeInvalid;
        // A refused value yields exactly one message, taken from the resource matching the
        // column's kind.
        QCOMPARE(errors_, refused ? QStringList{resourceString(refusal)} : QStringList());
    }

    void cellCalendarOffersTodayAndClear_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("today") << u"todayButton"_qs << QVariant(QDate(2024, 3, 15));
        QTest::newRow("clear") << u"clearButton"_qs << QVariant();
    }

    void cellCalendarOffersTodayAndClear()
    {
        QFETCH(QString, button);
        QFETCH(QVariant, expected);
        // Installed so the buttons' Chinese captions can be checked.
        common::installChineseTexts();
        DataGrid &grid = visitGrid();
        QWidget *editor = editCell(grid, 0, 0);
        QVERIFY(editor);
        // Alt+Down opens the editor's calendar popup without moving the row.
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        auto *popup = editor->findChild<QFrame *>(QStringLiteral("datePopup"));
        QVERIFY(popup && popup->isVisible());
        QCOMPARE(grid.view()->currentIndex().row(), 0);
        QCOMPARE(popup->findChild<QPushButton *>(u"todayButton"_qs)->text(), u"今天"_qs);
        QCOMPARE(popup->findChild<QPushButton *>(u"clearButton"_qs)->text(), u"清除"_qs);
        // Today fills in the fixed 2024-03-15, and Clear leaves the date null. Either click closes
        // the popup.
        QTest::mouseClick(popup->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!popup->isVisible());
        clickCell(grid, 2, 2); // leaving the row writes it
        QCOMPARE(stored(QStringLiteral("SELECT CUSVST_DTE FROM CUSVST WHERE CUSVST_ID=1")), expected);
        QVERIFY(errors_.isEmpty());
    }

    void cellEditorsShowTheWholeValue_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a date") << 0 << "2024/01/05";
        QTest::newRow("a time") << 1 << "09:30:00";
    }

    void cellEditorsShowTheWholeValue()
    {
        QFETCH(int, column);
        QFETCH(QString, shown);
        DataGrid &grid = visitGrid();
        // A column just as wide as the value's text (as the call log's 71 pixels are for its font).
        grid.view()->setColumnWidth(column, grid.view()->fontMetrics().horizontalAdvance(shown));
        auto *editor = qobject_cast<QLineEdit *>(editCell(grid, 0, column));
        QVERIFY(editor);
        // The editor shows the full value: a date with slashes, a time with seconds.
        QCOMPARE(editor->text(), shown);

        // Over its cell, as high as the row, and wide enough for the value.
        const QRect cell = grid.view()->visualRect(grid.view()->currentIndex());
        QCOMPARE(editor->geometry().topLeft(), cell.topLeft());
        QCOMPARE(editor->height(), cell.height());
        // The editor may be wider than its cell but never narrower.
        QVERIFY(editor->width() >= cell.width());
        // The cursor at the end has not scrolled the start away: the whole value is in view.
        // (The line scrolls as it paints.)
        editor->home(false);
        editor->repaint();
        const int start = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        editor->end(false);
        editor->repaint();
        const int end = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // With no scrolling, the distance between the cursor at home and at end equals the text's
        // width, within one pixel.
        QVERIFY2(qAbs(end - start - editor->fontMetrics().horizontalAdvance(shown)) <= 1,
                 qPrintable(QStringLiteral("%1 of %2 px").arg(end - start).arg(editor->fontMetrics().horizontalAdvance(shown))));
        // Escape closes the editor without changing the field.
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    void textEditReachesField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("a text") << "CUSCAL_TYP" << "out" << QVariant(QStringLiteral("out"));
        // Typed as text into the integer field, it is stored as the number 7.
        QTest::newRow("a number, typed as text") << "CUSCAL_CDE" << "7" << QVariant(qlonglong(7));
    }

    void textEditReachesField()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        openDataset(QStringLiteral("SELECT * FROM CUSCAL"));
        // A one-column grid on every call, showing the field under test.
        DataGrid &grid = showGrid({{.caption = field, .fieldName = field}});
        grid.setEditable(true);
        auto *editor = qobject_cast<QLineEdit *>(editCell(grid, 0, 0));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        // Clicking row 1 leaves row 0, so the edit is posted and written.
        clickCell(grid, 1, 0);

        QCOMPARE(this->stored(QStringLiteral("SELECT %1 FROM CUSCAL WHERE CUSCAL_ID=1").arg(field)), stored);
        QVERIFY(errors_.isEmpty());
    }

    void openingEditorWritesNothing_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("an empty date") << 1 << 0;
        QTest::newRow("a date") << 0 << 0;
        QTest::newRow("an empty memo") << 1 << 2;
        QTest::newRow("a text") << 0 << 1;
    }

    void openingEditorWritesNothing()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        DataGrid &grid = callGrid();
        int posts = 0;
        // Replaces the writing reaction with a counter, so a post would show as a count.
        dataset_->setReaction(data::Reaction::AfterPost, [&](Dataset &) { ++posts; });
        QVERIFY(editCell(grid, row, column));
        // Leaving the row after only opening an editor must not post or leave pending rows.
        clickCell(grid, 2, column);

        QCOMPARE(posts, 0);
        QVERIFY(!dataset_->hasPendingRows());
        // The second call still has a null date and a null note, as init stored it.
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM CUSCAL WHERE CUSCAL_ID=2 AND CUSCAL_DTE IS NULL AND CUSCAL_NOTE IS NULL")),
                 QVariant(qlonglong(1)));
    }

    void longTextCellsKeepTheirValue_data()
    {
        QTest::addColumn<int>("length");
        // For the five-million-character case, the cell's editor is read-only and shows the text's
        // start.
        QTest::addColumn<bool>("editable"); // else shown as its start, read-only
        QTest::newRow("longer than a plain line takes") << 40'000 << true;
        QTest::newRow("five million characters") << 5'000'000 << false;
    }

    void longTextCellsKeepTheirValue()
    {
        QFETCH(int, length);
        QFETCH(bool, editable);
        const QString value = longParagraph(length);
        execute(QStringLiteral("UPDATE CUSCAL SET CUSCAL_TYP=:T WHERE CUSCAL_ID=1"), {{QStringLiteral("T"), value}});
        DataGrid &grid = callGrid();
        int posts = 0;
        // Counts posts and still writes them, so the typed change is stored.
        dataset_->setReaction(data::Reaction::AfterPost, [&](Dataset &d) {
            ++posts;
            d.writePendingRows();
        });
        const QString stored = QStringLiteral("SELECT CUSCAL_TYP FROM CUSCAL WHERE CUSCAL_ID=1");

        // Opened and left: nothing is written.
        QElapsedTimer clock;
        clock.start();
        auto *editor = qobject_cast<QLineEdit *>(editCell(grid, 0, 1));
        QVERIFY(editor);
        editor->repaint();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        // The 40,000-character text stays editable. The five-million-character one does not.
        QCOMPARE(editor->isReadOnly(), !editable);
        clickCell(grid, 2, 1);
        // Opening and leaving posts nothing, and the stored text is unchanged.
        QCOMPARE(posts, 0);
        QCOMPARE(this->stored(stored).toString(), value);

        // Typed at its end: the whole text and the typing, or nothing at all.
        editor = qobject_cast<QLineEdit *>(editCell(grid, 0, 1));
        QVERIFY(editor);
        editor->end(false);
        QTest::keyClicks(editor, QStringLiteral("!"));
        clickCell(grid, 2, 1);
        // Editable: the whole text plus "!". Read-only: the text unchanged.
        QCOMPARE(this->stored(stored).toString(), editable ? value + u'!' : value);
        QVERIFY(errors_.isEmpty());
    }

    void escapeDropsTypedRow()
    {
        DataGrid &grid = callGrid();
        QWidget *editor = editCell(grid, 0, 1);
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("x"));
        // The first Escape only closes the editor. The row stays in editing until the second one.
        QTest::keyClick(editor, Qt::Key_Escape);    // closes the editor
        QTest::keyClick(grid.view(), Qt::Key_Escape); // cancels the row
        QCOMPARE(dataset_->state(), data::DatasetState::Browsing);
        // The row's type is back to 呼出, as stored.
        QCOMPARE(grid.cellText(0, 1), QStringLiteral("呼出"));
    }

    void checkCellToggles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("after");
        // Row 0's null has to show unchecked and check on a click.
        QTest::newRow("null shows unchecked and checks") << 0 << true << true;
        QTest::newRow("unchecked checks") << 1 << true << true;
        QTest::newRow("checked unchecks") << 2 << true << false;
        // Clicking a read-only grid still moves the cursor but leaves the value checked.
        QTest::newRow("a read-only grid keeps it") << 2 << false << true;
    }

    void checkCellToggles()
    {
        QFETCH(int, row);
        QFETCH(bool, editable);
        QFETCH(bool, after);
        execute(QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP) VALUES('a',NULL)"));
        execute(QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP) VALUES('b',0)"));
        execute(QStringLiteral("INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP) VALUES('c',1)"));
        openDataset(QStringLiteral("SELECT * FROM WRKHF"));
        DataGrid &grid = showGrid({
            {.caption = QStringLiteral("完成"), .fieldName = QStringLiteral("WRKHF_CMP"), .width = 40, .kind = ColumnKind::Check,
             .filterable = false},
            {.caption = QStringLiteral("主题"), .fieldName = QStringLiteral("WRKHF_ITEM")},
        });
        grid.setEditable(editable);
        // A null flag is shown as unchecked.
        QCOMPARE(grid.view()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        // One click both makes the row current and toggles its flag when the grid is editable.
        clickCell(grid, row, 0);

        QCOMPARE(dataset_->currentRow(), row);
        QCOMPARE(dataset_->value(QStringLiteral("WRKHF_CMP")).toBool(), after);
        QCOMPARE(grid.view()->model()->index(row, 0).data(Qt::CheckStateRole).toInt(), int(after ? Qt::Checked : Qt::Unchecked));
    }

    // --- keyboard insert and delete ---

    void keyboardInsert_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off by default") << false;
    }

    void keyboardInsert()
    {
        QFETCH(bool, on);
        DataGrid &grid = callGrid();
        grid.setKeyboardInsert(on);
        focusCell(grid, 0, 1);

        // With keyboard insert off, Insert leaves three rows in browsing.
        QTest::keyClick(grid.view(), Qt::Key_Insert);

        if (!on) {
            QCOMPARE(grid.rowCount(), 3);
            QCOMPARE(dataset_->state(), data::DatasetState::Browsing);
            return;
        }
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(dataset_->state(), data::DatasetState::Inserting);
        // The new row is added after the three calls, at row 3.
        QCOMPARE(grid.currentRow(), 3);
        QCOMPARE(grid.view()->currentIndex().row(), 3);
        QCOMPARE(RowState(grid.view()->model()->headerData(3, Qt::Vertical, RowStateRole).toInt()), RowState::Inserting);
        // typing fills the new row; leaving it posts and (after post) writes it
        QTest::keyClick(grid.view(), 'i'); // the first key opens the cell's editor
        auto *editor = grid.view()->indexWidget(grid.view()->currentIndex());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("n"));
        // Clicking row 0 leaves the new row, which is posted and written as call 4.
        clickCell(grid, 0, 1);
        QCOMPARE(stored(QStringLiteral("SELECT CUSCAL_TYP FROM CUSCAL WHERE CUSCAL_ID=4")).toString(), QStringLiteral("in"));
        QCOMPARE(stored(QStringLiteral("SELECT CUSCAL_CDE FROM CUSCAL WHERE CUSCAL_ID=4")).toLongLong(), 1);
    }

    void keyboardDelete_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("left");
        QTest::newRow("confirmed") << true << true << true << 2;
        QTest::newRow("declined") << true << false << true << 3;
        QTest::newRow("off by default") << false << true << false << 3;
    }

    void keyboardDelete()
    {
        QFETCH(bool, on);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(int, left);
        DataGrid &grid = callGrid();
        // With no AfterPost reaction, only the deletion itself can write to the database.
        dataset_->setReaction(data::Reaction::AfterPost, {}); // as the visit log: a delete is not posted
        QStringList questions;
        // Records each question and answers it with the row's data.
        grid.setConfirmHandler([&](const QString &question) {
            questions << question;
            return answer;
        });
        grid.setKeyboardDelete(on);
        clickCell(grid, 1, 1);

        // Ctrl+Delete is the delete key the grid listens for here.
        QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ControlModifier);

        QCOMPARE(questions.isEmpty(), !asked);
        if (asked)
            QCOMPARE(questions.first(), QStringLiteral("Delete record?"));
        QCOMPARE(grid.rowCount(), left);
        // stored at once: reloading cannot bring a confirmed deletion back
        QCOMPARE(stored(QStringLiteral("SELECT COUNT(*) FROM CUSCAL")).toInt(), left);
        QVERIFY(errors_.isEmpty());
    }

    // --- refresh after disabled controls ---

    void disabledControlsRefreshOnce()
    {
        DataGrid &grid = contactGrid();
        QAbstractItemModel *model = grid.view()->model();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        // Everything done while controls are disabled (reload on another query, move, edit)
        // reaches the grid only as one reset after enableControls.
        dataset_->disableControls();
        dataset_->close();
        dataset_->setSql({QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=2")});
        dataset_->open();
        // Row 2 is 王五, renamed to 赵六 before controls are enabled again.
        dataset_->moveTo(2);
        dataset_->setValue(QStringLiteral("CUSHF_NAM"), QStringLiteral("赵六"));
        QCOMPARE(resets.size(), 0);
        dataset_->enableControls();

        QCOMPARE(resets.size(), 1);
        // No row or data signals alongside the reset.
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(columnTexts(grid, NameColumn), (QStringList{"张三", "李四", "赵六"}));
        // The grid follows the dataset's row 2 after the reset.
        QCOMPARE(grid.view()->currentIndex().row(), 2);
    }

    // --- the empty grid's notice ---

    void emptyGridNotice_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("English default") << false << true;
        QTest::newRow("Chinese texts: nothing") << true << false;
    }

    void emptyGridNotice()
    {
        QFETCH(bool, chinese);
        QFETCH(bool, drawn);
        if (chinese)
            common::installChineseTexts();
        DataGrid &grid = contactGrid();
        dataset_->close();
        // A query with no rows leaves the grid empty.
        dataset_->setSql({QStringLiteral("SELECT * FROM CUSHF WHERE 1=0")});
        dataset_->open();
        QCOMPARE(grid.rowCount(), 0);

        QWidget *viewport = grid.view()->viewport();
        const QImage image = viewport->grab().toImage();
        // The pixel two in from the corner is taken as the background.
        const QRgb background = image.pixel(2, 2);
        int inked = 0;
        // Counts pixels differing from the background in the middle third of the viewport's
        // height, where a notice would be drawn.
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixel(x, y) != background;
        // With the default English texts a notice is drawn. With the Chinese texts installed, no
        // pixel may differ.
        QCOMPARE(inked > 0, drawn);
    }

    // --- best fit ---

    void bestFitFitsCaptionsAndShownTexts_data()
    {
        QTest::addColumn<QString>("mobile"); // filter, or empty
        QTest::newRow("every row") << QString();
        QTest::newRow("only the rows shown") << QStringLiteral("150");
    }

    void bestFitFitsCaptionsAndShownTexts()
    {
        QFETCH(QString, mobile);
        // A long name and a two-line memo make the text columns wider than their captions.
        execute(QStringLiteral("UPDATE CUSHF SET CUSHF_NAM='Christopher Alexander Montgomery-Whitfield' WHERE CUSHF_NAM='Chen'"));
        execute(QStringLiteral("UPDATE CUSHF SET CUSHF_MEMO='短\n很长很长的第二行备注文字' WHERE CUSHF_NAM='Eve'"));
        DataGrid &grid = contactGrid();
        // With a 150 filter only Eve is shown, so the long name no longer counts for the fit.
        arrange(grid, View{-1, SortState::None, mobile});

        grid.bestFit();

        const QFontMetrics metrics(grid.view()->font());
        for (int c = 0; c < grid.columnCount(); ++c) {
            int widest = 0;
            for (int r = 0; r < grid.rowCount(); ++r)
                widest = qMax(widest, metrics.horizontalAdvance(grid.cellText(r, c)));
            const int width = grid.view()->columnWidth(c);
            const int caption = grid.view()->horizontalHeader()->sectionSizeHint(c);
            // Each width exceeds the widest shown text and is at least the caption's size hint.
            QVERIFY2(width > widest && width >= caption, qPrintable(grid.column(c).caption));
            // No more than 24 pixels beyond the text, unless the caption needs more. For example,
            // text 200 pixels and caption 60 allow 201 to 224.
            QVERIFY2(width <= qMax(widest + 24, caption), qPrintable(grid.column(c).caption));
        }
    }

    void bestFitStaysBetweenCaptionAndView_data()
    {
        QTest::addColumn<int>("length"); // of the one name shown; -1: no row shown
        QTest::addColumn<bool>("wholeView"); // wider than the view: fitted to the view
        QTest::addColumn<bool>("hidden");    // fitted before the grid is shown
        QTest::newRow("a 500-character name") << 500 << true << false;
        QTest::newRow("a 100,000-character name") << 100'000 << true << false;
        QTest::newRow("a 5,000,000-character name") << 5'000'000 << true << false;
        QTest::newRow("a short name") << 3 << false << false;
        QTest::newRow("no row shown") << -1 << false << false;
        QTest::newRow("a 500-character name, fitted before the grid is shown") << 500 << true << true;
    }

    void bestFitStaysBetweenCaptionAndView()
    {
        QFETCH(int, length);
        QFETCH(bool, wholeView);
        QFETCH(bool, hidden);
        if (length >= 0)
            execute(QStringLiteral("UPDATE CUSHF SET CUSHF_NAM=:N WHERE CUSHF_NAM='Chen'"), {{QStringLiteral("N"), longParagraph(length)}});
        DataGrid &grid = contactGrid();
        // "none" hides every contact, leaving the no-row case with nothing to fit.
        arrange(grid, View{-1, SortState::None, length >= 0 ? QStringLiteral("139") : QStringLiteral("none")});
        QCOMPARE(grid.rowCount() > 0, length >= 0);
        grid.view()->setColumnWidth(NameColumn, 7); // the fit may not keep an old width
        // Hidden before the fit, so it runs before the grid has a shown size.
        if (hidden)
            grid.hide();

        QElapsedTimer clock;
        clock.start();
        grid.bestFit();
        if (hidden) {
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            // Lets the show and its layout settle before the viewport is measured.
            QCoreApplication::processEvents();
        }
        grid.view()->viewport()->repaint();
        // The fit and a repaint together have to finish within a second, even for five million
        // characters.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

        GridHeader *h = header(grid);
        const int width = grid.view()->columnWidth(NameColumn);
        const int caption = h->sectionSizeHint(NameColumn);
        const int view = grid.view()->viewport()->width();
        QVERIFY(view > caption);
        QVERIFY2(width >= caption && width <= view, qPrintable(QStringLiteral("%1 px").arg(width)));
        // A long name fills the viewport exactly. A short name or no row stays under half of it.
        if (wholeView)
            QCOMPARE(width, view);
        else
            QVERIFY(width < view / 2);
        // The caption shows in full.
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        // The header draws the full caption text plus a margin on each side.
        QVERIFY(h->captionRect(NameColumn).width()
                >= h->fontMetrics().horizontalAdvance(grid.column(NameColumn).caption) + 2 * margin);
    }

    void hugeValuesShowAPrefix_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("field");
        QTest::newRow("text column") << int(NameColumn) << "CUSHF_NAM";
        QTest::newRow("memo column") << int(MemoColumn) << "CUSHF_MEMO";
    }

    void hugeValuesShowAPrefix()
    {
        QFETCH(int, column);
        QFETCH(QString, field);
        const QString huge = longParagraph(5'000'000);
        execute(QStringLiteral("UPDATE CUSHF SET %1=:V WHERE CUSHF_NAM='Eve'").arg(field), {{QStringLiteral("V"), huge}});
        QElapsedTimer clock;
        clock.start();
        DataGrid &grid = contactGrid();
        grid.bestFit();
        grid.view()->viewport()->repaint();
        // No sort or filter, so the last model row is Eve's.
        const int row = grid.view()->model()->rowCount() - 1; // Eve's
        const QModelIndex cell = grid.view()->model()->index(row, column);
        const QString tip = cell.data(Qt::ToolTipRole).toString();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

        // The cell shows the start of the value, marked as cut.
        const QString shown = grid.cellText(row, column);
        QVERIFY(shown.size() < 2000);
        // U+2026 is the horizontal ellipsis that marks a cut value.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The text before the ellipsis is the start of the stored value.
        QVERIFY(huge.startsWith(shown.chopped(1)));
        QCOMPARE(cell.data(Qt::DisplayRole).toString(), shown);
        // A tool tip is optional, but if present it is a short cut prefix too.
        QVERIFY(tip.isEmpty() || (tip.size() < 10'000 && huge.startsWith(tip.chopped(1))));
        // The whole value stays the field's, for the editors and the filter.
        QCOMPARE(cell.data(Qt::EditRole).toString(), huge);

        // The column's filter drop-down lists it the same way, and choosing it filters by the whole value.
        clock.restart();
        QListView *list = openDropDown(grid, column);
        QVERIFY(list);
        list->viewport()->repaint();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        // The item is listed with the same cut text.
        QVERIFY(clickItem(list, shown));
        // The choice filters by the whole value, so exactly Eve's row remains.
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.cellText(0, column), shown);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
    }

    // --- dragging ---

    void pressMakesDraggedRowCurrent()
    {
        DataGrid &grid = contactGrid();
        grid.setRowDragEnabled(true);
        // Sorted descending, Dan is shown at row 1.
        grid.sortBy(NameColumn, SortState::Descending); // Eve, Dan, Chen, Bob, alice
        afterScrolls_ = 0;

        // A press without a release makes Dan current before any drag could start.
        QTest::mousePress(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, NameColumn));

        QCOMPARE(dataset_->asString(QStringLiteral("CUSHF_NAM")), QStringLiteral("Dan")); // before any drag starts
        QCOMPARE(afterScrolls_, 1);
        QAbstractItemModel *model = grid.view()->model();
        std::unique_ptr<QMimeData> mime(model->mimeData(grid.view()->selectionModel()->selectedIndexes()));
        QVERIFY(mime);
        // The payload is 3, Dan's dataset row, not his displayed row 1.
        QCOMPARE(mime->data(QString::fromLatin1(kGridRowMimeType)), QByteArray("3"));
        QCOMPARE(model->supportedDragActions(), Qt::DropActions(Qt::CopyAction)); // the row never leaves the grid
        // Releases the mouse so no press stays down after the test.
        QTest::mouseRelease(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, NameColumn));
    }

    // --- errors and names ---

    void failedMoveIsReportedAndRowStays()
    {
        DataGrid &grid = callGrid();
        // Every post fails in its AfterPost reaction with this message.
        dataset_->setReaction(data::Reaction::AfterPost, [](Dataset &) { throw data::DbError(QStringLiteral("写入失败")); });
        focusCell(grid, 0, 1);
        // The value change puts row 0 in editing, so the move off it has to post.
        dataset_->setValue(QStringLiteral("CUSCAL_TYP"), QStringLiteral("x"));

        clickCell(grid, 2, 1); // the move posts, and the after-post reaction fails

        QCOMPARE(errors_, QStringList{QStringLiteral("写入失败")});
        // The failed post keeps the dataset on row 0.
        QCOMPARE(dataset_->currentRow(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(grid.view()->currentIndex().row(), 0);
        QCOMPARE(grid.view()->selectionModel()->selectedRows().size(), 1);
        // The view's current row and its single selected row are both 0 again after the refused
        // move.
        QCOMPARE(grid.view()->selectionModel()->selectedRows().first().row(), 0);
    }

    // A move the dataset refuses (the row left cannot be written) is told in the real
    // error box, which runs its own event loop while the view is still handling the
    // click or key. While the box stands over the grid and after it, the row the view
    // marks as current, the row it highlights and the dataset's row (the one the
    // editors show) are one and the same: the row the user did not get to leave.
    void refusedMoveShowsTheCursorRow_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("byKey");
        for (const char *refusal : {"conflict", "read-only", "failing post"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, click").arg(QLatin1String(refusal)))) << QString::fromLatin1(refusal) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, Down").arg(QLatin1String(refusal)))) << QString::fromLatin1(refusal) << true;
        }
    }

    void refusedMoveShowsTheCursorRow()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, byKey);
        DataGrid &grid = contactGrid();
        QTableView *view = grid.view();
        // Where the grid stands as seen on the screen: the marked row, the highlighted one
        // (-1 for none or several) and the dataset's.
        const auto rows = [&] {
            // The marked row, the one selected row (-1 for none or several), and the dataset's
            // row.
            const QModelIndexList selected = view->selectionModel()->selectedRows();
            return QList<int>{view->currentIndex().row(), selected.size() == 1 ? selected.first().row() : -1,
                              dataset_->currentRow()};
        };
        QList<int> underTheBox;
        platform::QtMessageBoxes boxes;
        grid.setErrorHandler([&](const QString &message) {
            errors_ << message;
            // While the box is open the probe reads the three rows and accepts it.
            ModalProbe<QMessageBox> probe([&](QMessageBox *box) {
                underTheBox = rows();
                box->accept();
            });
            // Shows the box over the grid's window, which runs its own modal loop during the click
            // or key.
            boxes.showError(grid.window(), message);
        });
        grid.setCurrentRow(0);
        // A second connection, so the conflicting change comes from outside the dataset.
        data::Connection other;
        other.open(db_->connectionString());
        dataset_->edit();
        dataset_->setValue(QStringLiteral("CUSHF_NAM"), QStringLiteral("mine"));
        if (refusal == QLatin1String("conflict"))
            other.execute(QStringLiteral("UPDATE CUSHF SET CUSHF_NAM='theirs' WHERE CUSHF_NAM='Chen'"));
        else if (refusal == QLatin1String("read-only"))
            execute(QStringLiteral("PRAGMA query_only=1"));
        else
            dataset_->setReaction(data::Reaction::AfterPost, [](Dataset &) { throw data::DbError(QStringLiteral("写入失败")); });

        if (byKey)
            QTest::keyClick(view, Qt::Key_Down);
        else
            clickCell(grid, 1, NameColumn);

        QCOMPARE(errors_.size(), 1);
        // All three were already 0 under the box.
        QCOMPARE(underTheBox, (QList<int>{0, 0, 0}));
        QCoreApplication::processEvents();
        // They are still 0 after the queued events have run.
        QCOMPARE(rows(), (QList<int>{0, 0, 0}));
        if (refusal == QLatin1String("read-only"))
            execute(QStringLiteral("PRAGMA query_only=0"));
    }

    void datasetGoingFirstLeavesGridEmpty()
    {
        DataGrid &grid = contactGrid();
        grid.sortBy(NameColumn, SortState::Ascending);
        // The grid survives its dataset, and grid.dataset() has to report null.
        dataset_.reset(); // as when a window's members go before its child widgets
        QVERIFY(!grid.dataset());
        QCOMPARE(grid.rowCount(), 0);
        QCOMPARE(grid.currentRow(), -1);
        // Painting and a key press run on the grid with no dataset.
        grid.view()->viewport()->repaint();
        QTest::keyClick(grid.view(), Qt::Key_Down);
    }

    void columnsFoundByName()
    {
        DataGrid &grid = contactGrid();
        // Lookup goes by each column's object name. Only the first two contact columns have one.
        QCOMPARE(grid.columnByName(QStringLiteral("GV_CUSHFColumn1")), int(NumberColumn));
        QCOMPARE(grid.columnByName(QStringLiteral("GV_CUSHFColumn2")), int(NameColumn));
        QCOMPARE(grid.columnByName(QStringLiteral("none")), -1);
        // An unknown name and an empty name both give -1.
        QCOMPARE(grid.columnByName(QString()), -1);
    }
};

// Creates the application object and runs each test slot, with init and cleanup around it. The moc
// include builds the meta-object code for GridTest, which is declared in this source file.
QTEST_MAIN(GridTest)
#include "tst_grid.moc"
