// The connection string: built from its fixed texts around the executable's folder,
// then parsed into settings. Only the data source and the database password are used;
// every other setting is accepted and kept, but binds no engine of ours.
#pragma once

#include <QMap>
#include <QString>

namespace data {

inline constexpr char kDatabaseFileName[] = "quorix.mdb";
inline constexpr char kDatabasePassword[] = "quartzlemons";

// The full connection string for the database file in `folder` (the executable's folder).
QString buildConnectionString(const QString &folder);
// The same for a database file of another name or place (the tools' --db).
QString connectionStringForFile(const QString &path);

// The path of the database file in `folder`: the folder without a trailing separator,
// then the separator and the file name (a root folder keeps its own separator).
QString databasePathIn(const QString &folder);

struct ConnectionSettings {
    QString dataSource;
    QString password;
    QMap<QString, QString> all; // every setting, keys in lower case, values unquoted
};

// Parses "Key=Value;Key=\"Value\";..."; throws DbError when the text has no data source.
ConnectionSettings parseConnectionString(const QString &text);

} // namespace data
