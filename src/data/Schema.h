// The database file's schema: nine tables, their keys and indexes, and the view
// NOTE_VIEW the reminder check reads; and the creation of a new, empty file.
#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace data {

// The statements that build an empty database, in order.
QStringList schemaStatements();

// The tables and views of schemaStatements() that the open file `db` lacks: empty for
// a file of this program, all of them for an empty file. Throws DbError when the
// engine cannot read the schema.
QStringList missingProgramTables(sqlite3 *db);

// The first way the schema of the open file `db` differs from the one
// schemaStatements() builds, as a sentence naming the object; empty when it is the
// program's own. Every table, column (name, declared type, key, not-null, default),
// index and view of the program's must be there with the program's definition; a file
// may hold plain tables of its own (and indexes on them), but no trigger, no other view,
// no virtual table and no other index on a program table. Reads only the schema: no
// view is run and no row read. Throws DbError when the engine cannot read the schema.
QString schemaDifference(sqlite3 *db);

// Creates a new database file at `path`, keyed with `password`. Refuses an existing
// file; on any failure nothing is left behind. Throws DbError with the reason.
void createDatabaseFile(const QString &path, const QString &password);

} // namespace data
