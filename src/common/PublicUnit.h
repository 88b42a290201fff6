// Routines the windows share: the loader of the group trees and the Chinese texts of
// the grid, filter and date controls.
#pragma once

#include <QtGlobal>

class QString;
class QTreeWidgetItem;

namespace controls {
class GroupTree;
}
namespace data {
class Dataset;
}

namespace common {

// Adds below `parentNode` (at the top level of `tree` when it is null) one node for
// each group of `source` whose parent column holds `parentId`, each followed by its
// whole subtree: depth first, siblings in the order of the source's rows. `source`
// holds the whole group table `tableName` (columns tableName + "_ID", "_PAR_ID" and
// "_NAM"); it is read through filtered read-only copies, so its position does not
// move. Each node shows the group's name with image 1 and carries its id. A group is
// placed at most once (`parentId` counts as placed), so parent links that form a
// cycle end the walk instead of repeating it; groups reached from no stored path to
// `parentId` are not shown. Throws data::DbError when the source lacks a column.
void LoadGroupLevel(qint64 parentId, QTreeWidgetItem *parentNode, controls::GroupTree &tree,
                    const QString &tableName, const data::Dataset &source);

// Installs the Chinese (and a few short symbolic) replacements of the controls'
// built-in texts; called once while the main window is being created.
void SetChineseTexts();

} // namespace common
