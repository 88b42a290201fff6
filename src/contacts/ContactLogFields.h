// The fields of the call, visit and file logs in one table per log: for each its
// column, the editor that edits it (with its caption, name and width, and whether it
// shares the row of the field before it) and its column in the log's grid. The log
// pages' editors and grids are both built from these tables, so a field is named once.
#pragma once

#include "controls/GridColumn.h"

#include <QString>
#include <QStringList>

#include <span>

namespace contacts {

enum class LogEditorKind {
    None,  // shown in the grid only
    Date,  // date editor with drop-down calendar
    Time,  // time of day
    List,  // drop-down list with fixed items
    Text,  // single-line text
    Memo,  // multi-line text; its row takes the height left over
};

struct LogField {
    const char16_t *column;
    const char16_t *caption;     // beside the editor; also the grid column's unless it has its own
    LogEditorKind editor;
    const char16_t *editorName;  // the editor's component name
    int editorWidth;             // fixed width; 0 stretches to the row's end
    bool besidePrevious;         // shares the editor row of the field before it, to its right
    const char16_t *gridName;    // the grid column's component name
    int gridWidth;
    controls::ColumnKind gridKind = controls::ColumnKind::Text;
    const char16_t *gridCaption = nullptr; // when the grid names the field otherwise
    QStringList items{};                   // the list's items

    QString columnName() const { return QString::fromUtf16(column); }
    QString captionText() const { return QString::fromUtf16(caption); }
    QString gridCaptionText() const { return QString::fromUtf16(gridCaption ? gridCaption : caption); }
};

// The fields of each log, in the order of their editors (which is their tab order) and
// of their grid columns.
std::span<const LogField> callLogFields();  // CUSCAL
std::span<const LogField> visitLogFields(); // CUSVST
std::span<const LogField> fileLogFields();  // CUSFLE

} // namespace contacts
