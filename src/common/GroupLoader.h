// The loader of the group trees: the nodes of one group table, hung below a node of a
// tree in the order of the table's parent links.
#pragma once

#include <QtGlobal>

class QModelIndex;
class QString;

namespace controls {
class GroupTree;
}
namespace data {
class Dataset;
}

namespace common {

// Adds below `parentNode` (at the top level of `tree` when it is no node) one node for
// each group of `source` whose parent column holds `parentId`, each followed by its
// whole subtree: depth first, siblings in the order of the source's rows. `source`
// holds the whole group table `tableName` (columns tableName + "_ID", "_PAR_ID" and
// "_NAM"); its rows are read once by row number, so its position does not move, and
// the children of each group are found through one index by parent id built from that
// read. Each node shows the group's name with image 1 and carries its id. A group is
// placed at most once (`parentId` counts as placed), so parent links that form a
// cycle end the walk instead of repeating it; groups reached from no stored path to
// `parentId`, and groups without a parent, are not shown. Throws data::DbError when
// the source lacks a column; then no node has been added.
void addGroupSubtrees(qint64 parentId, const QModelIndex &parentNode, controls::GroupTree &tree,
                    const QString &tableName, const data::Dataset &source);

} // namespace common
