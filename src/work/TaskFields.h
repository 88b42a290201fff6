// The task fields of the work panel in one table: each field's caption, the editor
// that edits it, its column in the task grid and its item in the search box. The
// editor, the grid and the search bar are all built from this table, so a field's
// caption and name are written once.
#pragma once

#include <QString>
#include <QStringList>

#include <span>

namespace work {

enum class TaskEditorKind {
    Text,     // single-line text
    Check,    // a yes/no check box with its caption beside it
    Date,     // date only
    DateTime, // date and time of day
    List,     // drop-down list with fixed items
    Combo,    // drop-down list that also takes typed text
    Memo,     // multi-line text
};

struct TaskField {
    const char16_t *field;       // the WRKHF column
    const char16_t *caption;     // beside the editor and above the grid column
    TaskEditorKind editor;
    const char16_t *editorName;  // the editor's component name
    int gridColumn;              // position in the task grid, or -1
    int searchItem;              // position in the search box (item 0 is the empty one), or 0
    QStringList items{};         // the list's or combo box's items
};

// Every task field the editor shows, in the editor's tab order.
std::span<const TaskField> taskFields();

// The fields of the task grid, in column order.
QList<const TaskField *> taskGridFields();

// The search box's items: the empty item first, then the searchable captions.
QStringList taskSearchItems();
// The column the search item at `item` searches; empty for the empty item or none.
QString taskSearchField(int item);

inline const QString kTaskSubjectField = QStringLiteral("WRKHF_ITEM");

} // namespace work
