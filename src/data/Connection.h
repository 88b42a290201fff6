// The one connection to the database file. Opening parses the connection string,
// opens the file (never creating it) with the database password, proves the key by
// reading the schema and registers the program's SQL functions. Datasets register
// themselves here so that a disconnect closes every one of them first.
#pragma once

#include "Statement.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct sqlite3;

namespace data {

class Dataset;

struct ConnectionOptions {
    int busyTimeoutMs = 2000; // how long to wait for a lock another process holds
    QString vfs;              // engine VFS name; empty for the default (tests inject faults)
};

class Connection {
public:
    explicit Connection(ConnectionOptions options = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The file that `connectionString` names, as a path of this system; throws DbError
    // when the text has no data source.
    static QString filePathOf(const QString &connectionString);

    // The failure `why` as a failure to open the file at `path`.
    static ErrorContext cannotOpen(const QString &path, ErrorContext why);

    // Keeps the text and opens at once; throws DbError with the engine's message when
    // the file is missing, not a database, keyed with another password or locked.
    void open(const QString &connectionString);
    // Closes every dataset on the connection (their before-close reactions run, so a
    // row still being edited is written), then the file. Throws when a dataset's
    // before-close write fails, or inside a transaction guard; the connection then stays
    // open. A transaction whose rollback was refused ends with the file, undone.
    void disconnect();
    // Opens the file again with the text of the last open().
    void connect();

    bool isOpen() const { return db_ != nullptr; }
    // When the open file cannot be written (a read-only file, or a folder where no
    // journal can be made): why, for telling the user at once; else empty.
    QString readOnlyReason() const { return readOnlyReason_; }
    QString connectionString() const { return connectionString_; }
    QString filePath() const { return filePath_; }

    // Runs one statement without result rows; returns the number of rows it changed.
    int execute(const QString &sql, const Params &params = {});

    // Where the datasets leave word for the user of something that is no error, such as
    // a change dropped because its row is gone. A data call never shows it itself (a box
    // opened in the middle of a write would run an event loop there): the words wait
    // until the window layer takes them, once the call has returned. The handler is told
    // when the first of them arrives and only schedules their delivery; without one the
    // words go to the debug output.
    using NoticesWaitingHandler = std::function<void()>;
    void setNoticesWaitingHandler(NoticesWaitingHandler handler) { noticesWaiting_ = std::move(handler); }
    void notice(const QString &message);
    QStringList takeNotices(); // the words waiting, oldest first

    sqlite3 *handle() const; // throws DbError when not open

    // Told of every row the connection inserts, changes or deletes, by table and row id,
    // as the engine writes it; also of a write a rollback undoes later, so a listener
    // reads the row again rather than trusting the write. Kept across opens. The handler
    // must not use the connection: it runs inside the engine's write.
    using RowWrittenHandler = std::function<void(const char *table, qint64 rowId)>;
    void setRowWrittenHandler(RowWrittenHandler handler);
    // How many times a file was opened on this connection: a listener that sees it grow
    // knows the file may be another one (a restore puts a backup in its place).
    quint64 openCount() const { return openCount_; }

private:
    friend class Dataset;
    friend class Transaction;
    void attach(Dataset *dataset);
    void detach(Dataset *dataset);
    // A transaction that no guard owns any more (its rollback was refused) was all to
    // be undone: rolls it back before anything else runs; throws DbError while the
    // engine still refuses.
    void rollBackAbandonedTransaction();
    void installRowWrittenHook(); // on db_, which is open

    ConnectionOptions options_;
    sqlite3 *db_ = nullptr;           // open engine handle, or null
    QString connectionString_;        // as set by open()
    QString filePath_;                // the data source of that text
    QString readOnlyReason_;          // why the open file cannot be written, or empty
    std::vector<Dataset *> datasets_; // every dataset using this connection
    NoticesWaitingHandler noticesWaiting_; // schedules the notices' delivery, or none
    QStringList notices_;             // notices not yet taken, oldest first
    // Transaction levels open on db_: those of live guards and, above them, those whose
    // rollback the engine refused; 0 outside any.
    int transactionDepth_ = 0;
    int liveGuards_ = 0;              // Transaction guards alive on db_
    RowWrittenHandler rowWritten_;    // told of each row written, or none
    quint64 openCount_ = 0;           // files opened so far
};

} // namespace data
