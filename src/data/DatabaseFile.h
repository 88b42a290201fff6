// The database file as a whole: one consistent state of it read for a backup, and the
// check a file must pass before it may take the database's place.
#pragma once

#include "Connection.h"

#include <QString>

struct sqlite3_file;

namespace data {

// The bytes of the database file as one state: a connection of its own holds a read
// transaction from construction to destruction, so no one can commit a change
// meanwhile, and the bytes are read through that connection's own file handle (a
// second handle on the file, once closed, would drop the process's locks on it).
// Lives on one thread. Throws DbError.
class DatabaseSnapshot {
public:
    explicit DatabaseSnapshot(const QString &connectionString);
    ~DatabaseSnapshot();
    DatabaseSnapshot(const DatabaseSnapshot &) = delete;
    DatabaseSnapshot &operator=(const DatabaseSnapshot &) = delete;

    qint64 size() const;
    // Reads exactly `length` bytes at `offset`.
    void read(qint64 offset, char *buffer, qint64 length) const;

private:
    Connection connection_;
    sqlite3_file *file_ = nullptr; // the connection's handle on the file
};

// Checks that the database file in `folder` (the program's file name there) can serve
// as the program's database: it opens with the program's password, passes the
// engine's integrity check and holds every table and view with every column the
// program reads. Throws DbError saying what is wrong, with the engine's message.
// Opening it may roll back a transaction left unfinished in it and sets its journal
// mode, so the file must be one the caller may change.
void checkDatabaseFile(const QString &folder);

} // namespace data
