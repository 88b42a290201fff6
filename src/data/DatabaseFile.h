// The database file as a whole: one consistent state of it read for a backup, and the
// check a file must pass before it may take the database's place.
#pragma once

#include <QString>

#include <functional>

struct sqlite3;
struct sqlite3_file;

namespace data {

// The bytes of the database file as one state: a handle of the engine's own on the file
// holds the shared lock from construction to destruction, so no one can commit a change
// meanwhile, and the bytes are read through that handle (a second handle of ours on the
// file, once closed, would drop the process's locks on it). The handle needs no key:
// nothing is decrypted, so the costly key derivation is saved. A journal left by a writer
// that stopped halfway is first rolled back by opening the file once as the program does.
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
    // Takes the shared lock, waiting a while for a writer that is committing; false
    // when a journal beside the file must be rolled back first.
    bool lock(const QString &path);
    void release();

    sqlite3 *db_ = nullptr;        // the engine's handle on the file; never keyed, never queried
    sqlite3_file *file_ = nullptr; // its file, locked shared while `locked_`
    bool locked_ = false;
};

// Whether a journal beside the database file `path` holds a write to roll back: it
// exists and starts with a header. (The engine calls an empty one, or one whose first
// byte is zero, finished.) While a writer holds it, it is that writer's.
bool journalHoldsAWrite(const QString &path);

// Checks that the database file in `folder` (the program's file name there) can serve
// as the program's database: it opens with the program's password, its schema is the
// program's own (schemaDifference()) and it passes the engine's integrity check. Throws
// DbError saying what is wrong, with the engine's message. No view of the file is run.
// Opening it may roll back a transaction left unfinished in it and sets its journal
// mode, so the file must be one the caller may change. `stopRequested`, when given, is
// asked while the engine checks the pages; once it says yes the check is interrupted
// and fails.
void checkDatabaseFile(const QString &folder, const std::function<bool()> &stopRequested = {});

} // namespace data
