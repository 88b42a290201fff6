#include "Dataset.h"

#include "Connection.h"
#include "DateText.h"
#include "DbError.h"
#include "JetFunctions.h"
#include "SqlText.h"
#include "Transaction.h"

#include <algorithm>
#include <sqlcipher/sqlite3.h>

namespace data {

struct Dataset::Row {
    uint64_t serial = 0;                // identity for bookmarks while the row has no key
    RowStatus status = RowStatus::Unchanged;
    uint64_t changed = 0;               // columns to write (bit 63 stands for 63 and above)
    RowData data;                       // the posted values
    RowData original;                   // while Modified: the values as read, which the write expects to find
};

struct Dataset::RowStore {
    std::vector<std::shared_ptr<Row>> rows;
    // Filter indexes, built once per column on first use: value -> row positions, in
    // row order. Integer cells are keyed by number, everything else by its text. Node
    // containers, so a filtered clone can point into them while the store lives.
    struct Index {
        std::unordered_map<int64_t, std::vector<int>> numbers;
        std::unordered_map<QString, std::vector<int>> texts;
    };
    std::unordered_map<int, Index> indexes;

    const Index &indexFor(int column)
    {
        auto it = indexes.find(column);
        if (it == indexes.end()) {
            Index index;
            for (int i = 0; i < int(rows.size()); ++i) {
                const RowData &data = rows[size_t(i)]->data;
                switch (data.type(column)) {
                case StoredType::Null: break;
                case StoredType::Integer: index.numbers[data.integer(column)].push_back(i); break;
                default: index.texts[data.text(column)].push_back(i); break;
                }
            }
            it = indexes.emplace(column, std::move(index)).first;
        }
        return it->second;
    }
};

static uint64_t columnBit(int column)
{
    return uint64_t(1) << std::min(column, 63);
}

Dataset::Dataset(Connection &connection, WriteMode mode, QString name)
    : connection_(&connection), mode_(mode), name_(std::move(name))
{
    connection_->attach(this);
}

Dataset::~Dataset()
{
    deliver(DatasetEvent{DatasetEvent::Destroyed});
    if (connection_)
        connection_->detach(this);
}

void Dataset::connectionGone()
{
    connection_ = nullptr;
    state_ = DatasetState::Closed;
    store_.reset();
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

void Dataset::setParam(const QString &name, const QVariant &value)
{
    params_.insert(name, value);
}

// --- helpers ---

void Dataset::notify(DatasetEvent::Kind kind, int row, int column) const
{
    if (disabled_ > 0)
        return;
    deliver(DatasetEvent{kind, row, column});
}

void Dataset::deliver(const DatasetEvent &event) const
{
    const std::vector<DatasetObserver *> observers = observers_;
    for (DatasetObserver *o : observers)
        if (std::find(observers_.begin(), observers_.end(), o) != observers_.end())
            o->datasetEvent(*this, event);
}

void Dataset::fire(Reaction reaction)
{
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
    return readOnlyClone_ || baseTable_.isEmpty() || keyColumn_ < 0;
}

void Dataset::requireWritable() const
{
    requireOpen();
    if (isReadOnly())
        throw DbError(QStringLiteral("数据集“%1”是只读的，不能修改。").arg(name_));
}

void Dataset::detachStore()
{
    // Clones keep the store they were made from, indexes and all; this dataset goes on
    // with a copy of the row list and builds indexes anew when it needs them.
    if (store_.use_count() > 1)
        store_ = std::make_shared<RowStore>(RowStore{store_->rows, {}});
    else
        store_->indexes.clear();
}

int Dataset::rowCount() const
{
    if (!store_)
        return 0;
    return view_ ? int(view_->size()) : int(store_->rows.size());
}

int Dataset::recordCount() const
{
    return rowCount() - (state_ == DatasetState::Inserting ? 1 : 0);
}

Dataset::Row &Dataset::rowRef(int row) const
{
    if (!store_ || row < 0 || row >= rowCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 行。").arg(name_).arg(row + 1));
    return *store_->rows[size_t(view_ ? (*view_)[size_t(row)] : row)];
}

const RowData &Dataset::rowData(int row) const
{
    if (row == current_ && isEditing())
        return editBuffer_;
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
    if (index < 0)
        throw DbError(QStringLiteral("数据集“%1”中没有字段“%2”。").arg(name_, name));
    return index;
}

void Dataset::setCurrent(int row)
{
    current_ = row;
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
        if (!f.originTable.isEmpty()) {
            // A row is written back only when every column is a plain column of one
            // table under its own name (so a view or an alias never writes elsewhere).
            if (table.isEmpty())
                table = f.originTable;
            if (f.originTable.compare(table, Qt::CaseInsensitive) != 0
                || f.originColumn.compare(f.name, Qt::CaseInsensitive) != 0)
                oneTable = false;
            const char *declType = nullptr;
            int notNull = 0, primaryKey = 0, autoIncrement = 0;
            if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt), sqlite3_column_database_name(stmt, c),
                                              f.originTable.toUtf8().constData(), f.originColumn.toUtf8().constData(),
                                              &declType, nullptr, &notNull, &primaryKey, &autoIncrement) == SQLITE_OK
                && primaryKey && declType && QString::fromUtf8(declType).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                f.isKey = true;
        }
        fields_.push_back(f);
    }
    if (oneTable && !table.isEmpty()) {
        for (int c = 0; c < n; ++c)
            if (fields_[size_t(c)].isKey && keyColumn_ < 0)
                keyColumn_ = c;
        if (keyColumn_ >= 0)
            baseTable_ = table;
    }
}

void Dataset::open()
{
    if (isOpen())
        return;
    if (!connection_)
        throw DbError(QStringLiteral("数据集“%1”没有数据库连接。").arg(name_));
    Statement statement(connection_->handle(), joinSqlLines(sql_));
    if (statement.columnCount() == 0)
        throw DbError(QStringLiteral("该 SQL 语句不返回记录，不能打开数据集“%1”。").arg(name_));
    statement.bindNamed(params_);
    auto store = std::make_shared<RowStore>();
    const int columns = statement.columnCount();
    while (statement.step()) {
        auto row = std::make_shared<Row>();
        row->serial = nextSerial_++;
        row->data = RowData::fromStatement(statement.handle(), columns);
        store->rows.push_back(std::move(row));
    }
    readFields(statement.handle());
    store_ = std::move(store);
    pending_.clear();
    editBuffer_ = RowData();
    state_ = DatasetState::Browsing;
    view_ = nullptr;
    if (!filter_.isEmpty()) {
        try {
            applyFilter();
        } catch (...) {
            state_ = DatasetState::Closed;
            store_.reset();
            throw;
        }
    }
    current_ = rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rowCount() == 0;
    notify(DatasetEvent::Opened);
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
    store_.reset();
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
    connection_->execute(joinSqlLines(sql_), params_);
}

// --- navigation ---

void Dataset::moveTo(int row)
{
    requireOpen();
    if (row < 0 || row >= rowCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 行。").arg(name_).arg(row + 1));
    bof_ = eof_ = false;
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
    post();
    bof_ = true;
}

// --- values ---

QVariant Dataset::typedValue(const RowData &data, int column) const
{
    const StoredType type = data.type(column);
    if (type == StoredType::Null)
        return {};
    switch (fields_[size_t(column)].kind) {
    case FieldKind::Text:
    case FieldKind::Memo:
        return data.text(column);
    case FieldKind::Boolean:
        if (type == StoredType::Integer)
            return data.integer(column) != 0;
        if (type == StoredType::Real)
            return data.real(column) != 0;
        break;
    case FieldKind::Date: {
        const QString text = data.text(column);
        const QDate d = parseStoredDate(text);
        return d.isValid() ? QVariant(d) : QVariant(text);
    }
    case FieldKind::DateTime: {
        const QString text = data.text(column);
        const QDateTime m = parseStoredDateTime(text);
        return m.isValid() ? QVariant(m) : QVariant(text);
    }
    case FieldKind::Time: {
        const QString text = data.text(column);
        const QTime t = parseStoredTime(text);
        return t.isValid() ? QVariant(t) : QVariant(text);
    }
    default:
        break;
    }
    return data.stored(column); // numbers and untyped values as stored
}

QVariant Dataset::value(int column) const
{
    requireOpen();
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 列。").arg(name_).arg(column + 1));
    if (current_ < 0)
        return {};
    return typedValue(rowData(current_), column);
}

QVariant Dataset::valueAt(int row, int column) const
{
    if (column < 0 || column >= fieldCount())
        return {};
    return typedValue(rowData(row), column);
}

QString Dataset::textAt(int row, int column) const
{
    if (column < 0 || column >= fieldCount())
        return {};
    switch (fields_[size_t(column)].kind) {
    case FieldKind::Date: case FieldKind::DateTime: case FieldKind::Time: case FieldKind::Boolean:
        break;
    default:
        return rowData(row).text(column); // texts and numbers read as stored
    }
    const QVariant v = typedValue(rowData(row), column);
    switch (v.typeId()) {
    case QMetaType::QDate: return programDate(v.toDate());
    case QMetaType::QDateTime: return programDateTime(v.toDateTime());
    case QMetaType::QTime: return programTime(v.toTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return rowData(row).text(column);
    }
}

QString Dataset::asString(int column) const
{
    requireOpen();
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 列。").arg(name_).arg(column + 1));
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
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 列。").arg(name_).arg(column + 1));
    if (current_ < 0)
        return 0;
    const RowData &data = rowData(current_);
    switch (data.type(column)) {
    case StoredType::Null: return 0;
    case StoredType::Integer: return data.integer(column);
    case StoredType::Real: return qRound64(data.real(column));
    default: break;
    }
    bool ok = false;
    const qint64 v = data.text(column).trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(QStringLiteral("字段“%1”的值“%2”不是有效的整数。").arg(fields_[size_t(column)].name, data.text(column)));
    return v;
}

QVariant Dataset::storedFor(int column, const QVariant &value) const
{
    const Field &f = fields_[size_t(column)];
    if (!value.isValid() || value.isNull())
        return f.kind == FieldKind::Boolean ? QVariant(qlonglong(0)) : QVariant(); // yes/no is never null
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    auto refuse = [&](const QString &what) -> QVariant {
        throw DbError(QStringLiteral("“%1”不是有效的%2（字段“%3”）。").arg(value.toString(), what, f.name));
    };
    switch (f.kind) {
    case FieldKind::Integer: {
        if (isText && text.isEmpty())
            return {};
        bool ok = false;
        const qlonglong v = isText ? text.toLongLong(&ok) : value.toLongLong(&ok);
        return ok ? QVariant(v) : refuse(QStringLiteral("整数"));
    }
    case FieldKind::Real: {
        if (isText && text.isEmpty())
            return {};
        bool ok = false;
        const double v = value.toDouble(&ok);
        return ok ? QVariant(v) : refuse(QStringLiteral("数字"));
    }
    case FieldKind::Boolean:
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    case FieldKind::Date:
    case FieldKind::DateTime: {
        QDateTime moment;
        if (value.typeId() == QMetaType::QDate)
            moment = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.typeId() == QMetaType::QDateTime)
            moment = value.toDateTime();
        else if (isText && text.isEmpty())
            return {};
        else
            moment = parseProgramDateTime(value.toString());
        if (!moment.isValid())
            return refuse(QStringLiteral("日期"));
        return f.kind == FieldKind::Date ? storedDate(moment.date()) : storedDateTime(moment);
    }
    case FieldKind::Time: {
        QTime time;
        if (value.typeId() == QMetaType::QTime)
            time = value.toTime();
        else if (value.typeId() == QMetaType::QDateTime)
            time = value.toDateTime().time();
        else if (isText && text.isEmpty())
            return {};
        else
            time = parseStoredTime(value.toString());
        return time.isValid() ? QVariant(storedTime(time)) : refuse(QStringLiteral("时间"));
    }
    case FieldKind::Text:
    case FieldKind::Memo:
        return value.toString();
    default:
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime
            || value.typeId() == QMetaType::QTime || value.typeId() == QMetaType::Bool)
            return storedParameterText(value);
        return value;
    }
}

void Dataset::setValue(int column, const QVariant &value)
{
    requireWritable();
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("数据集“%1”没有第 %2 列。").arg(name_).arg(column + 1));
    const QVariant stored = storedFor(column, value); // refuse a bad value before anything changes
    if (!isEditing())
        edit();
    editBuffer_ = editBuffer_.with(column, stored);
    editMask_ |= columnBit(column);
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
    editBuffer_ = rowRef(current_).data;
    editMask_ = 0;
    state_ = DatasetState::Editing;
    notify(DatasetEvent::StateChanged, current_);
}

void Dataset::append()
{
    requireWritable();
    post();
    detachStore();
    auto row = std::make_shared<Row>();
    row->serial = nextSerial_++;
    row->data = RowData::nulls(fieldCount());
    const int at = int(store_->rows.size());
    notify(DatasetEvent::RowAboutToBeInserted, at);
    store_->rows.push_back(row);
    notify(DatasetEvent::RowInserted, at);
    editBuffer_ = row->data;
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
    if (!isEditing())
        return;
    detachStore();
    const std::shared_ptr<Row> row = store_->rows[size_t(current_)];
    if (state_ == DatasetState::Inserting) {
        row->data = editBuffer_;
        row->status = RowStatus::Inserted;
        row->changed = editMask_;
        pending_.push_back(row);
    } else {
        uint64_t changed = 0;
        for (int c = 0; c < fieldCount(); ++c)
            if ((editMask_ & columnBit(c)) && !editBuffer_.sameCell(c, row->data))
                changed |= columnBit(c);
        if (changed) {
            if (row->status == RowStatus::Unchanged) {
                row->original = row->data;
                row->status = RowStatus::Modified;
                pending_.push_back(row);
            }
            row->data = editBuffer_;
            row->changed |= changed;
        }
    }
    state_ = DatasetState::Browsing;
    editBuffer_ = RowData();
    editMask_ = 0;
    notify(DatasetEvent::RowChanged, current_);
    notify(DatasetEvent::StateChanged, current_);
    if (mode_ == WriteMode::Immediate && !pending_.empty())
        writePending();
    fire(Reaction::AfterPost);
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    if (state_ == DatasetState::Inserting) {
        detachStore();
        const int at = current_;
        notify(DatasetEvent::RowAboutToBeRemoved, at);
        store_->rows.erase(store_->rows.begin() + at);
        state_ = DatasetState::Browsing;
        notify(DatasetEvent::RowRemoved, at);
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
    detachStore();
    const int at = current_;
    const std::shared_ptr<Row> row = store_->rows[size_t(at)];
    if (row->status == RowStatus::Inserted) {
        pending_.erase(std::remove(pending_.begin(), pending_.end(), row), pending_.end());
    } else {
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

static QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

void Dataset::writePending()
{
    const std::vector<std::shared_ptr<Row>> rows = pending_; // the batch, in the order the rows became pending
    sqlite3 *db = connection_ ? connection_->handle() : nullptr;
    if (!db)
        throw DbError(QStringLiteral("数据库连接没有打开。"));
    const QString table = quotedName(fields_[size_t(keyColumn_)].originTable);
    const QString key = quotedName(fields_[size_t(keyColumn_)].originColumn);
    auto writes = [&](const Row &row, int c) {
        return c != keyColumn_ && !fields_[size_t(c)].originColumn.isEmpty() && (row.changed & columnBit(c));
    };
    auto rowStored = [&](const QVariant &keyValue) {
        Statement exists(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(table, key));
        exists.bind(1, keyValue);
        return exists.step();
    };
    std::vector<std::pair<Row *, int64_t>> newKeys;
    std::vector<Row *> gone;              // changed rows no longer in the file
    std::shared_ptr<Row> conflicted;      // a changed row someone else changed first
    QStringList conflictedColumns;
    {
        Transaction transaction(*connection_);
        for (const std::shared_ptr<Row> &row : rows) {
            QStringList names;
            std::vector<int> columns;
            for (int c = 0; c < fieldCount(); ++c)
                if (writes(*row, c)) {
                    names << quotedName(fields_[size_t(c)].originColumn);
                    columns.push_back(c);
                }
            QString sql;
            switch (row->status) {
            case RowStatus::Inserted:
                sql = names.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')));
                break;
            case RowStatus::Modified:
                if (names.isEmpty())
                    continue;
                // Optimistic locking: the change goes in only where the columns it
                // changes still hold what was read, so nobody's value is overwritten.
                sql = QStringLiteral("UPDATE %1 SET %2=? WHERE %3=? AND %4 IS ?")
                          .arg(table, names.join(QStringLiteral("=?,")), key, names.join(QStringLiteral(" IS ? AND ")));
                break;
            case RowStatus::Deleted:
                sql = QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(table, key);
                columns.clear();
                break;
            case RowStatus::Unchanged:
                continue;
            }
            Statement statement(db, sql);
            int bindAt = 1;
            for (int c : columns)
                statement.bind(bindAt++, row->data.stored(c));
            if (row->status != RowStatus::Inserted)
                statement.bind(bindAt++, row->data.stored(keyColumn_));
            if (row->status == RowStatus::Modified)
                for (int c : columns)
                    statement.bind(bindAt++, row->original.stored(c));
            statement.step();
            if (row->status == RowStatus::Inserted) {
                newKeys.emplace_back(row.get(), sqlite3_last_insert_rowid(db));
            } else if (row->status == RowStatus::Modified && sqlite3_changes(db) != 1) {
                if (!rowStored(row->data.stored(keyColumn_))) {
                    gone.push_back(row.get()); // nothing left to save it to
                    continue;
                }
                conflicted = row;
                for (int c : columns)
                    conflictedColumns << fields_[size_t(c)].name;
                break; // the batch fails: rolled back as the transaction ends uncommitted
            }
        }
        if (!conflicted)
            transaction.commit();
    }
    if (conflicted) {
        // The other program's values stand: this change is dropped and the row shows
        // what the file holds now, so the user sees it and a reload never fails on it.
        conflicted->status = RowStatus::Unchanged;
        conflicted->changed = 0;
        conflicted->original = RowData();
        pending_.erase(std::remove(pending_.begin(), pending_.end(), conflicted), pending_.end());
        const int at = indexOfSerial(conflicted->serial);
        rereadRow(at);
        throw DbError(QStringLiteral("这条记录在读取之后已被其他用户或程序修改（%1），为了不覆盖别人的修改，"
                                     "您对它的修改没有保存。现在显示的是数据库中的内容，需要时请重新修改。")
                          .arg(conflictedColumns.join(QStringLiteral("、"))));
    }
    // Only now, with everything stored, do the rows stop being pending.
    for (auto &[row, newKey] : newKeys)
        row->data = row->data.with(keyColumn_, QVariant(qlonglong(newKey)));
    for (const std::shared_ptr<Row> &row : rows) {
        row->status = RowStatus::Unchanged;
        row->changed = 0;
        row->original = RowData();
    }
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                  [](const std::shared_ptr<Row> &r) { return r->status == RowStatus::Unchanged; }),
                   pending_.end());
    if (!newKeys.empty()) {
        detachStore();
        for (auto &[row, newKey] : newKeys) {
            const int at = indexOfSerial(row->serial);
            if (at >= 0)
                notify(DatasetEvent::RowChanged, at);
        }
    }
    // Told last, with the dataset consistent again: the notice may open a box.
    if (!gone.empty())
        connection_->notice(QStringLiteral("要保存的记录在数据库中已不存在（可能已被删除），对它的修改无处保存，已经放弃。%1")
                                .arg(gone.size() > 1 ? QStringLiteral("（共 %1 条记录）").arg(gone.size()) : QString()));
}

int Dataset::indexOfSerial(uint64_t serial) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (rowRef(i).serial == serial)
            return i;
    return -1;
}

void Dataset::rereadRow(int at)
{
    if (isReadOnly() || at < 0 || at >= rowCount())
        return;
    Row &row = rowRef(at);
    if (row.data.isNull(keyColumn_) || row.status != RowStatus::Unchanged)
        return;
    QStringList names;
    std::vector<int> columns;
    for (int c = 0; c < fieldCount(); ++c)
        if (!fields_[size_t(c)].originColumn.isEmpty()) {
            names << quotedName(fields_[size_t(c)].originColumn);
            columns.push_back(c);
        }
    Statement statement(connection_->handle(),
                        QStringLiteral("SELECT %1 FROM %2 WHERE %3=?")
                            .arg(names.join(QLatin1Char(',')), quotedName(baseTable_),
                                 quotedName(fields_[size_t(keyColumn_)].originColumn)));
    statement.bind(1, row.data.stored(keyColumn_));
    if (!statement.step())
        return; // gone from the file meanwhile: the list keeps what it showed
    const RowData fresh = RowData::fromStatement(statement.handle(), int(columns.size()));
    RowData merged = row.data;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!merged.sameCell(columns[i], fresh) || merged.type(columns[i]) != fresh.type(int(i)))
            merged = merged.with(columns[i], fresh.stored(int(i)));
    detachStore();
    row.data = std::move(merged);
    notify(DatasetEvent::RowChanged, at);
}

void Dataset::writePendingRows()
{
    requireOpen();
    if (isEditing())
        post(); // runs after-post, which may already write
    if (!isOpen())
        return;
    if (!pending_.empty())
        writePending();
    if (current_ >= 0)
        rereadRow(current_);
}

// --- reactions ---

void Dataset::setReaction(Reaction reaction, Handler handler)
{
    reactions_[int(reaction)] = std::move(handler);
}

Dataset::Handler Dataset::reaction(Reaction reaction) const
{
    return reactions_[int(reaction)];
}

void Dataset::runReaction(Reaction reaction)
{
    fire(reaction);
}

// --- bookmarks ---

Bookmark Dataset::bookmark() const
{
    if (!isOpen() || current_ < 0)
        return {};
    const Row &row = rowRef(current_);
    Bookmark b;
    b.serial = row.serial;
    if (keyColumn_ >= 0 && row.data.type(keyColumn_) == StoredType::Integer) {
        b.hasKey = true;
        b.key = row.data.integer(keyColumn_);
    }
    return b;
}

static int findBookmark(const Dataset &ds, const Bookmark &b, int keyColumn,
                        const std::function<const RowData &(int)> &data, const std::function<uint64_t(int)> &serial)
{
    for (int i = 0; i < ds.rowCount(); ++i) {
        if (b.hasKey && keyColumn >= 0) {
            const RowData &d = data(i);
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
    return findBookmark(*this, b, keyColumn_, [this](int i) -> const RowData & { return rowRef(i).data; },
                        [this](int i) { return rowRef(i).serial; }) >= 0;
}

void Dataset::gotoBookmark(const Bookmark &b)
{
    requireOpen();
    const int at = b.isValid()
        ? findBookmark(*this, b, keyColumn_, [this](int i) -> const RowData & { return rowRef(i).data; },
                       [this](int i) { return rowRef(i).serial; })
        : -1;
    if (at < 0)
        throw DbError(QStringLiteral("书签所指的记录已不存在。"));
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
    if (!isReadOnly() || isEditing() || !pending_.empty())
        throw DbError(QStringLiteral("数据集“%1”可以修改，不能设置过滤条件。").arg(name_));
    const qsizetype eq = filter_.indexOf(QLatin1Char('='));
    if (eq <= 0)
        throw DbError(QStringLiteral("过滤条件“%1”无效：应为 字段=值。").arg(filter_));
    const int column = requireField(QStringView(filter_).left(eq).trimmed().toString());
    const QStringView value = QStringView(filter_).mid(eq + 1).trimmed();
    const RowStore::Index &index = store_->indexFor(column);
    static const std::vector<int> none;
    view_ = &none;
    QString text;
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))) {
        text = value.mid(1, value.size() - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
    } else {
        bool isNumber = false;
        const qlonglong number = value.toLongLong(&isNumber); // "05" finds 5
        if (isNumber) {
            const auto found = index.numbers.find(number);
            if (found != index.numbers.end()) {
                view_ = &found->second;
                return;
            }
        }
        text = value.toString();
    }
    const auto found = index.texts.find(text);
    if (found != index.texts.end())
        view_ = &found->second;
}

// --- bound controls ---

void Dataset::disableControls()
{
    ++disabled_;
}

void Dataset::enableControls()
{
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0)
        notify(DatasetEvent::Refresh, current_);
}

void Dataset::addObserver(DatasetObserver *observer)
{
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void Dataset::removeObserver(DatasetObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace data
