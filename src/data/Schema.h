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

// The columns of schemaStatements()' tables and views that the open file `db` lacks,
// each as "TABLE.COLUMN"; a missing table counts with every column. Throws DbError when
// the engine cannot read the schema.
QStringList missingProgramColumns(sqlite3 *db);

// Creates a new database file at `path`, keyed with `password`. Refuses an existing
// file; on any failure nothing is left behind. Throws DbError with the reason.
void createDatabaseFile(const QString &path, const QString &password);

} // namespace data
