// The memo fields (table NTE) as the memo panel offers them: one table that says, for
// each field the user sees, its caption, the editor that shows it, its place among the
// search items and its column in the memo grid. The search box, the grid and the
// editor are all built from it, so a field is named in one place only.
#pragma once

#include "controls/GridColumn.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace memos {

enum class MemoEditorKind {
    Text,     // one line
    Check,    // yes/no; its caption stands beside the box
    DateTime, // date and time of day
    Memo,     // multi-line text that takes the rest of the editor
};

struct MemoField {
    QString name;          // the column of NTE
    QString caption;       // label, grid header and search item
    MemoEditorKind editor; // how the editor shows it
    QString editorName;    // the editor's objectName
    int searchItem;        // its position among the search items; 0: not searched
    int gridColumn;        // its grid column after "序号", from 1; 0: not in the grid
    controls::ColumnKind gridKind;
};

// Every field the panel shows, in the editor's tab order.
const std::vector<MemoField> &memoFields();

// The search box's items: an empty item first, then the searchable fields' captions.
QStringList memoSearchItems();
// The column searched by item `item` of memoSearchItems(); empty for the empty item
// or an index out of range.
QString memoSearchColumn(int item);

// The fields shown in the grid, in column order.
std::vector<MemoField> memoGridFields();

} // namespace memos
