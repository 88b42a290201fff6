// The model roles by which a grid's model tells its headers what to draw: the row
// indicator (current, editing, inserting), and per column the sort direction and
// whether the column offers the filter drop-down and is filtered now.
#pragma once

#include <Qt>

namespace controls {

enum GridRole {
    RowStateRole = Qt::UserRole + 100, // vertical header: int(RowState) of the row, or nothing
    SortStateRole,                     // horizontal header: int(SortState)
    FilterableRole,                    // horizontal header: bool, offers the filter drop-down
    FilteredRole,                      // horizontal header: bool, the filter tests this column
};

enum class RowState { Browsing, Editing, Inserting };
enum class SortState { None, Ascending, Descending };

} // namespace controls
