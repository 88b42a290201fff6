#include "GroupLoader.h"

#include "controls/ControlPictures.h"
#include "controls/GroupTree.h"
#include "data/Dataset.h"

#include <unordered_map>
#include <vector>

namespace common {

namespace {

// The groups of one read, with their children chained by parent id: firstChild gives
// a parent's first row, nextSibling the row after it with the same parent (-1 ends a
// chain), both in the source's row order.
struct GroupRows {
    std::vector<qint64> ids;
    std::vector<int> nextSibling;
    std::unordered_map<qint64, int> firstChild;

    int childOf(qint64 parentId) const
    {
        const auto found = firstChild.find(parentId);
        return found == firstChild.end() ? -1 : found->second;
    }
};

// A group id or parent link as the loader takes it: integers as stored, anything
// else (a link stored as text) as the dataset converts it.
qint64 linkAt(const data::Dataset &source, int row, int column, const data::StoredCell &cell)
{
    return cell.type == data::StoredType::Integer ? cell.integer : source.valueAt(row, column).toLongLong();
}

GroupRows readGroups(const data::Dataset &source, const QString &tableName)
{
    const int idColumn = source.requireField(tableName + QStringLiteral("_ID"));
    const int parentColumn = source.requireField(tableName + QStringLiteral("_PAR_ID"));
    const int rows = source.rowCount();
    GroupRows groups;
    groups.ids.resize(size_t(rows));
    groups.nextSibling.assign(size_t(rows), -1);
    groups.firstChild.reserve(rows);
    // Backwards, so that each chain ends up in row order.
    for (int row = rows - 1; row >= 0; --row) {
        groups.ids[size_t(row)] = linkAt(source, row, idColumn, source.cellAt(row, idColumn));
        const data::StoredCell parent = source.cellAt(row, parentColumn);
        if (parent.type == data::StoredType::Null)
            continue;
        int &first = groups.firstChild.try_emplace(linkAt(source, row, parentColumn, parent), -1).first->second;
        groups.nextSibling[size_t(row)] = first;
        first = row;
    }
    return groups;
}

} // namespace

void addGroupSubtrees(qint64 parentId, const QModelIndex &parentNode, controls::GroupTree &tree,
                    const QString &tableName, const data::Dataset &source)
{
    const int nameColumn = source.requireField(tableName + QStringLiteral("_NAM"));
    const GroupRows groups = readGroups(source, tableName);

    // The levels being walked, innermost last: the node the children go to and the
    // row of the next child to place. An explicit stack keeps a deep chain of groups
    // from exhausting the call stack.
    struct Level {
        QModelIndex node;
        int nextRow;
    };
    std::vector<Level> levels{{parentNode, groups.childOf(parentId)}};
    // By row: ids are the table's key, so a row placed is its group placed.
    std::vector<bool> placed(groups.ids.size(), false);
    while (!levels.empty()) {
        Level &level = levels.back();
        const int row = level.nextRow;
        if (row < 0) {
            levels.pop_back();
            continue;
        }
        level.nextRow = groups.nextSibling[size_t(row)];
        const qint64 id = groups.ids[size_t(row)];
        if (placed[size_t(row)] || id == parentId)
            continue;
        placed[size_t(row)] = true;
        const QModelIndex node =
            tree.addNode(level.node, source.textAt(row, nameColumn), id, int(controls::TreePicture::ClosedFolder));
        levels.push_back({node, groups.childOf(id)}); // `level` is not used after this
    }
}

} // namespace common
