/*
 * A grid with no data source: the window adds columns, then rows of strings, to a
 * QStandardItemModel shown by a GridTableView that fills the widget. columns_ holds each column's
 * description in model order, so its indices match the model's and view's columns. Each cell keeps
 * its full text under kStoredTextRole and displays shownText()'s shortening; cellText() returns
 * the full text. Clicks go out as row and column numbers.
 */
#include "UnboundGrid.h"

#include "GridTableView.h"
#include "ShownText.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace controls {

namespace {

// Where a cell keeps the text it was given; it shows as much as shownText() leaves.
constexpr int kStoredTextRole = Qt::UserRole + 1;

} // namespace

UnboundGrid::UnboundGrid(QWidget *parent)
    : QWidget(parent), view_(new GridTableView(this)), model_(new QStandardItemModel(0, 0, this))
{
    view_->setModel(model_);
    // Focus given to the grid goes on to the view.
    setFocusProxy(view_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    connect(view_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit cellClicked(index.row(), index.column()); });
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit cellDoubleClicked(index.row(), index.column()); });
}

int UnboundGrid::addColumn(GridColumn column)
{
    const int index = int(columns_.size());
    // The model grows by one column first, so the header data and width below have a column to
    // land on.
    model_->setColumnCount(index + 1);
    model_->setHeaderData(index, Qt::Horizontal, column.caption);
    model_->setHeaderData(index, Qt::Horizontal, int(column.headerAlignment), Qt::TextAlignmentRole);
    view_->setColumnWidth(index, column.width);
    view_->setColumnHidden(index, !column.visible);
    // Moved in only after the lines above have read it.
    columns_.push_back(std::move(column));
    return index;
}

int UnboundGrid::columnCount() const
{
    return int(columns_.size());
}

const GridColumn &UnboundGrid::column(int column) const
{
    return columns_.at(size_t(column));
}

int UnboundGrid::columnByName(const QString &objectName) const
{
    for (size_t c = 0; c < columns_.size(); ++c)
        if (!objectName.isEmpty() && columns_[c].objectName == objectName)
            return int(c);
    return -1;
}

void UnboundGrid::setColumnVisible(int column, bool visible)
{
    // Only the view changes; column(c).visible keeps the value given to addColumn.
    view_->setColumnHidden(column, !visible);
}

QTableView *UnboundGrid::view() const
{
    return view_;
}

int UnboundGrid::appendRow(const QStringList &cells)
{
    QList<QStandardItem *> items;
    for (int c = 0; c < columnCount(); ++c) {
        // Missing cells become empty and extra ones are ignored: with 3 columns, {"a"} gives "a",
        // "", "".
        const QString text = c < cells.size() ? cells.at(c) : QString();
        auto *item = new QStandardItem(shownText(text));
        item->setData(text, kStoredTextRole);
        // Enabled and selectable, but not editable.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        items << item;
    }
    model_->appendRow(items);
    return model_->rowCount() - 1;
}

int UnboundGrid::rowCount() const
{
    return model_->rowCount();
}

int UnboundGrid::currentRow() const
{
    return view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
}

void UnboundGrid::setCurrentRow(int row)
{
    view_->makeRowCurrent(row);
}

QString UnboundGrid::cellText(int row, int column) const
{
    const QStandardItem *item = model_->item(row, column);
    // An item the model doesn't have, such as a row past the end, gives an empty QString.
    return item ? item->data(kStoredTextRole).toString() : QString();
}

} // namespace controls
