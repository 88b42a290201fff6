// A grid of a dataset's rows. A table view over a DatasetTableModel, plus what the
// windows ask of their lists: the grid's own sort order (a click on a header cycles
// ascending, descending, off), a filter drop-down on each filterable column, the filter
// panel under the rows, best fit, the row indicator, editing in the cells, keyboard
// insert and delete, row dragging, and cell click signals. The grid's current row and
// the dataset's cursor move together both ways; sorting and filtering are the grid's
// view only and never reorder or drop the dataset's rows. The dataset's current row is
// always one the grid shows: when a delete, a reload, a post, a filter or a return to a
// bookmark leaves the cursor on a row the grid hides, the grid moves it to a shown row
// near where it was (once the dataset has finished its work); with no row shown,
// showsCurrentRow() is false and the windows show and act on no row. A row the dataset
// appends (a new row, from the keyboard or a window's command) is shown and current
// whatever the filter, posted or not, until the cursor leaves it; the filter then hides
// it if it must. The grid is its dataset's row view: the editors bound to the dataset
// follow its current row only while the grid shows it.
//
// Whatever the dataset throws in answer to the user (a click, a key, a typed value) is
// caught and handed to the error handler; nothing crosses the event loop.
//
// Owns its columns, model and widgets. Uses (never owns) the dataset; a dataset
// destroyed before the grid leaves it empty.
#pragma once

#include "FilterCriteria.h"
#include "FilterDropDown.h"
#include "GridColumn.h"
#include "GridRoles.h"

#include "data/Dataset.h"

#include <QDate>
#include <QWidget>
#include <functional>

class QTableView;

namespace controls {

class DatasetTableModel;
class FilterPanel;
class GridTableView;

class DataGrid : public QWidget, private data::RowView {
    Q_OBJECT
public:
    using ErrorHandler = std::function<void(const QString &message)>;
    using ConfirmHandler = std::function<bool(const QString &question)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // --- the dataset and the columns ---
    void setDataset(data::Dataset *dataset); // nullptr detaches
    data::Dataset *dataset() const;
    int addColumn(GridColumn column);        // returns the column's index
    int columnCount() const;
    const GridColumn &column(int column) const;
    int columnByName(const QString &objectName) const; // -1 when no column has that name
    void setColumnVisible(int column, bool visible);
    QTableView *view() const;                // name it as the windows name the grid view

    // --- options, all off by default ---
    void setEditable(bool editable);         // editing in the cells of editable field columns
    bool isEditable() const;
    void setKeyboardInsert(bool on);         // Insert appends a row
    void setKeyboardDelete(bool on);         // Ctrl+Delete deletes the current row after the confirmation
    void setRowDragEnabled(bool on);         // pressing on a row and moving drags it (kGridRowMimeType)
    // Where errors go (default: a warning on the console); the windows show the error box.
    void setErrorHandler(ErrorHandler handler);
    // Asks the keyboard delete's question; true goes ahead. Without one nothing is deleted.
    void setConfirmHandler(ConfirmHandler handler);
    // Today's date, for the filter's relative dates and for date editors opened on an
    // empty cell (default: the system clock).
    void setToday(std::function<QDate()> today);

    // --- rows as displayed (after the grid's sorting and filtering) ---
    int rowCount() const;
    int currentRow() const;                  // the dataset's current row as displayed, or -1
    // Whether the dataset's current row is one the grid shows (right also while the
    // dataset's controls are disabled). False on an empty or closed dataset.
    bool showsCurrentRow() const;
    void setCurrentRow(int displayRow);      // moves the dataset's cursor there (posting, after-scroll)
    // Makes the row whose integer `field` holds `id` current, clearing the grid's filter
    // when it hides that row; false when the rows hold no such row or the cursor could
    // not move there (the refusal told).
    bool goToRowWith(const QString &field, qint64 id);
    int sourceRow(int displayRow) const;     // the dataset row shown there, or -1
    QString cellText(int displayRow, int column) const;

    // --- the grid's own sort order ---
    void sortBy(int column, SortState state); // None: the database's order
    int sortColumn() const;                  // -1 when not sorted
    SortState sortState() const;

    // --- the grid's filter ---
    void setFilter(const FilterCriteria &filter);
    const FilterCriteria &filter() const;
    void clearFilter();
    // Opens the column's drop-down under its header (what the filter button does).
    void showFilterDropDown(int column);
    // Applies a drop-down item to the column, as choosing it in the list does.
    void applyFilterChoice(int column, FilterDropDown::Choice choice, const QVariant &value = {});
    // The filter builder for the whole filter ("Customize..." in the filter panel).
    void customizeFilter();

    // Sizes every visible column to its caption and to all its cells as displayed, at
    // most as wide as the rows' visible area (and never narrower than the caption); a
    // grid not shown yet has that bound applied when it is shown.
    void bestFit();

signals:
    void cellClicked(int displayRow, int column);
    void cellDoubleClicked(int displayRow, int column);
    void filterChanged();
    // The row shown as current may have changed, or the grid now shows none.
    void currentRowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showsRow(int row) const override; // data::RowView
    // The dataset names each field shown by its column's caption unless it has a name already.
    void handCaptionsToDataset();
    void report(const QString &message) const;
    bool canNavigate() const;
    void viewRowChanged(int displayRow);
    void showCursor();          // selects the dataset's current row in the view
    void rowsRebuilt();
    void queueCursorCheck();    // keepCursorInView() once the event loop is back
    void keepCursorInView();    // moves the cursor to a shown row near nearRow_ when its row is hidden
    void headerClicked(int column);
    void updateFilterPanel();
    void fitColumn(int column, int contentWidth); // the content's width, between the caption's and the view's
    void boundFittedColumns();       // the visible area's bound on the widths fitted while hidden
    void customFilter(int column);
    FilterValueKind valueKind(int column) const;
    QStringList valueTexts(int column) const;
    bool insertFromKeyboard();
    bool deleteFromKeyboard();
    bool cancelFromKeyboard();

    GridTableView *view_;
    DatasetTableModel *model_;
    FilterPanel *filterPanel_;
    bool keyboardInsert_ = false;
    bool keyboardDelete_ = false;
    bool showingCursor_ = false;     // the view's current row is being set from the cursor
    bool cursorCheckQueued_ = false; // keepCursorInView() will run once the event loop is back
    int nearRow_ = 0;                // where the cursor was last shown, as displayed
    bool boundWhenShown_ = false;    // fitted before it was shown: the visible area bounds the widths still
    data::Bookmark insertOrigin_;    // the row a keyboard insert came from; Escape goes back to it
    ErrorHandler errorHandler_;
    ConfirmHandler confirm_;
    std::function<QDate()> today_;
};

// The text of a row-number column: the row's position among the rows as displayed,
// counted from 1 (after the grid's sorting and filtering). A display-text hook.
QString rowNumberText(const DataGrid &grid, int displayRow);

} // namespace controls
