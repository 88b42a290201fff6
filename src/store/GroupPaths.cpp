/*
 * Reads a group table's id, parent and name columns into a hash, and turns an id into a path of
 * names by walking its parents up to the root. GroupsByPath goes the other way. It walks names
 * down from a starting group, inserts any group that is missing, and caches each joined path
 * prefix, so a path already met costs no queries.
 */
#include "GroupPaths.h"

#include "data/Connection.h"
#include "data/Statement.h"

#include <QSet>

#include <sqlite3.h>

namespace store {

GroupTable readGroupTable(data::Connection &connection, const QString &table)
{
    GroupTable groups;
    // The table name is pasted into the column names, so the table must follow the <table>_ID,
    // _PAR_ID, _NAM naming.
    data::Statement rows(connection.handle(), QStringLiteral("SELECT %1_ID, %1_PAR_ID, %1_NAM FROM %1").arg(table));
    while (rows.step())
        groups.insert(sqlite3_column_int64(rows.handle(), 0), {sqlite3_column_int64(rows.handle(), 1), rows.text(2)});
    return groups;
}

QStringList groupPath(const GroupTable &groups, qint64 id)
{
    QStringList path;
    QSet<qint64> seen;
    // The walk stops at the root, at an id not in the table, or at an id already seen. For
    // example, group 7 named B under group 3 named A under 1 gives [A, B].
    for (qint64 at = id; at != 1 && groups.contains(at) && !seen.contains(at); at = groups.value(at).first) {
        seen.insert(at);
        path.prepend(groups.value(at).second);
    }
    return path;
}

GroupsByPath::GroupsByPath(data::Connection &connection, QString table, qint64 below)
    : connection_(connection), table_(std::move(table)), below_(below)
{
}

qint64 GroupsByPath::groupOf(const QStringList &path)
{
    qint64 parent = below_;
    QStringList walked;
    for (const QString &name : path) {
        walked << name;
        // The key is the whole prefix walked so far, so [X, Y] and [Z, Y] get different keys even
        // though both end in Y.
        const QString key = walked.join(u'\n');
        if (const auto known = known_.constFind(key); known != known_.cend()) {
            parent = *known;
            continue;
        }
        data::Statement find(connection_.handle(),
                             QStringLiteral("SELECT %1_ID FROM %1 WHERE %1_PAR_ID = ? AND %1_NAM = ? ORDER BY %1_ID LIMIT 1")
                                 .arg(table_));
        find.bind(1, parent);
        find.bind(2, name);
        // Among siblings with the same name the lowest id is reused rather than a new group
        // inserted.
        if (find.step()) {
            parent = sqlite3_column_int64(find.handle(), 0);
        } else {
            data::Statement add(connection_.handle(),
                                QStringLiteral("INSERT INTO %1 (%1_PAR_ID, %1_NAM) VALUES (?, ?)").arg(table_));
            add.bind(1, parent);
            add.bind(2, name);
            add.step();
            // The new id comes from the connection's last insert, so no other insert may run
            // between this step and this call.
            parent = sqlite3_last_insert_rowid(connection_.handle());
        }
        known_.insert(key, parent);
    }
    return parent;
}

} // namespace store
