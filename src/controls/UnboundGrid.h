// A grid whose rows it holds itself (the reminder list): rows of texts appended at the
// end, one current row marked by the row indicator, hidden columns, cell click signals;
// no sorting, filtering or editing. Columns are GridColumns, of which it uses the
// caption, width, header alignment, visibility and name; every cell shows its stored
// text as it was given (a long one cut as shownText() cuts it), and cellText() gives it
// back whole. Owns its rows, model and view.
#pragma once

#include "GridColumn.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class QStandardItemModel;
class QTableView;

namespace controls {

class GridTableView;

class UnboundGrid : public QWidget {
    Q_OBJECT
public:
    explicit UnboundGrid(QWidget *parent = nullptr);

    int addColumn(GridColumn column); // returns the column's index
    int columnCount() const;
    const GridColumn &column(int column) const;
    int columnByName(const QString &objectName) const; // -1 when no column has that name
    void setColumnVisible(int column, bool visible);
    QTableView *view() const;

    // Appends a row at the end and returns it; cells beyond `cells` stay empty, extra ones
    // are dropped. The current row does not change.
    int appendRow(const QStringList &cells);
    int rowCount() const;
    int currentRow() const;           // -1 when there is none
    void setCurrentRow(int row);      // selects the row and scrolls to it
    QString cellText(int row, int column) const;

signals:
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);

private:
    GridTableView *view_;
    QStandardItemModel *model_;
    std::vector<GridColumn> columns_;
};

} // namespace controls
