// The database file's schema: nine tables, their keys and indexes, and the view
// NOTE_VIEW the reminder check reads; and the creation of a new, empty file.
#pragma once

#include <QString>
#include <QStringList>

namespace data {

// The statements that build an empty database, in order.
QStringList schemaStatements();

// Creates a new database file at `path`, keyed with `password`. Refuses an existing
// file; on any failure nothing is left behind. Throws DbError with the reason.
void createDatabaseFile(const QString &path, const QString &password);

} // namespace data
