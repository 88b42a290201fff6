// The groups of a group table (contact or memo groups) read whole, and the path of
// names from the root to each: what import and export write into files.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace data {
class Connection;
}

namespace store {

// Each group's parent and name, by id.
using GroupTable = QHash<qint64, std::pair<qint64, QString>>;

// Every row of `table` (CUSGUP or NTEGUP: columns <table>_ID, _PAR_ID and _NAM).
GroupTable readGroupTable(data::Connection &connection, const QString &table);

// The names from the root (id 1, not named) down to group `id`; a cycle of parents ends
// the path.
QStringList groupPath(const GroupTable &groups, qint64 id);

// The groups of `table` below group `below`, found by their paths of names and made
// where missing; each path looked up once (an import names the same groups again and
// again).
class GroupsByPath {
public:
    GroupsByPath(data::Connection &connection, QString table, qint64 below);
    qint64 groupOf(const QStringList &path);

private:
    data::Connection &connection_;
    QString table_;
    qint64 below_;
    QHash<QString, qint64> known_; // a path joined by '\n' -> its group
};

} // namespace store
