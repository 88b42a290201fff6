// One column of a grid: what it shows (a field of the dataset, or a text computed per
// displayed row), how it shows and edits it, and its header. A plain value the grid
// copies; the grid owns its columns.
#pragma once

#include <QString>
#include <QVariant>
#include <Qt>
#include <functional>

namespace controls {

class DataGrid;

enum class ColumnKind {
    Text,     // single-line text (numbers show as text too)
    Memo,     // multi-line text: shown on one line, edited in a multi-line editor
    Check,    // yes/no: a check box; a null shows unchecked
    Date,     // "yyyy/MM/dd"
    Time,     // "hh:mm:ss"
    DateTime, // "yyyy/MM/dd hh:mm:ss"
};

struct GridColumn {
    QString caption{};
    QString fieldName{}; // the dataset field shown; empty for a column computed by displayText
    int width = 80;     // pixels
    ColumnKind kind = ColumnKind::Text;
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool editable = true;   // editable in its cells when the grid edits (field columns only)
    bool filterable = true; // offers the filter drop-down (field columns only)
    bool sortable = true;   // a click on the header sorts by it (field columns only)
    bool visible = true;
    bool fillsView = false; // takes the width the other columns leave in the view (the user sizes the others)
    QString objectName{};   // the name the windows and tests find the column by
    // The text of a column without a field, for a row as displayed (after sorting and
    // filtering); see rowNumberText() for the row-number column.
    std::function<QString(const DataGrid &grid, int displayRow)> displayText{};

    bool hasField() const { return !fieldName.isEmpty(); }
    bool offersFilter() const { return hasField() && filterable; }
    bool sorts() const { return hasField() && sortable; }
};

// A stored value as this kind of column compares it: dates as QDate, times as QTime,
// date-times as QDateTime, yes/no as bool (null as false); texts and numbers unchanged.
QVariant columnValue(ColumnKind kind, const QVariant &value);

// The text of a value already passed through columnValue(), as the filter drop-down
// lists it: the program's date and time patterns, a ballot box for a check box, an
// empty text for null.
QString columnText(ColumnKind kind, const QVariant &value);

// Whether a value counts as blank for the filter: null, or an empty text.
bool isBlankValue(const QVariant &value);

} // namespace controls
