/*
 * Holds the rows that a query returned in a shared store of arena blocks. It moves over those
 * rows, edits a copy of the current row, and queues inserts, changes and deletes as pending rows,
 * which writePending sends to the base table in one transaction. Rows are written back only when
 * the query reads one table through an integer primary key. Clones share the store read-only, and
 * filters are per-column indexes over it. Each change is announced to the observers unless
 * controls are disabled, and the named reactions run after a scroll, after a post and before a
 * close. Moving posts first, so leaving a row saves its edit.
 */
#include "Dataset.h"

#include "Connection.h"
#include "DbError.h"
#include "FilterIndex.h"
#include "RowArena.h"
#include "SqlText.h"
#include "Transaction.h"
#include "ValueConversion.h"
#include "WriteStatements.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>
#include <utility>

namespace data {

// One record in the store. writePending reads status and changed: Inserted writes the changed
// columns, Modified updates them expecting original, and Deleted removes the row by its key.
struct Dataset::Row {
    uint64_t serial = 0;                // identity for bookmarks while the row has no key
    RowStatus status = RowStatus::Unchanged;
    // Example: setting columns 2 and 70 sets bits 2 and 63.
    uint64_t changed = 0;               // columns to write (bit 63 stands for 63 and above)
    PackedRow data;                     // the posted values
    PackedRow original;                 // while Modified: the values as read, which the write expects to find
};

// The rows and their values live in blocks of the store, which never move: a row
// deleted from the list stays there while its delete is pending, and a pending row is
// named by its address.
struct Dataset::RowStore {
    // Each posted version of a row is a new entry here; older entries are not reused while the
    // store lives.
    RowArena values;
    RecordArena<Row> records;
    std::vector<Row *> rows; // in list order
    // Filter indexes, built once per column on first use. Node containers, so a
    // filtered clone can point into them while the store lives.
    std::unordered_map<int, FilterIndex> indexes;

    // Built lazily, by adding every row with its position in rows. The index therefore matches
    // rows only until the list changes, and rowsChanged clears the map for that reason.
    const FilterIndex &indexFor(int column)
    {
        auto it = indexes.find(column);
        if (it == indexes.end()) {
            it = indexes.emplace(column, FilterIndex()).first;
            for (int i = 0; i < int(rows.size()); ++i)
                it->second.add(rows[size_t(i)]->data, column, i);
        }
        return it->second;
    }
};

// Registers with the connection, so that a disconnect closes this dataset and the connection's
// destructor can clear connection_.
Dataset::Dataset(Connection &connection, WriteMode mode, QString name)
    : connection_(&connection), mode_(mode), name_(std::move(name))
{
    connection_->attach(this);
}

Dataset::~Dataset()
{
    // Goes through deliver rather than notify, so observers hear Destroyed even while controls are
    // disabled.
    deliver(DatasetEvent{DatasetEvent::Destroyed});
    if (connection_)
        connection_->detach(this);
}

void Dataset::connectionGone()
{
    // Called as the connection is destroyed: no close reaction runs and no event is sent, and the
    // rows are simply dropped.
    connection_ = nullptr;
    state_ = DatasetState::Closed;
    dropRows();
    pending_.clear();
    current_ = -1;
}

// --- SQL text and parameters ---

void Dataset::clearSql()
{
    setSql({});
}

void Dataset::addSql(const QString &line)
{
    // Refused while open, so the rows shown always come from the current text.
    if (isOpen())
        throw DbError(QStringLiteral("数据集“%1”打开时不能修改 SQL 文本。").arg(name_));
    sql_.append(line);
}

void Dataset::setSql(const QStringList &lines)
{
    if (isOpen())
        throw DbError(QStringLiteral("数据集“%1”打开时不能修改 SQL 文本。").arg(name_));
    sql_ = lines;
}

void Dataset::reopen(const QStringList &lines)
{
    // If BeforeClose throws, the dataset stays open and the text is left as it was.
    close();
    setSql(lines);
    open();
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    // Bound by name on each open and each execSql. A value set while open takes effect only at the
    // next open.
    params_.insert(name, value);
}

// --- helpers ---

void Dataset::notify(DatasetEvent::Kind kind, int row, int column) const
{
    // Suppressed events are not queued; enableControls sends a single Refresh in their place.
    if (disabled_ > 0)
        return;
    deliver(DatasetEvent{kind, row, column});
}

void Dataset::deliver(const DatasetEvent &event) const
{
    // Iterates over a copy and checks that each observer is still registered, since an observer
    // may remove itself or others during the call.
    const std::vector<DatasetObserver *> observers = observers_;
    for (DatasetObserver *o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->datasetEvent(*this, event);
}

void Dataset::fire(Reaction reaction)
{
    // Reactions are stored by index, so a reaction that was never set is an empty handler and fire
    // does nothing.
    const Handler handler = reactions_[int(reaction)]; // a copy: the handler may detach itself
    if (handler)
        handler(*this);
}

void Dataset::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据集“%1”没有打开。").arg(name_));
}

bool Dataset::isReadOnly() const
{
    // Writable only when readFields found a single base table with an integer key column, and only
    // when this dataset is not a clone.
    return readOnlyClone_ || baseTable_.isEmpty() || keyColumn_ < 0;
}

void Dataset::requireWritable() const
{
    requireOpen();
    if (isReadOnly())
        throw DbError(QStringLiteral("数据集“%1”是只读的，不能修改。").arg(name_));
    // Clones read these very rows and their filter indexes: a change would reach a
    // clone's rows but not its index.
    if (rowsShared())
        throw DbError(QStringLiteral("数据集“%1”的记录正由它的复本使用，不能修改。").arg(name_));
}

void Dataset::dropRows()
{
    // The next reading of this list takes the blocks the rows were in, unless a clone
    // still reads them.
    if (store_ && store_.use_count() == 1) {
        // The blocks go to spare_, and the next open takes spare_ as its store. While a clone
        // still holds the store, nothing is handed over and the clone keeps the rows alive.
        spare_ = std::make_unique<RowStore>();
        store_->values.handOverBlocks(spare_->values);
        store_->records.handOverBlocks(spare_->records);
    }
    store_.reset();
}

bool Dataset::rowsShared() const
{
    // A use count above one means that a clone holds the same store.
    return store_ && store_.use_count() > 1;
}

void Dataset::rowsChanged()
{
    // No clone shares the store (requireWritable, clone), so only this dataset's own
    // indexes go out of date: they are built anew when next needed.
    Q_ASSERT(!rowsShared());
    // Every write path calls this before touching rows, so that a filter index never describes row
    // positions that have since moved.
    store_->indexes.clear();
}

int Dataset::rowCount() const
{
    if (!store_)
        return 0;
    // With a filter applied, rows are positions in view_, so row numbers here count only the
    // matching rows.
    return view_ ? int(view_->size()) : int(store_->rows.size());
}

int Dataset::recordCount() const
{
    // A row being inserted is in the list but is not yet counted as a record.
    return rowCount() - (state_ == DatasetState::Inserting ? 1 : 0);
}

Dataset::Row &Dataset::rowRef(int row) const
{
    // Throws for any row outside the list, -1 included, and maps a shown row through view_ to its
    // place in the store.
    if (!store_ || row < 0 || row >= rowCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 行。").arg(name_).arg(row + 1));
    return *store_->rows[size_t(view_ ? (*view_)[size_t(row)] : row)];
}

PackedRow Dataset::rowData(int row) const
{
    // The row under edit reads from the edit buffer, so values show changes that are not yet
    // posted.
    if (row == current_ && isEditing())
        return editBuffer_.view();
    return rowRef(row).data;
}

int Dataset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < int(fields_.size()); ++i) // the program writes names as declared
        if (fields_[size_t(i)].name == name)
            return i;
    for (int i = 0; i < int(fields_.size()); ++i)
        if (fields_[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int Dataset::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    // Lookup is exact first, then case-insensitive, so the exact name wins when two names differ
    // only in case.
    if (index < 0)
        throw DbError(QStringLiteral("数据集“%1”中没有字段“%2”。").arg(name_, name));
    return index;
}

void Dataset::setFieldCaption(const QString &field, const QString &caption)
{
    // Captions are keyed in upper case, so lookups ignore case. An unset caption gives an empty
    // string, and writePending then uses the field name instead.
    captions_.insert(field.toUpper(), caption);
}

QString Dataset::fieldCaption(const QString &field) const
{
    return captions_.value(field.toUpper());
}

void Dataset::setCurrent(int row)
{
    current_ = row;
    // Sends RowMoved but fires no AfterScroll; each caller fires it when needed.
    notify(DatasetEvent::RowMoved, row);
}

// --- opening and closing ---

void Dataset::readFields(sqlite3_stmt *stmt)
{
    fields_.clear();
    keyColumn_ = -1;
    baseTable_.clear();
    const int n = sqlite3_column_count(stmt);
    QString table;
    bool oneTable = true;
    for (int c = 0; c < n; ++c) {
        Field f;
        f.name = QString::fromUtf8(sqlite3_column_name(stmt, c));
        f.kind = fieldKindOf(QString::fromUtf8(sqlite3_column_decltype(stmt, c)));
        f.originTable = QString::fromUtf8(sqlite3_column_table_name(stmt, c));
        f.originColumn = QString::fromUtf8(sqlite3_column_origin_name(stmt, c));
        // Columns computed from expressions have no origin table: they do not make the list
        // read-only.
        if (!f.originTable.isEmpty()) {
            // A row is written back only when every column is a plain column of one
            // table under its own name (so a view or an alias never writes elsewhere).
            if (table.isEmpty())
                table = f.originTable;
            // Example: SELECT ID, NAME AS N FROM T gives N the origin column NAME, so the list is
            // read-only; a join of two tables is read-only too.
            if (f.originTable.compare(table, Qt::CaseInsensitive) != 0
                || f.originColumn.compare(f.name, Qt::CaseInsensitive) != 0)
                oneTable = false;
            const char *declType = nullptr;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            // A key is a primary-key column declared INTEGER, which the engine uses as the row id.
            // That is why an inserted row's key is read from the last insert row id.
            if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt), sqlite3_column_database_name(stmt, c),
                                              f.originTable.toUtf8().constData(), f.originColumn.toUtf8().constData(),
                                              &declType, nullptr, &notNull, &primaryKey, &autoIncrement) == SQLITE_OK
                && primaryKey && declType && QString::fromUtf8(declType).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                f.isKey = true;
        }
        fields_.push_back(f);
    }
    if (oneTable && !table.isEmpty()) {
        // The first key column found becomes keyColumn_. Without one, baseTable_ stays empty and
        // the list is read-only.
        for (int c = 0; c < n; ++c)
            if (fields_[size_t(c)].isKey && keyColumn_ < 0)
                keyColumn_ = c;
        if (keyColumn_ >= 0)
            baseTable_ = table;
    }
    // writeStatements_ exists exactly when baseTable_ is set, and every write path checks
    // isReadOnly before using it.
    writeStatements_ = baseTable_.isEmpty() ? nullptr : std::make_unique<WriteStatements>(fields_, keyColumn_);
}

void Dataset::open()
{
    if (isOpen())
        return;
    if (!connection_)
        throw DbError(QStringLiteral("数据集“%1”没有数据库连接。").arg(name_));
    Statement statement(connection_->handle(), joinSqlLines(sql_));
    // Checked before binding and stepping. Stepping a statement that returns no columns, such as
    // an UPDATE, would run it.
    if (statement.columnCount() == 0)
        throw DbError(QStringLiteral("该 SQL 语句不返回记录，不能打开数据集“%1”。").arg(name_));
    statement.bindNamed(params_);
    // Takes over the blocks left by the last close when there are any.
    std::shared_ptr<RowStore> store = spare_ ? std::shared_ptr<RowStore>(std::move(spare_)) : std::make_shared<RowStore>();
    const int columns = statement.columnCount();
    std::vector<StoredCell> cells(static_cast<size_t>(columns));
    while (statement.step()) {
        Row *row = store->records.add();
        row->serial = nextSerial_++;
        // readCells fills cells from the current step and returns the payload size that values.add
        // packs the row into.
        const size_t payload = PackedRow::readCells(statement.handle(), columns, cells.data());
        row->data = store->values.add(cells.data(), columns, payload);
        store->rows.push_back(row);
    }
    store->rows.shrink_to_fit();
    readFields(statement.handle());
    // Installed only after every row was read, so a failing step throws while the dataset is still
    // closed.
    store_ = std::move(store);
    pending_.clear();
    editBuffer_ = RowData();
    state_ = DatasetState::Browsing;
    view_ = nullptr;
    if (!filter_.isEmpty()) {
        try {
            // A bad filter closes the dataset again and rethrows; dropRows gives the blocks back
            // to spare_.
            applyFilter();
        } catch (...) {
            state_ = DatasetState::Closed;
            dropRows();
            throw;
        }
    }
    current_ = rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rowCount() == 0;
    notify(DatasetEvent::Opened);
    // AfterScroll fires only when there is a row to be on.
    if (rowCount() > 0)
        fire(Reaction::AfterScroll);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    fire(Reaction::BeforeClose); // an error here keeps the dataset open, rows and all
    state_ = DatasetState::Closed;
    view_ = nullptr;
    dropRows();
    pending_.clear();
    editBuffer_ = RowData();
    current_ = -1;
    bof_ = eof_ = true;
    notify(DatasetEvent::Closed);
}

void Dataset::execSql()
{
    if (!connection_)
        throw DbError(QStringLiteral("数据集“%1”没有数据库连接。").arg(name_));
    // Runs the text with the current params through the connection without opening the dataset;
    // rows already shown are not read again.
    connection_->execute(joinSqlLines(sql_), params_);
}

// --- navigation ---

void Dataset::moveTo(int row)
{
    requireOpen();
    // Checked before post, so a bad row number leaves an edit unposted.
    rowRef(row); // throws when there is no such row
    bof_ = eof_ = false;
    // Moving to the current row clears bof and eof but neither posts nor fires AfterScroll.
    if (row == current_)
        return;
    post();
    setCurrent(row);
    fire(Reaction::AfterScroll);
}

void Dataset::first()
{
    requireOpen();
    if (rowCount() == 0) {
        bof_ = eof_ = true;
        return;
    }
    post();
    setCurrent(0);
    bof_ = true;
    eof_ = false;
    fire(Reaction::AfterScroll);
}

void Dataset::last()
{
    requireOpen();
    if (rowCount() == 0) {
        bof_ = eof_ = true;
        return;
    }
    post();
    setCurrent(rowCount() - 1);
    bof_ = false;
    eof_ = false;
    fire(Reaction::AfterScroll);
}

void Dataset::next()
{
    requireOpen();
    if (current_ + 1 < rowCount()) {
        moveTo(current_ + 1);
        return;
    }
    // At the last row, next posts and sets eof but stays where it is and fires no AfterScroll.
    post();
    eof_ = true;
}

void Dataset::prior()
{
    requireOpen();
    if (current_ > 0) {
        moveTo(current_ - 1);
        return;
    }
    // At the first row, prior does the same, setting bof instead.
    post();
    bof_ = true;
}

// --- values ---

int Dataset::requireColumn(int column) const
{
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 列。").arg(name_).arg(column + 1));
    return column;
}

QVariant Dataset::value(int column) const
{
    requireOpen();
    requireColumn(column);
    // With no current row, the result is an invalid QVariant rather than an error.
    if (current_ < 0)
        return {};
    return ValueConversion(field(column)).typed(rowData(current_), column);
}

QVariant Dataset::valueAt(int row, int column) const
{
    // A bad column gives an empty value, but a bad row still throws in rowRef.
    if (column < 0 || column >= fieldCount())
        return {};
    return ValueConversion(field(column)).typed(rowData(row), column);
}

QString Dataset::textAt(int row, int column) const
{
    if (column < 0 || column >= fieldCount())
        return {};
    return ValueConversion(field(column)).text(rowData(row), column);
}

StoredCell Dataset::cellAt(int row, int column) const
{
    return rowData(row).cell(column);
}

QString Dataset::asString(int column) const
{
    requireOpen();
    requireColumn(column);
    return current_ < 0 ? QString() : textAt(current_, column);
}

bool Dataset::isNull(int column) const
{
    requireOpen();
    return current_ < 0 || rowData(current_).isNull(column);
}

qint64 Dataset::asInteger(int column) const
{
    requireOpen();
    requireColumn(column);
    return current_ < 0 ? 0 : ValueConversion(field(column)).integer(rowData(current_), column);
}

void Dataset::setValue(int column, const QVariant &value)
{
    requireWritable();
    requireColumn(column);
    const QVariant stored = ValueConversion(field(column)).stored(value); // refuse a bad value before anything changes
    // Editing starts at the first setValue. On an empty list, edit appends instead, so the value
    // goes into a new row.
    if (!isEditing())
        edit();
    editBuffer_ = editBuffer_.view().with(column, stored);
    // Only the columns marked here are compared, and later written, by post.
    editMask_ |= columnBit(column);
    notify(DatasetEvent::FieldChanged, current_, column);
}

void Dataset::revertValue(int column)
{
    requireOpen();
    requireColumn(column);
    if (!isEditing())
        return;
    editBuffer_ = editBuffer_.view().with(column, rowRef(current_).data.stored(column));
    if (column < 63) // a shared bit stands for the columns from 63 on: it stays
        editMask_ &= ~columnBit(column);
    notify(DatasetEvent::FieldChanged, current_, column);
}

// --- editing ---

void Dataset::edit()
{
    requireWritable();
    if (isEditing())
        return;
    if (rowCount() == 0) { // editing an empty list starts a new row
        append();
        return;
    }
    // The buffer is a copy. Posting stores a new arena entry rather than changing the old one, so
    // original can keep pointing at the values as read.
    editBuffer_ = RowData::copyOf(rowRef(current_).data);
    editMask_ = 0;
    state_ = DatasetState::Editing;
    notify(DatasetEvent::StateChanged, current_);
}

void Dataset::append()
{
    requireWritable();
    // Posts any edit first. In Immediate mode that write may throw, and then no row is added.
    post();
    rowsChanged();
    Row *row = store_->records.add();
    row->serial = nextSerial_++;
    editBuffer_ = RowData::nulls(fieldCount());
    // Until post stores the edited values, the row's store entry holds nulls.
    row->data = store_->values.add(editBuffer_);
    const int at = int(store_->rows.size());
    notify(DatasetEvent::RowAboutToBeInserted, at);
    store_->rows.push_back(row);
    notify(DatasetEvent::RowInserted, at);
    editMask_ = 0;
    state_ = DatasetState::Inserting;
    bof_ = eof_ = false;
    setCurrent(at);
    notify(DatasetEvent::StateChanged, at);
    fire(Reaction::NewRecord);
    fire(Reaction::AfterScroll);
}

void Dataset::post()
{
    if (!isEditing())
        return;
    deliver(DatasetEvent{DatasetEvent::UpdateRecord, current_}); // editors hand over what they hold
    // An editor's handover may itself post or cancel, which leaves nothing to do.
    if (!isEditing())
        return;
    rowsChanged();
    Row *row = store_->rows[size_t(current_)];
    if (state_ == DatasetState::Inserting) {
        row->data = store_->values.add(editBuffer_);
        row->status = RowStatus::Inserted;
        row->changed = editMask_;
        pending_.push_back(row);
    } else {
        // A column counts only when it was set and now differs. Example: setting a column from 5
        // to 7 and back to 5 leaves its bit clear, so nothing is written.
        uint64_t changed = 0;
        for (int c = 0; c < fieldCount(); ++c)
            if ((editMask_ & columnBit(c)) && !editBuffer_.view().sameCell(c, row->data))
                changed |= columnBit(c);
        if (changed) {
            // original is taken once, at the first change since the last write, so later edits
            // still expect the values as read.
            if (row->status == RowStatus::Unchanged) {
                row->original = row->data;
                row->status = RowStatus::Modified;
                pending_.push_back(row);
            }
            row->data = store_->values.add(editBuffer_);
            row->changed |= changed;
        }
    }
    state_ = DatasetState::Browsing;
    editBuffer_ = RowData();
    editMask_ = 0;
    notify(DatasetEvent::RowChanged, current_);
    notify(DatasetEvent::StateChanged, current_);
    // In Immediate mode the write runs while the list already shows the posted values. If it
    // throws, AfterPost does not run and the row stays pending.
    if (mode_ == WriteMode::Immediate && !pending_.empty())
        writePending();
    fire(Reaction::AfterPost);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (state_ == DatasetState::Inserting) {
        rowsChanged();
        const int at = current_;
        notify(DatasetEvent::RowAboutToBeRemoved, at);
        // The unposted row leaves the list only. It was never pending, and its record stays in the
        // arena.
        store_->rows.erase(store_->rows.begin() + at);
        state_ = DatasetState::Browsing;
        notify(DatasetEvent::RowRemoved, at);
        // Example: cancelling a new row at 4 in a list of 5 leaves 4 rows and makes row 3 current.
        // With no rows left, the current row becomes -1.
        setCurrent(std::min(at, rowCount() - 1));
        bof_ = eof_ = rowCount() == 0;
    } else {
        state_ = DatasetState::Browsing;
        notify(DatasetEvent::RowChanged, current_);
    }
    editBuffer_ = RowData();
    editMask_ = 0;
    notify(DatasetEvent::StateChanged, current_);
}

void Dataset::deleteRow()
{
    requireWritable();
    if (state_ == DatasetState::Inserting) { // deleting a row not yet posted drops it
        cancel();
        fire(Reaction::AfterScroll);
        return;
    }
    if (rowCount() == 0)
        throw DbError(QStringLiteral("数据集“%1”中没有记录，不能删除。").arg(name_));
    if (state_ == DatasetState::Editing) {
        state_ = DatasetState::Browsing;
        editBuffer_ = RowData();
        editMask_ = 0;
        notify(DatasetEvent::StateChanged, current_);
    }
    rowsChanged();
    const int at = current_;
    Row *row = store_->rows[size_t(at)];
    // A new row that was never written is just forgotten. A modified row keeps its place in
    // pending_, now as a delete.
    if (row->status == RowStatus::Inserted) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), row), pending_.end());
    } else {
        // An unchanged row becomes pending here; a modified row is already pending.
        if (row->status == RowStatus::Unchanged)
            pending_.push_back(row);
        row->status = RowStatus::Deleted;
    }
    notify(DatasetEvent::RowAboutToBeRemoved, at);
    store_->rows.erase(store_->rows.begin() + at);
    notify(DatasetEvent::RowRemoved, at);
    setCurrent(std::min(at, rowCount() - 1));
    bof_ = eof_ = rowCount() == 0;
    if (mode_ == WriteMode::Immediate && !pending_.empty())
        writePending();
    fire(Reaction::AfterScroll);
}

// --- writing ---

void Dataset::writePending()
{
    const std::vector<Row *> rows = pending_; // the batch, in the order the rows became pending
    sqlite3 *db = connection_ ? connection_->handle() : nullptr;
    if (!db)
        throw DbError(QStringLiteral("数据库连接没有打开。"));
    // Asks by key whether the row still exists, to tell a row deleted elsewhere from one changed
    // elsewhere.
    auto rowStored = [&](const QVariant &keyValue) {
        Statement exists(db, writeStatements_->existsSql());
        exists.bind(1, keyValue);
        return exists.step();
    };
    std::vector<std::pair<Row *, int64_t>> newKeys;
    std::vector<Row *> gone;              // changed rows no longer in the file
    Row *conflicted = nullptr;            // a changed row someone else changed first
    QStringList conflictedColumns;
    {
        Transaction transaction(*connection_);
        for (Row *row : rows) {
            WriteStatements::Write write;
            switch (row->status) {
            case RowStatus::Inserted: write = writeStatements_->insert(row->changed); break;
            case RowStatus::Modified: write = writeStatements_->update(row->changed); break;
            case RowStatus::Deleted: write = writeStatements_->remove(); break;
            case RowStatus::Unchanged: continue;
            }
            if (write.sql.isEmpty())
                continue; // a change of no written column
            Statement statement(db, write.sql);
            writeStatements_->bind(statement, write, row->data, row->original);
            // An engine error throws from step. The guard then ends uncommitted, and nothing in
            // the list has changed yet.
            statement.step();
            if (row->status == RowStatus::Inserted) {
                // Keys are collected now but applied only after the commit, so a failed batch
                // leaves new rows pending and without keys.
                newKeys.emplace_back(row, sqlite3_last_insert_rowid(db));
            } else if (row->status == RowStatus::Modified && sqlite3_changes(db) != 1) {
                if (!rowStored(row->data.stored(keyColumn_))) {
                    gone.push_back(row); // nothing left to save it to
                    continue;
                }
                conflicted = row;
                for (int c : write.columns) {
                    const QString caption = fieldCaption(fields_[size_t(c)].name);
                    conflictedColumns << (caption.isEmpty() ? fields_[size_t(c)].name : caption);
                }
                break; // the batch fails: rolled back as the transaction ends uncommitted
            }
        }
        // A gone row does not stop the commit: the rest of the batch is saved, and the gone row is
        // cleared with the others below.
        if (!conflicted)
            transaction.commit();
    }
    if (conflicted) {
        // The other program's values stand: this change is dropped and the row shows
        // what the file holds now, so the user sees it and a reload never fails on it.
        const PackedRow asRead = std::exchange(conflicted->original, PackedRow());
        conflicted->status = RowStatus::Unchanged;
        conflicted->changed = 0;
        pending_.erase(std::remove(pending_.begin(), pending_.end(), conflicted), pending_.end());
        // Found by serial, because deletions or a filter may have shifted its position.
        const int at = indexOfSerial(conflicted->serial);
        try {
            rereadRow(at);
        } catch (const DbError &) {
            // The file is busy with the other program's write: the row shows the values
            // as read instead, never the dropped change as if it were saved, and the
            // user is still told of the conflict rather than of the lock.
            rowsChanged();
            conflicted->data = asRead;
            if (at >= 0)
                notify(DatasetEvent::RowChanged, at);
        }
        throw DbError(QStringLiteral("这条记录在读取之后已被其他用户或程序修改（%1），为了不覆盖别人的修改，"
                                     "您对它的修改没有保存。现在显示的是数据库中的内容，需要时请重新修改。")
                          .arg(conflictedColumns.join(QStringLiteral("、"))));
    }
    // Only now, with everything stored, do the rows stop being pending.
    for (auto &[row, newKey] : newKeys)
        row->data = store_->values.add(row->data.with(keyColumn_, QVariant(qlonglong(newKey))));
    // Every row of the batch leaves pending here, gone and deleted rows included.
    for (Row *row : rows) {
        row->status = RowStatus::Unchanged;
        row->changed = 0;
        row->original = PackedRow();
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const Row *r) { return r->status == RowStatus::Unchanged; }),
                   pending_.end());
    if (!newKeys.empty()) {
        rowsChanged();
        // Found first: an observer told of one row may close the list, rows and all.
        std::vector<int> keyed;
        for (auto &[row, newKey] : newKeys)
            keyed.push_back(indexOfSerial(row->serial));
        // Checked for each row, because an observer told of one row may have closed the list.
        for (int at : keyed)
            if (at >= 0 && isOpen())
                notify(DatasetEvent::RowChanged, at);
    }
    // Reported as a notice rather than an error, because everything else in the batch was saved.
    if (!gone.empty())
        connection_->notice(goneRowsNotice(int(gone.size())));
}

QString Dataset::goneRowsNotice(int count)
{
    // One gone row gives the sentence alone; three add the total of three after it.
    return QStringLiteral("要保存的记录在数据库中已不存在（可能已被删除），对它的修改无处保存，已经放弃。%1")
        .arg(count > 1 ? QStringLiteral("（共 %1 条记录）").arg(count) : QString());
}

int Dataset::indexOfSerial(uint64_t serial) const
{
    // A linear search through the shown rows, repeated for each lookup.
    for (int i = 0; i < rowCount(); ++i)
        if (rowRef(i).serial == serial)
            return i;
    return -1;
}

void Dataset::rereadRow(int at)
{
    // Only an unchanged row with a key, in a writable list that no clone shares, is read again, so
    // pending rows keep the user's values.
    if (isReadOnly() || rowsShared() || at < 0 || at >= rowCount())
        return;
    Row &row = rowRef(at);
    if (row.data.isNull(keyColumn_) || row.status != RowStatus::Unchanged)
        return;
    const WriteStatements::Write read = writeStatements_->reread();
    Statement statement(connection_->handle(), read.sql);
    statement.bind(1, row.data.stored(keyColumn_));
    if (!statement.step())
        return; // gone from the file meanwhile: the list keeps what it showed
    const std::vector<int> &columns = read.columns;
    const RowData fresh = RowData::fromStatement(statement.handle(), int(columns.size()));
    RowData merged = RowData::copyOf(row.data);
    // Only differing cells are replaced. Even so, the row gets a new arena entry and RowChanged is
    // sent when nothing differed.
    for (size_t i = 0; i < columns.size(); ++i)
        if (!sameValue(merged.view().cell(columns[i]), fresh.view().cell(int(i))))
            merged = merged.view().with(columns[i], fresh.view().stored(int(i)));
    rowsChanged();
    row.data = store_->values.add(merged);
    notify(DatasetEvent::RowChanged, at);
}

void Dataset::writePendingRows()
{
    requireOpen();
    if (isEditing())
        post(); // runs after-post, which may already write
    // An after-post reaction may have closed the list.
    if (!isOpen())
        return;
    if (!pending_.empty())
        writePending();
    // Everything is stored: a file the other program holds just now only keeps the
    // row showing what was written here a while longer, which is no failure to report.
    try {
        if (current_ >= 0)
            rereadRow(current_);
    } catch (const DbError &) {
    }
}

// --- reactions ---

void Dataset::setReaction(Reaction reaction, Handler handler)
{
    // Setting an empty handler turns that reaction off.
    reactions_[int(reaction)] = std::move(handler);
}

Dataset::Handler Dataset::reaction(Reaction reaction) const
{
    return reactions_[int(reaction)];
}

void Dataset::runReaction(Reaction reaction)
{
    // Lets a caller run a reaction just as the dataset would.
    fire(reaction);
}

// --- bookmarks ---

Bookmark Dataset::bookmark() const
{
    return bookmarkAt(current_);
}

Bookmark Dataset::bookmarkAt(int at) const
{
    if (!isOpen() || at < 0 || at >= rowCount())
        return {};
    const Row &row = rowRef(at);
    Bookmark b;
    b.serial = row.serial;
    // The key is kept when the row has an integer one, so the bookmark still finds the row after a
    // reopen gives it a new serial. A row without a key, such as a new row not yet written, is
    // matched by serial only.
    if (keyColumn_ >= 0 && row.data.type(keyColumn_) == StoredType::Integer) {
        b.hasKey = true;
        b.key = row.data.integer(keyColumn_);
    }
    return b;
}

static int findBookmark(const Dataset &ds, const Bookmark &b, int keyColumn,
                        const std::function<PackedRow(int)> &data, const std::function<uint64_t(int)> &serial)
{
    for (int i = 0; i < ds.rowCount(); ++i) {
        // When a key is used the serial is ignored. If the list has no key column, a keyed
        // bookmark falls back to matching by serial.
        if (b.hasKey && keyColumn >= 0) {
            const PackedRow d = data(i);
            if (d.type(keyColumn) == StoredType::Integer && d.integer(keyColumn) == b.key)
                return i;
        } else if (serial(i) == b.serial) {
            return i;
        }
    }
    return -1;
}

bool Dataset::bookmarkValid(const Bookmark &b) const
{
    if (!isOpen() || !b.isValid())
        return false;
    return findBookmark(*this, b, keyColumn_, [this](int i) { return rowRef(i).data; },
                        [this](int i) { return rowRef(i).serial; }) >= 0;
}

void Dataset::gotoBookmark(const Bookmark &b)
{
    requireOpen();
    // An invalid bookmark gives -1, so it throws just as a row that no longer exists does.
    const int at = b.isValid()
        ? findBookmark(*this, b, keyColumn_, [this](int i) { return rowRef(i).data; },
                       [this](int i) { return rowRef(i).serial; })
        : -1;
    if (at < 0)
        throw DbError(QStringLiteral("书签所指的记录已不存在。"));
    // The row is found before posting. In Immediate mode the post's write may still throw, and
    // then the list stays where it was.
    post();
    if (at != current_)
        setCurrent(at);
    bof_ = eof_ = false;
    fire(Reaction::AfterScroll);
}

// --- clones and filters ---

std::unique_ptr<Dataset> Dataset::clone() const
{
    requireOpen();
    // Writing them would change rows the clone shares.
    if (hasUnwrittenChanges())
        throw DbError(QStringLiteral("数据集“%1”还有没有写入的修改，不能复制。").arg(name_));
    // The clone registers with the connection and has its own observers, reactions and filter. It
    // shares the store, and so the rows, and it is read-only.
    auto copy = std::make_unique<Dataset>(*connection_, WriteMode::Batch, name_);
    copy->fields_ = fields_;
    copy->store_ = store_;
    copy->readOnlyClone_ = true;
    copy->keyColumn_ = keyColumn_;
    copy->baseTable_ = baseTable_;
    copy->state_ = DatasetState::Browsing;
    copy->current_ = copy->rowCount() > 0 ? 0 : -1;
    copy->bof_ = true;
    copy->eof_ = copy->rowCount() == 0;
    return copy;
}

void Dataset::setFilter(const QString &filter)
{
    // While closed, the filter is only stored for the next open. While open it is applied at once,
    // the first row becomes current, and Opened is sent so that views rebuild.
    filter_ = filter.trimmed();
    if (isOpen()) {
        applyFilter();
        current_ = rowCount() > 0 ? 0 : -1;
        bof_ = true;
        eof_ = rowCount() == 0;
        notify(DatasetEvent::Opened);
    }
}

void Dataset::applyFilter()
{
    view_ = nullptr;
    if (filter_.isEmpty())
        return;
    // Allowed only on read-only lists with nothing being edited or pending, because the index
    // holds row positions that a write would shift.
    if (!isReadOnly() || isEditing() || !pending_.empty())
        throw DbError(QStringLiteral("数据集“%1”可以修改，不能设置过滤条件。").arg(name_));
    const qsizetype eq = filter_.indexOf(QLatin1Char('='));
    // Example: "NAME = Li" gives the column NAME and the value Li. Text without '=', or starting
    // with '=', is refused.
    if (eq <= 0)
        throw DbError(QStringLiteral("过滤条件“%1”无效：应为 字段=值。").arg(filter_));
    const int column = requireField(QStringView(filter_).left(eq).trimmed().toString());
    const QStringView value = QStringView(filter_).mid(eq + 1).trimmed();
    // Points into the store's index, which lives as long as the store does.
    view_ = &store_->indexFor(column).rowsMatching(value);
}

// --- the view that shows the rows ---

void Dataset::setRowView(const RowView *view)
{
    rowView_ = view;
    shownRowsChanged();
}

void Dataset::shownRowsChanged()
{
    notify(DatasetEvent::ShownRowsChanged, current_);
}

bool Dataset::currentRowShown() const
{
    // With a row view attached, the view decides; without one, every row in the list counts as
    // shown.
    return isOpen() && current_ >= 0 && current_ < rowCount() && (!rowView_ || rowView_->showsRow(current_));
}

// --- bound controls ---

void Dataset::disableControls()
{
    // Calls nest: events resume only once every disable has been matched by an enable.
    ++disabled_;
}

void Dataset::enableControls()
{
    // Extra enables are ignored, so the count cannot go below zero.
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0)
        notify(DatasetEvent::Refresh, current_);
}

void Dataset::addObserver(DatasetObserver *observer)
{
    // Duplicates are ignored, so one removeObserver call is enough.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Dataset::removeObserver(DatasetObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace data
