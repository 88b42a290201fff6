// The unbound grid as the reminder list uses it: rows appended at the end and made
// current one after another, a hidden column that still holds its text, a click that
// makes its row current before it is reported, and no editing or filter drop-down.
#include "controls/GridHeader.h"
#include "controls/UnboundGrid.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using controls::ColumnKind;
using controls::UnboundGrid;

// Each test function gets a new grid from reminderList(). cleanup() destroys it after every test
// function and every data row, so no rows or current row carry over between cases.
class UnboundGridTest : public QObject {
    Q_OBJECT

private:
    // Owned here so the grid outlives the reference that reminderList() returns, and reset in
    // cleanup().
    std::unique_ptr<UnboundGrid> grid_;

    // The reminder list's five columns; the last, the id, hidden.
    UnboundGrid &reminderList()
    {
        // Assigning a new grid destroys any grid made earlier in the same test.
        grid_ = std::make_unique<UnboundGrid>();
        // The widths are the pixel widths the view must keep; hiddenColumnHoldsText checks that
        // column 1 comes out at exactly 352.
        grid_->addColumn({.caption = QStringLiteral("类型"), .width = 59, .objectName = QStringLiteral("gt_NoteColumn1")});
        grid_->addColumn({.caption = QStringLiteral("主题"), .width = 352, .objectName = QStringLiteral("gt_NoteColumn2")});
        grid_->addColumn({.caption = QStringLiteral("提醒日期"), .width = 70, .kind = ColumnKind::Date,
                          .objectName = QStringLiteral("gt_NoteColumn3")});
        grid_->addColumn({.caption = QStringLiteral("提醒时间"), .width = 70, .kind = ColumnKind::Time,
                          .objectName = QStringLiteral("gt_NoteColumn4")});
        // The fifth column has no caption and is hidden, but its objectName lets columnByName find
        // it, and its cells still carry the reminder id.
        grid_->addColumn({.visible = false, .objectName = QStringLiteral("gt_NoteColumn5")});
        // The visible columns take 59+352+70+70 = 551 pixels, so 612 leaves room for all of them.
        // Showing the window is needed so that visualRect and simulated clicks map to real
        // viewport positions.
        grid_->resize(612, 300);
        grid_->show();
        // A failed exposure only warns, so a failure shows up later in the geometry and click
        // checks.
        if (!QTest::qWaitForWindowExposed(grid_.get()))
            qWarning("the grid window was not exposed");
        return *grid_;
    }

    // Builds one row's five cells from an id. Odd ids get the first type text and even ids the
    // second, the subject carries the id, and the date and time are fixed. Id 3, for example,
    // gives the odd type, "主题 3", the date, the time and "3".
    static QStringList reminder(int id)
    {
        return {id % 2 ? QStringLiteral("工作安排") : QStringLiteral("备忘录"), QStringLiteral("主题 %1").arg(id),
                QStringLiteral("2026/12/12"), QStringLiteral("09:30:00"), QString::number(id)};
    }

    // Viewport coordinates of the cell's centre, which is what mouse clicks sent to the viewport
    // expect.
    static QPoint cellCenter(const UnboundGrid &grid, int row, int column)
    {
        return grid.view()->visualRect(grid.view()->model()->index(row, column)).center();
    }

private slots:
    void cleanup() { grid_.reset(); }

    // Forty rows do not fit in the 300-pixel-high view, so that row tests whether making the last
    // row current scrolls to it.
    void appendedRowsBecomeCurrent_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1;
        QTest::newRow("several") << 4;
        QTest::newRow("more than fit") << 40;
    }

    // As the reminder check does it: append a row, make it current, fill the next.
    void appendedRowsBecomeCurrent()
    {
        QFETCH(int, rows);
        UnboundGrid &grid = reminderList();
        // A new grid reports -1 when no row is current.
        QCOMPARE(grid.currentRow(), -1);
        for (int id = 1; id <= rows; ++id) {
            const int row = grid.appendRow(reminder(id));
            // Rows are appended at the end, so each new row's index is the count before it: id 1
            // gives row 0.
            QCOMPARE(row, id - 1);
            grid.setCurrentRow(row);
            QCOMPARE(grid.currentRow(), row);
        }
        QCOMPARE(grid.rowCount(), rows);
        // Every cell is compared, the hidden fifth column included.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < grid.columnCount(); ++c)
                QCOMPARE(grid.cellText(r, c), reminder(r + 1).at(c));
        // Making each row current in turn must leave exactly one row selected, the last one (rows
        // - 1).
        const QModelIndexList selected = grid.view()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), rows - 1);
        // the newest row is scrolled into view
        const QRect last = grid.view()->visualRect(grid.view()->model()->index(rows - 1, 0));
        // With 40 rows, row 39's centre is inside the viewport only if setCurrentRow scrolled to
        // it.
        QVERIFY(grid.view()->viewport()->rect().contains(last.center()));
    }

    void appendingKeepsCurrentRow()
    {
        UnboundGrid &grid = reminderList();
        grid.appendRow(reminder(1));
        grid.appendRow(reminder(2));
        grid.setCurrentRow(0);
        // Appending must not move the current row; only setCurrentRow does.
        grid.appendRow(reminder(3));
        QCOMPARE(grid.currentRow(), 0);
        // An index past the last row is ignored, and the current row is not cleared.
        grid.setCurrentRow(7); // no such row: nothing changes
        QCOMPARE(grid.currentRow(), 0);
    }

    void cellsBeyondColumnsOrMissing()
    {
        UnboundGrid &grid = reminderList();
        // A short row and a six-value row: the short row's missing cells read back as empty, and
        // the extra value is dropped because the model keeps five columns.
        grid.appendRow({QStringLiteral("备忘录"), QStringLiteral("短")});
        grid.appendRow(reminder(9) << QStringLiteral("extra"));
        QCOMPARE(grid.cellText(0, 4), QString());
        QCOMPARE(grid.cellText(1, 4), QStringLiteral("9"));
        QCOMPARE(grid.view()->model()->columnCount(), 5);
    }

    void hugeTitleShowsAPrefix()
    {
        UnboundGrid &grid = reminderList();
        // A 12-character piece repeated 400,000 times gives a title of 4.8 million characters.
        const QString huge = QStringLiteral("很长的主题 title ").repeated(400'000);
        QElapsedTimer clock;
        clock.start();
        grid.setCurrentRow(grid.appendRow({QStringLiteral("工作安排"), huge, QString(), QString(), QStringLiteral("7")}));
        grid.view()->viewport()->repaint();
        // Appending, making the row current and a forced repaint must take under a second
        // together.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));

        // The display role gives a shortened text under 2000 characters. chopped(1) removes its
        // last character, so the check allows one trailing character that is not part of the
        // title.
        const QString shown = grid.view()->model()->index(0, 1).data().toString();
        QVERIFY(shown.size() < 2000);
        QVERIFY(huge.startsWith(shown.chopped(1)));
        // cellText still returns the whole title; only the displayed text is cut.
        QCOMPARE(grid.cellText(0, 1), huge);
    }

    void hiddenColumnHoldsText()
    {
        UnboundGrid &grid = reminderList();
        grid.appendRow(reminder(42));
        QVERIFY(grid.view()->isColumnHidden(grid.columnByName(QStringLiteral("gt_NoteColumn5"))));
        QCOMPARE(grid.cellText(0, grid.columnByName(QStringLiteral("gt_NoteColumn5"))), QStringLiteral("42"));
        QCOMPARE(grid.columnByName(QStringLiteral("gt_NoteColumn1")), 0);
        // An unknown objectName gives -1.
        QCOMPARE(grid.columnByName(QStringLiteral("nothing")), -1);
        QCOMPARE(grid.view()->columnWidth(1), 352);
        QCOMPARE(grid.view()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("提醒日期"));
    }

    void clickMakesRowCurrentThenReports_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("first row, type") << 0 << 0;
        QTest::newRow("last row, time") << 2 << 3;
        QTest::newRow("middle row, subject") << 1 << 1;
    }

    void clickMakesRowCurrentThenReports()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        UnboundGrid &grid = reminderList();
        for (int id = 1; id <= 3; ++id)
            grid.setCurrentRow(grid.appendRow(reminder(id)));
        // -2 differs from -1 ("no current row"), so a lambda that never ran cannot pass by
        // accident.
        int currentWhenReported = -2;
        // Connected before the spy, this lambda reads currentRow while the signal is being
        // emitted. Getting the clicked row back proves the row was made current before cellClicked
        // fired.
        connect(&grid, &UnboundGrid::cellClicked, this, [&] { currentWhenReported = grid.currentRow(); });
        QSignalSpy clicked(&grid, &UnboundGrid::cellClicked);

        // Row 2 is current after the set-up loop. Clicks on rows 0 and 1 must move the current
        // row; a click on row 2 must still be reported.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cellCenter(grid, row, column));

        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().at(0).toInt(), row);
        QCOMPARE(clicked.first().at(1).toInt(), column);
        QCOMPARE(currentWhenReported, row);
    }

    void noEditingNoFilterDropDown()
    {
        UnboundGrid &grid = reminderList();
        grid.appendRow(reminder(1));
        QSignalSpy doubleClicked(&grid, &UnboundGrid::cellDoubleClicked);
        const QPoint cell = cellCenter(grid, 0, 1);
        // mouseDClick sends only the double-click event, so a plain click comes first to complete
        // the usual press sequence.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell); // the first click of the two
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cell);
        // F2 and a typed character are the keys that usually open an editor in a QTableView; the
        // subject must stay unchanged after both.
        QTest::keyClick(grid.view(), Qt::Key_F2);
        QTest::keyClick(grid.view(), 'x');

        // The double click is still reported, exactly once.
        QCOMPARE(doubleClicked.size(), 1);
        QVERIFY(!grid.view()->indexWidget(grid.view()->model()->index(0, 1)));
        QCOMPARE(grid.cellText(0, 1), QStringLiteral("主题 1"));
        // The horizontal header must not be a GridHeader, the header kind that brings the filter
        // drop-down.
        QVERIFY(!qobject_cast<controls::GridHeader *>(grid.view()->horizontalHeader()));
    }
};

// QTEST_MAIN creates the application object the widget tests need. The moc include is required
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(UnboundGridTest)
#include "tst_grid_unbound.moc"
