// The model behind a DataGrid: its rows are the dataset's rows as the grid shows them
// (the grid's own sort order and filter applied on top of the database's order), its
// columns are the grid's columns. Each cell is read straight from the dataset's rows
// (Dataset::valueAt), so a cell costs the same at the top and the bottom of 100,000
// rows. Observes the dataset and turns each of its events into the matching model
// notification; while the dataset's controls are disabled it hears nothing and
// resets once when they come back. Owned by its grid; it uses (never owns) the
// dataset, and lets go of it when the dataset is destroyed first.
#pragma once

#include "FilterCriteria.h"
#include "GridColumn.h"
#include "GridRoles.h"
#include "data/DatasetObserver.h"

#include <QAbstractTableModel>
#include <QDate>
#include <functional>
#include <vector>

namespace data {
class Dataset;
}

namespace controls {

// The drag payload of a grid row: the dataset row (decimal text) of the row dragged.
inline constexpr char kGridRowMimeType[] = "application/x-orchidvale-row";

class DatasetTableModel : public QAbstractTableModel, public data::DatasetObserver {
    Q_OBJECT
public:
    // `today` gives the day the filter's relative dates count from.
    DatasetTableModel(const DataGrid &grid, std::function<QDate()> today, QObject *parent = nullptr);
    ~DatasetTableModel() override;

    void setDataset(data::Dataset *dataset);
    data::Dataset *dataset() const { return dataset_; }

    // --- columns ---
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn> &columns() const { return columns_; }
    const GridColumn &column(int column) const { return columns_.at(size_t(column)); }

    // --- options ---
    void setEditable(bool editable);
    bool isEditable() const { return editable_; }
    bool isColumnEditable(int column) const; // now: the grid edits, the column may, the dataset can be written
    // Something was typed into a cell of the row: the row goes into editing (errors are reported).
    void beginRowEdit(int displayRow);
    void setDragEnabled(bool enabled) { dragEnabled_ = enabled; }
    void setErrorHandler(std::function<void(const QString &)> handler) { reportError_ = std::move(handler); }

    // --- rows as displayed ---
    int sourceRow(int displayRow) const;  // -1 when out of range
    int displayRow(int sourceRow) const;  // -1 when filtered out or out of range
    int currentDisplayRow() const;        // the dataset's current row as displayed, or -1
    // Between the dataset's notices of a row going in or out, and while the rows are read
    // anew: the view's own reaction to the change (its current row moving on) is no move
    // of the user.
    bool rowsChanging() const { return inserting_ || removePending_ || resetting_; }
    // Whether the grid's filter lets the dataset row through, asked of the dataset's rows
    // as they are now (also while the controls are disabled and the rows shown are stale).
    bool showsSourceRow(int sourceRow) const;
    QVariant cellValue(int displayRow, int column) const; // as the column compares it (columnValue)
    QString cellText(int displayRow, int column) const;   // the text the cell shows

    // --- the grid's own sort order and filter ---
    void setSort(int column, SortState state); // SortState::None: the database's order
    int sortColumn() const { return sortColumn_; }
    SortState sortState() const { return sortState_; }
    void setFilter(const FilterCriteria &filter);
    const FilterCriteria &filter() const { return filter_; }
    // The column's distinct non-blank values over all the dataset's rows, in sort order.
    std::vector<QVariant> distinctValues(int column) const;

    // --- QAbstractTableModel ---
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // --- data::DatasetObserver ---
    void datasetEvent(const data::Dataset &dataset, const data::DatasetEvent &event) override;

signals:
    void cursorMoved();        // the dataset's current row changed
    void rowsRebuilt();        // the rows were read anew, sorted or filtered (after the model reset)
    void editorsMustCommit();  // the dataset is about to post: cell editors hand over their text

private:
    QVariant sourceValue(int sourceRow, int column) const;
    QVariant fieldValue(int sourceRow, int column, int field) const; // null when field < 0
    bool passesFilter(int sourceRow, const QDate &today) const;
    bool filtering() const { return filter_.active && !filter_.isEmpty(); }
    void rebuildRows();        // fields, rows, filter and sort anew, inside a model reset
    void rebuild();            // the same as its own model reset
    void sortRows();
    void rebuildDisplayIndex();
    void resolveFields();
    void report(const QString &message) const;
    // The row the dataset appended last stays shown, whatever the grid's filter, until
    // the cursor leaves it: what the user types goes into the new row, never into a row
    // the filter left current in its place. Afterwards the filter applies as usual.
    bool isNewRow(int sourceRow) const;
    int newRowSource() const;         // where that row is among the dataset's rows, or -1
    void newRowAppended(int sourceRow);
    void letNewRowGo();               // the cursor left it: hidden once the event loop is back, if filtered out
    void hideLeftRow(uint64_t serial);

    const DataGrid &grid_;                 // passed to the display-text hooks
    data::Dataset *dataset_ = nullptr;     // observed, not owned
    std::vector<GridColumn> columns_;
    std::vector<int> fieldOf_;             // dataset field index per column, -1 for none
    std::vector<int> rows_;                // display row -> dataset row
    std::vector<int> displayOf_;           // dataset row -> display row, -1 when filtered out
    int sortColumn_ = -1;                  // -1: the database's order
    SortState sortState_ = SortState::None;
    FilterCriteria filter_;
    bool editable_ = false;
    bool dragEnabled_ = false;
    bool inserting_ = false;               // between RowAboutToBeInserted and RowInserted
    int removing_ = -1;                    // display row between RowAboutToBeRemoved and RowRemoved (-1: hidden row)
    bool removePending_ = false;           // a RowAboutToBeRemoved is waiting for its RowRemoved
    bool resetting_ = false;               // inside rebuild()'s model reset
    uint64_t newRowSerial_ = 0;            // the dataset's serial of the row kept shown, 0 for none
    std::function<void(const QString &)> reportError_;
    std::function<QDate()> today_;         // the day the filter's relative dates count from
};

} // namespace controls
