/*
 * Presents a data::Dataset's rows as a Qt table model: rows_ lists the dataset rows shown, in
 * display order, and displayOf_ maps each dataset row back to its display position or -1 when
 * hidden. Full rebuilds resolve each column's field index by name, keep the rows that pass the
 * filter, sort them by the sort column and rebuild the reverse index, inside a model reset
 * followed by rowsRebuilt(). The model observes the dataset. It answers single-row inserts and
 * removes with incremental begin/end calls when the dataset announces them beforehand, and with a
 * full rebuild when it does not. A row appended by the dataset is remembered by its bookmark
 * serial and kept shown whatever the filter; once the cursor leaves it, a queued hideLeftRow()
 * takes it out alone if the filter rejects it.
 */
#include "DatasetTableModel.h"

#include "GridSortKey.h"
#include "ShownText.h"
#include "data/Dataset.h"

#include <QMimeData>
#include <QScopedValueRollback>
#include <QSet>
#include <numeric>
#include <utility>

namespace controls {

namespace {

// Whether any condition of the tree tests the column.
bool testsColumn(const FilterNode &node, int column)
{
    // A leaf condition answers for its own column; a group searches its children recursively, so a
    // column tested only deep in nested groups still counts, and an empty group tests nothing.
    if (!node.isGroup)
        return node.column == column;
    for (const FilterNode &child : node.children)
        if (testsColumn(child, column))
            return true;
    return false;
}

// Each line feed and carriage return becomes one space, so "a\r\nb" shows as "a" and "b" separated
// by two spaces.
QString oneLine(QString text)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) // most memos are one line: no copy
        text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

// grid_ is handed to the columns' display-text hooks; the default error sink prints a warning;
// today_ is called when filtering by relative dates.
DatasetTableModel::DatasetTableModel(const DataGrid &grid, std::function<QDate()> today, QObject *parent)
    : QAbstractTableModel(parent), grid_(grid),
      reportError_([](const QString &message) { qWarning("%s", qUtf8Printable(message)); }),
      today_(std::move(today))
{
}

DatasetTableModel::~DatasetTableModel()
{
    // Unregisters so the dataset never notifies a destroyed model.
    if (dataset_)
        dataset_->removeObserver(this);
}

void DatasetTableModel::setDataset(data::Dataset *dataset)
{
    // Setting the same dataset again is a no-op, so no reset happens; any other change, nullptr
    // included, moves the observer registration and rebuilds.
    if (dataset == dataset_)
        return;
    if (dataset_)
        dataset_->removeObserver(this);
    dataset_ = dataset;
    if (dataset_)
        dataset_->addObserver(this);
    rebuild();
}

void DatasetTableModel::report(const QString &message) const
{
    // The handler is a std::function that may have been set empty, so it is tested before the
    // call.
    if (reportError_)
        reportError_(message);
}

// --- columns and options ---

void DatasetTableModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    // A sort on a column that no longer exists or no longer sorts is dropped; for example, sorting
    // by column 5 and then setting three columns turns sorting off.
    if (sortColumn_ >= int(columns_.size()) || (sortColumn_ >= 0 && !columns_[size_t(sortColumn_)].sorts())) {
        sortColumn_ = -1;
        sortState_ = SortState::None;
    }
    // The row list is rebuilt inside the same reset so views never see the new columns against old
    // field indexes.
    rebuildRows();
    endResetModel();
    emit rowsRebuilt();
}

void DatasetTableModel::setEditable(bool editable)
{
    if (editable_ == editable)
        return;
    editable_ = editable;
    if (!rows_.empty() && !columns_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {}); // flags changed
}

bool DatasetTableModel::isColumnEditable(int column) const
{
    // Editing needs the grid option, a valid column and an open dataset; the column must also be
    // marked editable, be bound to a field that resolved, and the dataset must not be read-only.
    if (!editable_ || column < 0 || column >= columnCount() || !dataset_ || !dataset_->isOpen())
        return false;
    const GridColumn &c = columns_[size_t(column)];
    return c.editable && fieldOf_[size_t(column)] >= 0 && !dataset_->isReadOnly();
}

void DatasetTableModel::beginRowEdit(int displayRow)
{
    const int source = sourceRow(displayRow);
    if (source < 0 || !dataset_ || !dataset_->isOpen() || dataset_->isReadOnly())
        return;
    try {
        // The cursor is moved first; edit() is called only if the cursor really landed on the row,
        // since the move may be refused or undone by a reaction to it.
        if (dataset_->currentRow() != source)
            dataset_->moveTo(source);
        if (dataset_->currentRow() == source && !dataset_->isEditing())
            dataset_->edit();
    } catch (const std::exception &e) {
        // Exceptions from the dataset are reported rather than allowed to reach the event loop.
        report(QString::fromUtf8(e.what()));
    }
}

// --- rows as displayed ---

int DatasetTableModel::sourceRow(int displayRow) const
{
    // Out-of-range display rows map to -1, which every caller treats as no row.
    return displayRow >= 0 && displayRow < int(rows_.size()) ? rows_[size_t(displayRow)] : -1;
}

int DatasetTableModel::displayRow(int sourceRow) const
{
    // -1 both for a row outside the dataset's range and for a row hidden by the filter.
    return sourceRow >= 0 && sourceRow < int(displayOf_.size()) ? displayOf_[size_t(sourceRow)] : -1;
}

int DatasetTableModel::currentDisplayRow() const
{
    // The dataset's cursor in display terms; -1 when closed or when the current row is hidden.
    return dataset_ && dataset_->isOpen() ? displayRow(dataset_->currentRow()) : -1;
}

bool DatasetTableModel::showsSourceRow(int sourceRow) const
{
    // Judged against the current filter, not against rows_, so the answer holds even when rows_
    // has not been rebuilt yet.
    if (!dataset_ || !dataset_->isOpen() || sourceRow < 0 || sourceRow >= dataset_->rowCount())
        return false;
    // The row being edited and the appended new row are always shown, mirroring rebuildRows().
    if (!filtering() || (dataset_->isEditing() && sourceRow == dataset_->currentRow()) || isNewRow(sourceRow))
        return true;
    // The field indexes may be stale as well: the fields are found by the columns' names.
    return filter_.matches(
        [&](int column) {
            if (column < 0 || column >= columnCount() || !columns_[size_t(column)].hasField())
                return QVariant();
            return fieldValue(sourceRow, column, dataset_->fieldIndex(columns_[size_t(column)].fieldName));
        },
        today_());
}

QVariant DatasetTableModel::sourceValue(int sourceRow, int column) const
{
    // Uses fieldOf_ from the last rebuild; the caller must have checked column.
    return fieldValue(sourceRow, column, fieldOf_[size_t(column)]);
}

QVariant DatasetTableModel::fieldValue(int sourceRow, int column, int field) const
{
    // The row check keeps a stale row list harmless while the dataset's controls are disabled.
    if (field < 0 || !dataset_ || !dataset_->isOpen() || sourceRow < 0 || sourceRow >= dataset_->rowCount())
        return {};
    // The raw field value is converted by the column's kind, so sorting, filtering and display all
    // see the same value.
    return columnValue(columns_[size_t(column)].kind, dataset_->valueAt(sourceRow, field));
}

QVariant DatasetTableModel::cellValue(int displayRow, int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return sourceValue(sourceRow(displayRow), column);
}

QString DatasetTableModel::cellText(int displayRow, int column) const
{
    if (column < 0 || column >= columnCount() || displayRow < 0 || displayRow >= rowCount())
        return {};
    const GridColumn &c = columns_[size_t(column)];
    if (!c.hasField())
        return c.displayText ? shownText(c.displayText(grid_, displayRow)) : QString();
    const QString text = shownText(columnText(c.kind, cellValue(displayRow, column)));
    return c.kind == ColumnKind::Memo ? oneLine(text) : text;
}

// --- sorting and filtering ---

void DatasetTableModel::setSort(int column, SortState state)
{
    // An unknown column, a column that does not sort, or state None all clear the sort, so
    // sortColumn_ is either -1 or a sortable column.
    if (column < 0 || column >= columnCount() || !columns_[size_t(column)].sorts() || state == SortState::None) {
        column = -1;
        state = SortState::None;
    }
    sortColumn_ = column;
    sortState_ = state;
    rebuild();
}

void DatasetTableModel::setFilter(const FilterCriteria &filter)
{
    filter_ = filter;
    // Resetting the new-row serial means a row kept shown only for being new is filtered like
    // every other row by the next rebuild.
    newRowSerial_ = 0; // a filter the user sets applies to every row
    rebuild();
}

bool DatasetTableModel::passesFilter(int sourceRow, const QDate &today) const
{
    // today is taken as a parameter so one rebuild judges all rows against the same date.
    return filter_.matches(
        [&](int column) { return column >= 0 && column < columnCount() ? sourceValue(sourceRow, column) : QVariant(); },
        today);
}

std::vector<QVariant> DatasetTableModel::distinctValues(int column) const
{
    std::vector<QVariant> values;
    // Empty for unknown columns, columns without a resolved field and closed datasets.
    if (column < 0 || column >= columnCount() || fieldOf_[size_t(column)] < 0 || !dataset_ || !dataset_->isOpen())
        return values;
    const ColumnKind kind = columns_[size_t(column)].kind;
    QSet<QString> seen;
    const int rows = dataset_->rowCount();
    // Every dataset row is read, not just the shown ones, so the drop-down offers values the
    // current filter hides.
    for (int r = 0; r < rows; ++r) {
        QVariant value = sourceValue(r, column);
        if (isBlankValue(value))
            continue;
        // Duplicates are judged by displayed text, so two values that show the same text are
        // offered once, as the first one met; blank values are never offered.
        if (!seen.contains(columnText(kind, value))) {
            seen.insert(columnText(kind, value));
            values.push_back(std::move(value));
        }
    }
    // An index permutation is sorted ascending and then applied, so the values come out ordered
    // the way sortRows() orders ascending.
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    sortByValues(order, values, false);
    std::vector<QVariant> sorted;
    sorted.reserve(values.size());
    for (int i : order)
        sorted.push_back(values[size_t(i)]);
    return sorted;
}

void DatasetTableModel::resolveFields()
{
    // -1 marks a column without a field, a field name the dataset does not know, or a closed
    // dataset.
    fieldOf_.assign(columns_.size(), -1);
    if (!dataset_ || !dataset_->isOpen())
        return;
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].hasField())
            fieldOf_[c] = dataset_->fieldIndex(columns_[c].fieldName);
}

void DatasetTableModel::sortRows()
{
    // Nothing to do with no sort or fewer than two rows.
    if (sortColumn_ < 0 || sortState_ == SortState::None || rows_.size() < 2)
        return;
    // Each row's sort value is read once up front. Example: rows_ {0,2,3} with values c,a,b
    // ascending gives order {1,2,0}, so rows_ becomes {2,3,0}.
    std::vector<QVariant> values(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        values[i] = sourceValue(rows_[i], sortColumn_);
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    sortByValues(order, values, sortState_ == SortState::Descending);
    std::vector<int> sorted(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = rows_[size_t(order[i])];
    rows_ = std::move(sorted);
}

void DatasetTableModel::rebuildDisplayIndex()
{
    // displayOf_ is sized to the dataset's row count with every entry -1, then each shown row gets
    // its display position; rows_ {2,3,0} over four rows gives {2,-1,0,1}.
    displayOf_.assign(dataset_ && dataset_->isOpen() ? size_t(dataset_->rowCount()) : 0, -1);
    for (size_t d = 0; d < rows_.size(); ++d)
        if (rows_[d] >= 0 && rows_[d] < int(displayOf_.size()))
            displayOf_[size_t(rows_[d])] = int(d);
}

void DatasetTableModel::rebuildRows()
{
    // A full rebuild supersedes any insert or remove announced but not finished, so the pending
    // flags are cleared.
    inserting_ = false;
    removePending_ = false;
    resolveFields();
    rows_.clear();
    if (dataset_ && dataset_->isOpen()) {
        const int rows = dataset_->rowCount();
        rows_.reserve(size_t(rows));
        const bool filtering = this->filtering();
        // The edited current row and the new row pass whatever the filter; they are then sorted
        // like the others.
        const int editing = dataset_->isEditing() ? dataset_->currentRow() : -1; // a row being edited stays in view
        const int newRow = filtering ? newRowSource() : -1;
        const QDate today = filtering ? today_() : QDate();
        for (int r = 0; r < rows; ++r)
            if (!filtering || r == editing || r == newRow || passesFilter(r, today))
                rows_.push_back(r);
        sortRows();
    }
    rebuildDisplayIndex();
}

void DatasetTableModel::rebuild()
{
    {
        // A cell editor closed by the reset hands the focus back to the view, which
        // makes its first row current: no move of the user's.
        const QScopedValueRollback<bool> resetting(resetting_, true);
        beginResetModel();
        rebuildRows();
        endResetModel();
    }
    // rowsRebuilt() is emitted only after the reset has ended and resetting_ is restored.
    emit rowsRebuilt();
}

// --- the new row ---

bool DatasetTableModel::isNewRow(int sourceRow) const
{
    // Serial 0 means no row is kept shown as new.
    return newRowSerial_ != 0 && dataset_ && dataset_->bookmarkAt(sourceRow).serial == newRowSerial_;
}

int DatasetTableModel::newRowSource() const
{
    if (newRowSerial_ == 0 || !dataset_ || !dataset_->isOpen())
        return -1;
    // Searched from the end because the dataset appends new rows last.
    for (int r = dataset_->rowCount() - 1; r >= 0; --r) // appended rows are found at the end
        if (dataset_->bookmarkAt(r).serial == newRowSerial_)
            return r;
    return -1;
}

void DatasetTableModel::newRowAppended(int sourceRow)
{
    // A second appended row lets the previous one go first, which queues its hiding if the filter
    // rejects it.
    letNewRowGo(); // a second new row: the first one is left
    newRowSerial_ = dataset_->bookmarkAt(sourceRow).serial;
}

void DatasetTableModel::letNewRowGo()
{
    const uint64_t serial = std::exchange(newRowSerial_, 0);
    // Without a filter there is nothing to hide, so the serial is just cleared.
    if (serial == 0 || !filtering())
        return;
    // Not from inside the dataset's move: the view is still handling it.
    QMetaObject::invokeMethod(this, [this, serial] { hideLeftRow(serial); }, Qt::QueuedConnection);
}

// Takes the row that was kept shown out of the view when the filter hides it; the rows
// around it, and any cell editor open on them, stay as they are.
void DatasetTableModel::hideLeftRow(uint64_t serial)
{
    // Gives up when the dataset is gone or busy, when rows are changing, when filtering stopped,
    // or when the same row became the new row again before this ran.
    if (!dataset_ || !dataset_->isOpen() || dataset_->controlsDisabled() || rowsChanging() || !filtering()
        || newRowSerial_ == serial)
        return;
    // The row is looked up by serial because its source index may have shifted since the call was
    // queued.
    for (int d = 0; d < int(rows_.size()); ++d) {
        const int source = rows_[size_t(d)];
        if (dataset_->bookmarkAt(source).serial != serial)
            continue;
        // The row stays if it is being edited or now passes the filter.
        if ((dataset_->isEditing() && source == dataset_->currentRow()) || passesFilter(source, today_()))
            return;
        // Only this one row is removed, so the other rows, the current selection and open editors
        // survive, unlike with rebuild().
        beginRemoveRows({}, d, d);
        rows_.erase(rows_.begin() + d);
        rebuildDisplayIndex();
        endRemoveRows();
        return;
    }
}

// --- QAbstractTableModel ---

int DatasetTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int DatasetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Valid indexes always come from this model, so the column is in range.
    const GridColumn &c = columns_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        // Check columns draw only a check box, so they have no display text.
        return c.kind == ColumnKind::Check ? QVariant() : QVariant(cellText(index.row(), index.column()));
    case Qt::EditRole:
        // Field columns edit the typed value; columns without a field offer their hook text.
        return c.hasField() ? cellValue(index.row(), index.column()) : QVariant(cellText(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (c.kind != ColumnKind::Check)
            return {};
        return cellValue(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        if (c.kind != ColumnKind::Memo)
            return {};
        // Unlike the cell text, the tooltip keeps the memo's line breaks.
        return shownText(columnText(c.kind, cellValue(index.row(), index.column()))); // line breaks and all
    case Qt::TextAlignmentRole:
        return c.kind == ColumnKind::Check ? QVariant(int(Qt::AlignCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Only the current row's vertical header answers, and only for RowStateRole, which feeds
        // the row indicator.
        if (role != RowStateRole || !dataset_ || !dataset_->isOpen() || section != currentDisplayRow())
            return {};
        switch (dataset_->state()) {
        case data::DatasetState::Editing: return int(RowState::Editing);
        case data::DatasetState::Inserting: return int(RowState::Inserting);
        default: return int(RowState::Browsing);
        }
    }
    if (section < 0 || section >= columnCount())
        return {};
    const GridColumn &c = columns_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return c.caption;
    case Qt::TextAlignmentRole: return int(c.headerAlignment);
    // Only the sort column reports a sort state; the others report None.
    case SortStateRole: return int(section == sortColumn_ ? sortState_ : SortState::None);
    case FilterableRole: return c.offersFilter();
    // A column is marked filtered only while the filter is active and some condition tests it.
    case FilteredRole: return filter_.active && testsColumn(filter_.root, section);
    default: return {};
    }
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (dragEnabled_)
        f |= Qt::ItemIsDragEnabled;
    if (isColumnEditable(index.column()))
        f |= columns_[size_t(index.column())].kind == ColumnKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool DatasetTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !isColumnEditable(index.column()))
        return false;
    const bool check = columns_[size_t(index.column())].kind == ColumnKind::Check;
    // Check columns accept only CheckStateRole and other columns only EditRole.
    if (role != (check ? Qt::CheckStateRole : Qt::EditRole))
        return false;
    const int source = sourceRow(index.row());
    if (source < 0)
        return false;
    try {
        // The dataset edits only its current row, so the cursor is moved first.
        if (dataset_->currentRow() != source)
            dataset_->moveTo(source); // posts the row left, as any move does
        if (dataset_->currentRow() != source)
            return false;             // a reaction to the move reloaded the rows
        // For check columns the check state is stored as a bool: Qt::Checked becomes true and
        // anything else false.
        dataset_->setValue(fieldOf_[size_t(index.column())],
                           check ? QVariant(value.toInt() == Qt::Checked) : value);
        return true;
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
        return false;
    }
}

QStringList DatasetTableModel::mimeTypes() const
{
    return {QString::fromLatin1(kGridRowMimeType)};
}

QMimeData *DatasetTableModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    // Only the first index's row is dragged; the payload is its dataset row number as decimal
    // text, so display row 0 showing dataset row 7 carries "7".
    const int source = sourceRow(indexes.first().row());
    if (source < 0)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kGridRowMimeType), QByteArray::number(source));
    return mime;
}

Qt::DropActions DatasetTableModel::supportedDragActions() const
{
    return Qt::CopyAction; // a dragged row is only reported to the drop target, never taken away
}

// --- the dataset's events ---

void DatasetTableModel::datasetEvent(const data::Dataset &dataset, const data::DatasetEvent &event)
{
    using data::DatasetEvent;
    // Events from any dataset other than the bound one are ignored.
    if (&dataset != dataset_)
        return;
    switch (event.kind) {
    case DatasetEvent::Opened:
    case DatasetEvent::Closed:
        newRowSerial_ = 0; // rows read anew: none of them is new
        rebuild();
        break;
    case DatasetEvent::Refresh:
        // Unlike open and close, a refresh keeps the new row's serial, so the new row stays shown.
        rebuild();
        break;
    case DatasetEvent::RowMoved:
        // Moving onto the new row keeps it shown; moving to any other row lets it go.
        // cursorMoved() is emitted either way.
        if (newRowSerial_ != 0 && !isNewRow(event.row))
            letNewRowGo();
        emit cursorMoved();
        break;
    case DatasetEvent::FieldChanged: {
        const int d = displayRow(event.row);
        // Changes on hidden rows are ignored; on shown rows, each column bound to the changed
        // field repaints.
        if (d < 0)
            break;
        for (int c = 0; c < columnCount(); ++c)
            if (fieldOf_[size_t(c)] == event.column)
                emit dataChanged(index(d, c), index(d, c));
        break;
    }
    case DatasetEvent::StateChanged: {
        const int d = displayRow(event.row);
        // A state change repaints only that row's indicator.
        if (d >= 0)
            emit headerDataChanged(Qt::Vertical, d, d);
        break;
    }
    case DatasetEvent::RowAboutToBeInserted:
        // A new row shows at the end, whatever the sort order, until the rows are sorted again.
        inserting_ = true;
        // The insert is always announced at the end of the shown rows, whatever the sort order.
        beginInsertRows({}, rowCount(), rowCount());
        break;
    case DatasetEvent::RowInserted:
        // Without the announcement, the row list cannot be patched, so the model rebuilds; the row
        // is marked as new either way.
        newRowAppended(event.row);
        if (!inserting_) {
            rebuild();
            break;
        }
        // Source rows at or after the insert point shift up by one and the new row is appended;
        // rows_ {0,2,3} with an insert at 2 becomes {0,3,4,2}.
        for (int &r : rows_)
            if (r >= event.row)
                ++r;
        rows_.push_back(event.row);
        rebuildDisplayIndex();
        inserting_ = false;
        endInsertRows();
        break;
    case DatasetEvent::RowAboutToBeRemoved:
        // Marked pending even when the row is hidden, so the indexes are still shifted on
        // RowRemoved; a hidden row (removing_ -1) gets no begin/end calls.
        removePending_ = true;
        removing_ = displayRow(event.row);
        if (removing_ >= 0)
            beginRemoveRows({}, removing_, removing_);
        break;
    case DatasetEvent::RowRemoved:
        // Without the announcement the model rebuilds. Otherwise the shown entry is erased and
        // later source rows shift down: rows_ {3,0,2} removing row 2 at display 2 gives {3,0},
        // then {2,0}.
        if (!removePending_) {
            rebuild();
            break;
        }
        if (removing_ >= 0)
            rows_.erase(rows_.begin() + removing_);
        for (int &r : rows_)
            if (r > event.row)
                --r;
        rebuildDisplayIndex();
        removePending_ = false;
        if (removing_ >= 0)
            endRemoveRows();
        break;
    case DatasetEvent::RowChanged: {
        // A posted or re-read row may no longer pass the filter or keep its place in
        // the sort order: the grid sorts and filters again.
        if (filtering() || (sortColumn_ >= 0 && sortState_ != SortState::None)) {
            rebuild();
            break;
        }
        // Without a filter or sort, only the row's cells and its indicator repaint.
        const int d = displayRow(event.row);
        if (d >= 0 && columnCount() > 0) {
            emit dataChanged(index(d, 0), index(d, columnCount() - 1));
            emit headerDataChanged(Qt::Vertical, d, d);
        }
        break;
    }
    case DatasetEvent::UpdateRecord:
        // The dataset's UpdateRecord is passed on as editorsMustCommit().
        emit editorsMustCommit();
        break;
    case DatasetEvent::ShownRowsChanged: // told by the grid itself
        break;
    case DatasetEvent::Destroyed:
        // The pointer is dropped and the model rebuilt with no dataset, so it reports no rows.
        dataset_->removeObserver(this);
        dataset_ = nullptr;
        newRowSerial_ = 0;
        rebuild();
        break;
    }
}

} // namespace controls
