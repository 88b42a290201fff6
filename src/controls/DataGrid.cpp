#include "DataGrid.h"

#include "CustomFilterDialog.h"
#include "DatasetTableModel.h"
#include "FilterBuilderDialog.h"
#include "FilterPanel.h"
#include "GridCellDelegate.h"
#include "GridHeader.h"
#include "GridTableView.h"
#include "ResourceStrings.h"
#include "ShownText.h"
#include "TextWidthMeter.h"
#include "data/Dataset.h"
#include "platform/SystemClock.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace controls {

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent), view_(new GridTableView(this)), model_(new DatasetTableModel(*this, [this] { return today_(); }, this)),
      filterPanel_(new FilterPanel(this)),
      errorHandler_([](const QString &message) { qWarning("%s", qUtf8Printable(message)); }),
      confirm_([](const QString &question) {
          qWarning("DataGrid: no confirmation handler set; not deleting (%s)", qUtf8Printable(question));
          return false;
      }),
      today_([] { return platform::systemClock().now().date(); })
{
    auto *header = new GridHeader(view_);
    view_->setHorizontalHeader(header);
    view_->setModel(model_);
    auto *cells = new GridCellDelegate([this](int c) { return model_->column(c).kind; }, [this] { return today_(); },
                                       [this](const QModelIndex &cell) { model_->beginRowEdit(cell.row()); }, view_);
    view_->setItemDelegate(cells);
    // Queued: the view is still committing the cell's editor when it is refused.
    connect(cells, &GridCellDelegate::refused, this, &DataGrid::report, Qt::QueuedConnection);
    view_->setDragDropOverwriteMode(false); // a drag never clears the cells it came from
    view_->setDefaultDropAction(Qt::CopyAction);
    view_->installEventFilter(this);
    setFocusProxy(view_);
    filterPanel_->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(filterPanel_);

    model_->setErrorHandler([this](const QString &message) { report(message); });

    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { viewRowChanged(current.isValid() ? current.row() : -1); });
    connect(model_, &DatasetTableModel::cursorMoved, this, &DataGrid::showCursor);
    connect(model_, &DatasetTableModel::rowsRebuilt, this, &DataGrid::rowsRebuilt);
    connect(model_, &DatasetTableModel::editorsMustCommit, view_, &GridTableView::commitOpenEditor);
    connect(header, &GridHeader::filterButtonClicked, this, &DataGrid::showFilterDropDown);
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::headerClicked);
    connect(view_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { emit cellClicked(index.row(), index.column()); });
    connect(view_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { emit cellDoubleClicked(index.row(), index.column()); });
    connect(filterPanel_, &FilterPanel::activeToggled, this, [this](bool active) {
        FilterCriteria filter = model_->filter();
        filter.active = active;
        setFilter(filter);
    });
    connect(filterPanel_, &FilterPanel::clearClicked, this, &DataGrid::clearFilter);
    connect(filterPanel_, &FilterPanel::customizeClicked, this, &DataGrid::customizeFilter);
}

DataGrid::~DataGrid()
{
    if (data::Dataset *ds = dataset(); ds && ds->rowView() == this)
        ds->setRowView(nullptr);
}

void DataGrid::report(const QString &message) const
{
    if (errorHandler_)
        errorHandler_(message);
}

// --- the dataset and the columns ---

void DataGrid::setDataset(data::Dataset *dataset)
{
    if (data::Dataset *old = model_->dataset(); old && old->rowView() == this)
        old->setRowView(nullptr);
    model_->setDataset(dataset);
    if (dataset)
        dataset->setRowView(this);
    handCaptionsToDataset();
}

void DataGrid::handCaptionsToDataset()
{
    data::Dataset *shown = dataset();
    if (!shown)
        return;
    // An editor's label, the name the user reads beside the value, stays the field's name.
    for (const GridColumn &column : model_->columns())
        if (column.hasField() && !column.caption.isEmpty() && shown->fieldCaption(column.fieldName).isEmpty())
            shown->setFieldCaption(column.fieldName, column.caption);
}

data::Dataset *DataGrid::dataset() const
{
    return model_->dataset();
}

int DataGrid::addColumn(GridColumn column)
{
    std::vector<GridColumn> columns = model_->columns();
    const int width = column.width;
    const bool visible = column.visible;
    const bool fillsView = column.fillsView;
    columns.push_back(std::move(column));
    model_->setColumns(std::move(columns));
    const int index = model_->columnCount() - 1;
    view_->setColumnWidth(index, width);
    view_->setColumnHidden(index, !visible);
    if (fillsView)
        view_->horizontalHeader()->setSectionResizeMode(index, QHeaderView::Stretch);
    handCaptionsToDataset();
    return index;
}

int DataGrid::columnCount() const
{
    return model_->columnCount();
}

const GridColumn &DataGrid::column(int column) const
{
    return model_->column(column);
}

int DataGrid::columnByName(const QString &objectName) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (!objectName.isEmpty() && model_->column(c).objectName == objectName)
            return c;
    return -1;
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    view_->setColumnHidden(column, !visible);
}

QTableView *DataGrid::view() const
{
    return view_;
}

// --- options ---

void DataGrid::setEditable(bool editable)
{
    model_->setEditable(editable);
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                          | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

bool DataGrid::isEditable() const
{
    return model_->isEditable();
}

void DataGrid::setKeyboardInsert(bool on)
{
    keyboardInsert_ = on;
}

void DataGrid::setKeyboardDelete(bool on)
{
    keyboardDelete_ = on;
}

void DataGrid::setRowDragEnabled(bool on)
{
    model_->setDragEnabled(on);
    view_->setDragEnabled(on);
    view_->setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void DataGrid::setErrorHandler(ErrorHandler handler)
{
    errorHandler_ = std::move(handler);
}

void DataGrid::setConfirmHandler(ConfirmHandler handler)
{
    confirm_ = std::move(handler);
}

void DataGrid::setToday(std::function<QDate()> today)
{
    today_ = std::move(today);
}

// --- rows as displayed and the cursor ---

int DataGrid::rowCount() const
{
    return model_->rowCount();
}

int DataGrid::currentRow() const
{
    return model_->currentDisplayRow();
}

bool DataGrid::showsCurrentRow() const
{
    const data::Dataset *ds = dataset();
    return ds && ds->isOpen() && model_->showsSourceRow(ds->currentRow());
}

bool DataGrid::showsRow(int row) const
{
    return model_->showsSourceRow(row);
}

int DataGrid::sourceRow(int displayRow) const
{
    return model_->sourceRow(displayRow);
}

QString DataGrid::cellText(int displayRow, int column) const
{
    return model_->cellText(displayRow, column);
}

void DataGrid::setCurrentRow(int displayRow)
{
    viewRowChanged(displayRow);
}

bool DataGrid::canNavigate() const
{
    const data::Dataset *ds = dataset();
    return ds && ds->isOpen() && !ds->controlsDisabled();
}

bool DataGrid::goToRowWith(const QString &field, qint64 id)
{
    data::Dataset *ds = dataset();
    if (!ds || !ds->isOpen())
        return false;
    const int column = ds->requireField(field);
    for (int row = 0; row < ds->rowCount(); ++row) {
        if (ds->valueAt(row, column).toLongLong() != id)
            continue;
        if (model_->displayRow(row) < 0)
            clearFilter();
        const int shown = model_->displayRow(row);
        if (shown < 0)
            return false;
        setCurrentRow(shown);
        return ds->currentRow() == row;
    }
    return false;
}

// The user (or the window) chose a row in the view: the cursor follows, which posts the
// row left and runs the after-scroll reaction.
void DataGrid::viewRowChanged(int displayRow)
{
    if (showingCursor_ || model_->rowsChanging() || !canNavigate())
        return;
    const int source = model_->sourceRow(displayRow);
    if (source < 0 || source == dataset()->currentRow())
        return;
    std::optional<QString> refusal;
    try {
        dataset()->moveTo(source);
    } catch (const std::exception &e) {
        refusal = QString::fromUtf8(e.what());
    }
    // The view shows where the cursor is: also when the move failed, or when a reaction
    // reloaded the rows while the view was still handling the click. A refusal is told
    // only then: the error box stands over a grid whose marked, highlighted and edited
    // row are the one the user did not get to leave.
    showCursor();
    if (refusal)
        report(*refusal);
    // Once more when the view has finished with the click or key, which selects the row
    // it was given.
    QMetaObject::invokeMethod(this, &DataGrid::showCursor, Qt::QueuedConnection);
}

void DataGrid::showCursor()
{
    const int row = model_->currentDisplayRow();
    {
        const QScopedValueRollback<bool> guard(showingCursor_, true);
        if (row >= 0) {
            nearRow_ = row;
            view_->makeRowCurrent(row);
        } else if (view_->currentIndex().isValid() || view_->selectionModel()->hasSelection()) {
            view_->selectionModel()->clear();
        }
    }
    if (row < 0)
        queueCursorCheck();
    emit currentRowChanged();
}

void DataGrid::rowsRebuilt()
{
    showCursor();
}

void DataGrid::queueCursorCheck()
{
    if (!cursorCheckQueued_ && canNavigate() && model_->rowCount() > 0 && model_->currentDisplayRow() < 0) {
        // Not from inside the dataset's own notification: once it has finished its work.
        cursorCheckQueued_ = true;
        QMetaObject::invokeMethod(this, &DataGrid::keepCursorInView, Qt::QueuedConnection);
    }
}

// A row deleted or filtered away hands the cursor to the row shown in its place (or to
// the new last row); a filter the user sets starts again at the top.
void DataGrid::keepCursorInView()
{
    cursorCheckQueued_ = false;
    if (!canNavigate() || model_->rowCount() == 0 || model_->currentDisplayRow() >= 0 || dataset()->isEditing())
        return;
    try {
        dataset()->moveTo(model_->sourceRow(std::clamp(nearRow_, 0, model_->rowCount() - 1)));
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    }
}

// --- sorting ---

void DataGrid::sortBy(int column, SortState state)
{
    model_->setSort(column, state);
}

int DataGrid::sortColumn() const
{
    return model_->sortColumn();
}

SortState DataGrid::sortState() const
{
    return model_->sortState();
}

void DataGrid::headerClicked(int column)
{
    if (column < 0 || column >= columnCount() || !model_->column(column).sorts())
        return;
    SortState next = SortState::Ascending;
    if (column == sortColumn())
        next = sortState() == SortState::Ascending ? SortState::Descending : SortState::None;
    sortBy(column, next);
}

// --- filtering ---

const FilterCriteria &DataGrid::filter() const
{
    return model_->filter();
}

void DataGrid::setFilter(const FilterCriteria &filter)
{
    model_->setFilter(filter);
    if (data::Dataset *ds = dataset())
        ds->shownRowsChanged();
    nearRow_ = 0;
    keepCursorInView();
    updateFilterPanel();
    emit filterChanged();
}

void DataGrid::clearFilter()
{
    setFilter(FilterCriteria());
}

void DataGrid::updateFilterPanel()
{
    const FilterCriteria &criteria = model_->filter();
    if (criteria.isEmpty()) {
        filterPanel_->hide();
        return;
    }
    filterPanel_->showFilter(criteria.text([this](int c) {
        return c >= 0 && c < columnCount() ? model_->column(c).caption : QString();
    }), criteria.active);
    filterPanel_->show();
}

void DataGrid::showFilterDropDown(int column)
{
    if (column < 0 || column >= columnCount() || !model_->column(column).offersFilter())
        return;
    const ColumnKind kind = model_->column(column).kind;
    std::vector<std::pair<QString, QVariant>> values;
    for (QVariant &value : model_->distinctValues(column)) {
        QString text = shownText(columnText(kind, value));
        values.emplace_back(std::move(text), std::move(value));
    }
    auto *dropDown = new FilterDropDown(std::move(values), this);
    dropDown->list()->setAccessibleName(model_->column(column).caption);
    if (const FilterNode *condition = filter().columnCondition(column)) {
        switch (condition->op) {
        case FilterOp::Equal: dropDown->setCurrent(FilterDropDown::Choice::Value, condition->value); break;
        case FilterOp::Blank: dropDown->setCurrent(FilterDropDown::Choice::Blanks); break;
        case FilterOp::NotBlank: dropDown->setCurrent(FilterDropDown::Choice::NonBlanks); break;
        default: dropDown->setCurrent(FilterDropDown::Choice::Custom); break;
        }
    } else {
        dropDown->setCurrent(FilterDropDown::Choice::All);
    }
    connect(dropDown, &FilterDropDown::chosen, this,
            [this, column](FilterDropDown::Choice choice, const QVariant &value) { applyFilterChoice(column, choice, value); });
    QHeaderView *header = view_->horizontalHeader();
    const QPoint below(header->sectionViewportPosition(column), header->height());
    dropDown->popup(header->viewport()->mapToGlobal(below), header->sectionSize(column));
}

void DataGrid::applyFilterChoice(int column, FilterDropDown::Choice choice, const QVariant &value)
{
    if (column < 0 || column >= columnCount())
        return;
    FilterCriteria criteria = model_->filter();
    switch (choice) {
    case FilterDropDown::Choice::All:
        criteria.removeColumn(column);
        break;
    case FilterDropDown::Choice::Custom:
        customFilter(column);
        return;
    case FilterDropDown::Choice::Blanks:
        criteria.setColumnFilter(column, FilterNode::condition(column, FilterOp::Blank));
        criteria.active = true;
        break;
    case FilterDropDown::Choice::NonBlanks:
        criteria.setColumnFilter(column, FilterNode::condition(column, FilterOp::NotBlank));
        criteria.active = true;
        break;
    case FilterDropDown::Choice::Value:
        criteria.setColumnFilter(column, FilterNode::condition(column, FilterOp::Equal, value));
        criteria.active = true;
        break;
    }
    setFilter(criteria);
}

FilterValueKind DataGrid::valueKind(int column) const
{
    switch (model_->column(column).kind) {
    case ColumnKind::Check: return FilterValueKind::Check;
    case ColumnKind::Date: return FilterValueKind::Date;
    case ColumnKind::Time: return FilterValueKind::Time;
    case ColumnKind::DateTime: return FilterValueKind::DateTime;
    case ColumnKind::Text:
    case ColumnKind::Memo:
        break;
    }
    const data::Dataset *ds = dataset();
    const int field = ds && ds->isOpen() ? ds->fieldIndex(model_->column(column).fieldName) : -1;
    if (field >= 0 && (ds->field(field).kind == data::FieldKind::Integer || ds->field(field).kind == data::FieldKind::Real))
        return FilterValueKind::Number;
    return FilterValueKind::Text;
}

QStringList DataGrid::valueTexts(int column) const
{
    QStringList texts;
    for (const QVariant &value : model_->distinctValues(column))
        texts << columnText(model_->column(column).kind, value);
    return texts;
}

void DataGrid::customFilter(int column)
{
    CustomFilterDialog dialog(model_->column(column).caption, column, valueTexts(column), model_->filter(), this);
    dialog.setValueKind(valueKind(column));
    if (dialog.exec() == QDialog::Accepted)
        setFilter(dialog.result());
}

void DataGrid::customizeFilter()
{
    std::vector<QString> captions;
    QStringList fieldNames;
    std::vector<FilterValueKind> kinds;
    for (int c = 0; c < columnCount(); ++c) {
        captions.push_back(model_->column(c).caption);
        // The builder offers no column without a name: none computed (the row numbers)
        // and none that offers no filter.
        fieldNames << (model_->column(c).offersFilter() ? model_->column(c).fieldName : QString());
        kinds.push_back(valueKind(c));
    }
    FilterBuilderDialog dialog(captions, fieldNames, model_->filter(), this);
    dialog.setColumnKinds(kinds);
    connect(&dialog, &FilterBuilderDialog::applied, this, &DataGrid::setFilter);
    if (dialog.exec() == QDialog::Accepted)
        setFilter(dialog.result());
}

// --- best fit ---

namespace {

// The widest text of a column over the rows as displayed.
int widestText(const DatasetTableModel &model, int column, TextWidthMeter &meter, bool digitsAlike)
{
    const GridColumn &c = model.column(column);
    // Dates and times of one pattern are all as wide as the first one when the digits
    // are: no need to read them all.
    const bool onePattern = digitsAlike && c.hasField()
        && (c.kind == ColumnKind::Date || c.kind == ColumnKind::Time || c.kind == ColumnKind::DateTime);
    meter.clear();
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        const QString text = model.cellText(r, column);
        meter.add(text);
        if (onePattern && !text.isEmpty())
            break;
    }
    return meter.widest();
}

} // namespace

void DataGrid::bestFit()
{
    // The widths are bounded by the rows' visible area, which a grid that is not shown
    // yet does not have: there they are bounded once it is shown.
    boundWhenShown_ = !view_->isVisible();
    const QStyle *style = view_->style();
    // Item views keep this much room around a cell's text.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 2;
    std::vector<std::pair<int, int>> fieldColumns; // column, widest text: read on several threads
    TextWidthMeter meter(view_->font());
    for (int c = 0; c < columnCount(); ++c) {
        if (view_->isColumnHidden(c))
            continue;
        const GridColumn &column = model_->column(c);
        if (column.kind == ColumnKind::Check)
            fitColumn(c, style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_) + margin);
        else if (!column.hasField()) // the window's hook: called on this thread only
            fitColumn(c, rowCount() > 0 ? widestText(*model_, c, meter, false) + margin : 0);
        else
            fieldColumns.emplace_back(c, 0);
    }

    // A field column's cells come straight from the dataset's rows, which nothing changes
    // while this thread waits: the columns are shared out among the cores. Each thread
    // measures with a meter of its own; the font may be shared (Qt loads its engines
    // per thread).
    const QFont font = view_->font();
    std::atomic<size_t> next{0};
    const auto measure = [&] {
        TextWidthMeter threadMeter(font);
        const bool digitsAlike = threadMeter.digitsAlike();
        for (size_t i = next++; i < fieldColumns.size(); i = next++)
            fieldColumns[i].second = widestText(*model_, fieldColumns[i].first, threadMeter, digitsAlike);
    };
    if (rowCount() > 0) {
        std::vector<std::jthread> helpers;
        const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        try {
            for (unsigned i = 1; i < cores && i < fieldColumns.size(); ++i)
                helpers.emplace_back(measure);
        } catch (const std::system_error &) {
            // no more threads to be had: the ones started and this one do the work
        }
        measure();
    } // the helpers are joined here
    for (const auto &[c, widest] : fieldColumns)
        fitColumn(c, widest + margin);
}

void DataGrid::fitColumn(int column, int contentWidth)
{
    // Never narrower than the caption, and never wider than the rows' visible area: a long
    // text would push the other columns off to the side.
    const int area = view_->isVisible() ? view_->viewport()->width() : std::numeric_limits<int>::max();
    view_->setColumnWidth(column, qMax(view_->horizontalHeader()->sectionSizeHint(column), qMin(contentWidth, area)));
}

void DataGrid::boundFittedColumns()
{
    if (!boundWhenShown_ || !view_->isVisible())
        return;
    boundWhenShown_ = false;
    for (int c = 0; c < columnCount(); ++c)
        if (!view_->isColumnHidden(c))
            fitColumn(c, view_->columnWidth(c));
}

// --- keyboard insert, delete and cancel ---

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::Show && boundWhenShown_)
        QMetaObject::invokeMethod(this, &DataGrid::boundFittedColumns, Qt::QueuedConnection); // once laid out
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_Insert && modifiers == Qt::NoModifier && keyboardInsert_)
            return insertFromKeyboard();
        if (key->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier && keyboardDelete_)
            return deleteFromKeyboard();
        if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
            return cancelFromKeyboard();
    }
    return QWidget::eventFilter(watched, event);
}

bool DataGrid::insertFromKeyboard()
{
    if (!canNavigate() || dataset()->isReadOnly())
        return false;
    try {
        const data::Bookmark origin = dataset()->bookmark();
        dataset()->append();
        insertOrigin_ = origin;
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    }
    return true;
}

// Escape drops what was typed into the row; a row inserted from the keyboard goes
// away unwritten and the cursor returns to the row the insert came from.
bool DataGrid::cancelFromKeyboard()
{
    if (!(isEditable() || keyboardInsert_) || !canNavigate() || !dataset()->isEditing())
        return false;
    data::Dataset *ds = dataset();
    const bool inserting = ds->state() == data::DatasetState::Inserting;
    const data::Bookmark origin = std::exchange(insertOrigin_, {});
    try {
        ds->cancel();
        if (inserting && ds->bookmarkValid(origin))
            ds->gotoBookmark(origin);
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    }
    return true;
}

bool DataGrid::deleteFromKeyboard()
{
    if (!canNavigate() || dataset()->isReadOnly() || dataset()->rowCount() == 0 || currentRow() < 0)
        return false;
    if (!confirm_ || !confirm_(resourceString(Res::GridDeleteRecordQuestion)))
        return true;
    try {
        data::Dataset *ds = dataset();
        ds->deleteRow();
        // A deletion the user confirmed is stored at once, so that reloading the rows
        // before the next write cannot bring the row back.
        if (ds->isOpen() && ds->writeMode() == data::WriteMode::Batch)
            ds->writePendingRows();
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    }
    return true;
}

QString rowNumberText(const DataGrid &, int displayRow)
{
    return QString::number(displayRow + 1);
}

} // namespace controls
