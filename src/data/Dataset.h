// A cursor over the rows of one SQL text, all fetched into memory when it opens.
// It is the model behind every list and editor: states (closed, browsing, editing,
// inserting), posting, an immediate or batch write mode, writing pending rows in one
// transaction, four detachable reactions, bookmarks, read-only clones with a filter,
// named parameters, and observers for bound controls. Owned by the window that shows
// it; it uses (never owns) a Connection, which closes it on disconnect.
#pragma once

#include "DatasetObserver.h"
#include "Field.h"
#include "RowData.h"
#include "RowView.h"
#include "Statement.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace data {

class Connection;
class WriteStatements;

enum class WriteMode {
    Immediate, // each post and delete is written at once
    Batch,     // posted inserts, changes and deletes wait for writePendingRows()
};

enum class DatasetState { Closed, Browsing, Editing, Inserting };

enum class Reaction { NewRecord, AfterPost, BeforeClose, AfterScroll };

// A row named by identity: its key when the result has one (so it survives a reload),
// else the row's own serial for this dataset's life.
struct Bookmark {
    int64_t key = 0;
    bool hasKey = false;
    uint64_t serial = 0;
    bool isValid() const { return hasKey || serial != 0; }
};

class Dataset {
public:
    using Handler = std::function<void(Dataset &)>;

    Dataset(Connection &connection, WriteMode mode, QString name = {});
    ~Dataset();
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    QString name() const { return name_; }
    WriteMode writeMode() const { return mode_; }
    Connection &connection() const { return *connection_; }

    // --- SQL text and parameters (the text changes only while closed) ---
    QStringList sql() const { return sql_; }
    void clearSql();
    void addSql(const QString &line);
    void setSql(const QStringList &lines);
    void setParam(const QString &name, const QVariant &value);
    Params params() const { return params_; }

    // --- opening and closing ---
    void open();  // runs the text, fetches every row, first row current (after-scroll if any row)
    void close(); // before-close reaction first (its error aborts the close), then drops rows and pending work
    // Runs another text: closes (the before-close reaction may write what the rows hold;
    // its error keeps the old rows and text), sets the text and opens.
    void reopen(const QStringList &lines);
    void execSql(); // runs the text as a statement without result rows
    bool isOpen() const { return state_ != DatasetState::Closed; }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Editing || state_ == DatasetState::Inserting; }
    bool isReadOnly() const;

    // --- fields ---
    int fieldCount() const { return int(fields_.size()); }
    const Field &field(int column) const { return fields_.at(size_t(column)); }
    int fieldIndex(const QString &name) const;  // -1 when there is none (case-insensitive)
    int requireField(const QString &name) const; // throws DbError when there is none

    // The name the user knows a field by (its editor's label, its grid column's
    // caption), handed over by the controls that show it; messages name the field by
    // it. Kept while the dataset lives, across reopening; empty when none was given.
    void setFieldCaption(const QString &field, const QString &caption);
    QString fieldCaption(const QString &field) const;

    // --- rows ---
    int rowCount() const;    // rows shown, including one being inserted
    int recordCount() const; // posted rows: a row being inserted does not count yet
    bool isEmpty() const { return recordCount() == 0; }
    int currentRow() const { return current_; } // -1 when there is none
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    void first();
    void last();
    void next();  // past the last row: eof() becomes true, the row stays
    void prior();
    void moveTo(int row); // posts first; after-scroll when the row changes

    // --- values of the current row (the edit buffer while editing) ---
    QVariant value(int column) const;  // by the field's kind: qlonglong, QString, QDate, QDateTime, QTime, bool, double
    QVariant value(const QString &field) const { return value(requireField(field)); }
    QString asString(int column) const;
    QString asString(const QString &field) const { return asString(requireField(field)); }
    qint64 asInteger(int column) const;
    qint64 asInteger(const QString &field) const { return asInteger(requireField(field)); }
    bool isNull(int column) const;
    bool isNull(const QString &field) const { return isNull(requireField(field)); }
    void setValue(int column, const QVariant &value); // starts editing while browsing
    void setValue(const QString &field, const QVariant &value) { setValue(requireField(field), value); }
    // While editing: the current row's field goes back to its value as last posted, as
    // cancel() does for the whole row; the other fields keep their changes.
    void revertValue(int column);

    // Values of any shown row without moving the cursor (for grids).
    QVariant valueAt(int row, int column) const;
    QString textAt(int row, int column) const;
    // The cell as the engine stored it, unconverted, for readers of many rows; its
    // bytes stay valid until the row changes or the dataset closes.
    StoredCell cellAt(int row, int column) const;

    // --- editing ---
    void edit();
    void append(); // posts, appends a row at the end in state inserting, runs new-record then after-scroll
    void post();   // no-op while browsing
    void cancel();
    void deleteRow(); // the current row; after-scroll for the row that becomes current
    void writePendingRows();
    // What the user is told of `count` changes dropped because their rows are gone
    // from the file.
    static QString goneRowsNotice(int count);
    bool hasPendingRows() const { return !pending_.empty(); }
    // A row being edited, or posted rows not yet written (also one whose write failed
    // earlier): what a close or reload must write first so that nothing is dropped.
    bool hasUnwrittenChanges() const { return isEditing() || hasPendingRows(); }

    // --- reactions ---
    void setReaction(Reaction reaction, Handler handler);
    Handler reaction(Reaction reaction) const;
    void runReaction(Reaction reaction); // runs it by hand when attached

    // --- bookmarks ---
    Bookmark bookmark() const;              // of the current row; invalid without one
    Bookmark bookmarkAt(int row) const;     // of any shown row; invalid out of range
    bool bookmarkValid(const Bookmark &bookmark) const;
    void gotoBookmark(const Bookmark &bookmark); // throws DbError when the row is gone

    // --- clones and filters ---
    // A read-only cursor over the same rows with its own position; its filter
    // "COLUMN=value" is served by an index built once on the shared rows.
    // The rows stay as they are while a clone reads them: a dataset with unwritten
    // changes is not cloned, and while one of its clones lives a dataset refuses every
    // edit (and a write does not read its current row again), so no changed row can
    // miss a clone's index. Throws DbError when closed or with unwritten changes.
    std::unique_ptr<Dataset> clone() const;
    void setFilter(const QString &filter); // read-only datasets only; empty text: no filter
    QString filter() const { return filter_; }

    // --- the view that shows the rows ---
    // The view (a grid) that decides which rows the user sees; none: every row. One
    // at a time; a view must take itself away before it goes. Observers hear
    // ShownRowsChanged.
    void setRowView(const RowView *view);
    const RowView *rowView() const { return rowView_; }
    // The view changed which rows it shows: observers hear ShownRowsChanged.
    void shownRowsChanged();
    // Whether there is a current row and the view, if any, shows it.
    bool currentRowShown() const;

    // --- bound controls ---
    void disableControls();
    void enableControls(); // the last one refreshes every control once
    bool controlsDisabled() const { return disabled_ > 0; }
    void addObserver(DatasetObserver *observer);
    void removeObserver(DatasetObserver *observer);

private:
    friend class Connection;
    struct Row;
    struct RowStore;
    enum class RowStatus : uint8_t { Unchanged, Inserted, Modified, Deleted };

    void connectionGone();
    void notify(DatasetEvent::Kind kind, int row = -1, int column = -1) const;
    void deliver(const DatasetEvent &event) const;
    void fire(Reaction reaction);
    void requireOpen() const;
    void requireWritable() const;
    bool rowsShared() const; // a clone reads this dataset's rows
    void dropRows();         // closing: the rows go, their blocks stay for the next reading
    void rowsChanged();      // after any change to the rows' values or order
    void readFields(sqlite3_stmt *stmt);
    PackedRow rowData(int row) const; // the edit buffer for the row being edited
    Row &rowRef(int row) const;
    int indexOfSerial(uint64_t serial) const;
    void setCurrent(int row);
    void writePending(); // every pending row in one transaction; throws, leaving them pending
    void rereadRow(int row);
    int requireColumn(int column) const; // throws DbError when there is no such column
    void applyFilter();

    Connection *connection_;
    WriteMode mode_;
    QString name_;
    QStringList sql_;                         // the SQL text, one entry a line
    Params params_;                           // named parameters by name
    DatasetState state_ = DatasetState::Closed;
    std::vector<Field> fields_;               // the result's columns
    QHash<QString, QString> captions_;        // the user's names of fields, by upper-case field name
    std::shared_ptr<RowStore> store_;         // the rows; shared with clones
    std::unique_ptr<RowStore> spare_;         // while closed: the blocks of the last reading, no rows
    const std::vector<int> *view_ = nullptr;  // with a filter: the store rows shown, in order (in the store's index)
    QString filter_;                          // "COLUMN=value", or empty
    bool readOnlyClone_ = false;              // a clone: never written
    int keyColumn_ = -1;                      // the base table's key among the fields
    QString baseTable_;                       // the table rows are written to, or empty
    std::unique_ptr<WriteStatements> writeStatements_; // with a base table: how its rows are written
    int current_ = -1;                        // current row among the shown rows
    bool eof_ = true, bof_ = true;            // past the ends, as a read loop asks
    RowData editBuffer_;                      // the current row's values while editing
    uint64_t editMask_ = 0;                   // columns set since editing began
    std::vector<Row *> pending_;              // rows to write (in the store), in the order they became pending
    Handler reactions_[4];                    // by Reaction
    int disabled_ = 0;                        // disable/enable controls counter
    std::vector<DatasetObserver *> observers_;
    const RowView *rowView_ = nullptr;        // which rows the user sees; none: all
    uint64_t nextSerial_ = 1;                 // serial of the next row made here
};

// Detaches one reaction for a scope and attaches it again at its end, also on error.
class ReactionDetached {
public:
    ReactionDetached(Dataset &dataset, Reaction reaction)
        : dataset_(dataset), reaction_(reaction), saved_(dataset.reaction(reaction))
    {
        dataset_.setReaction(reaction_, {});
    }
    ~ReactionDetached() { dataset_.setReaction(reaction_, saved_); }
    ReactionDetached(const ReactionDetached &) = delete;
    ReactionDetached &operator=(const ReactionDetached &) = delete;

private:
    Dataset &dataset_;
    Reaction reaction_;
    Dataset::Handler saved_;
};

// Disables a dataset's controls for a scope; enables them again also on error.
class ControlsDisabled {
public:
    explicit ControlsDisabled(Dataset &dataset) : dataset_(dataset) { dataset_.disableControls(); }
    ~ControlsDisabled() { dataset_.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    Dataset &dataset_;
};

} // namespace data
