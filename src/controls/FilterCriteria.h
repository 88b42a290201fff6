// A grid's filter: a tree of groups (AND, OR, NOT AND, NOT OR) and conditions on
// columns. The filter drop-down, the custom filter dialog and the filter builder all
// edit one of these; the grid shows the rows it matches and its text in the filter
// panel. Knows no widget and no table of this program.
#pragma once

#include "ResourceStrings.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>
#include <vector>

namespace controls {

enum class FilterOp {
    Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
    Like, NotLike,                 // % any series of characters, _ any single character
    Blank, NotBlank,
    BeginsWith, NotBeginsWith, Contains, NotContains, EndsWith, NotEndsWith,
    Between, NotBetween,           // value .. value2, both ends included
    In, NotIn,                     // values
    Yesterday, Today, Tomorrow,    // date columns: relative to the day the filter is applied
    LastWeek, ThisWeek, NextWeek,
    LastMonth, ThisMonth, NextMonth,
    LastYear, ThisYear, NextYear,
};

// The built-in text naming an operator ("equals", shown as "=" once replaced).
Res operatorText(FilterOp op);
// The operators the custom filter dialog offers, in its order.
const std::vector<FilterOp> &customFilterOperators();
bool operatorTakesValue(FilterOp op);
// Like, begins with, contains, ends with and their negations: they test the value's
// text whatever the column holds, so their value is read as text.
bool operatorTestsText(FilterOp op);

enum class FilterGroupKind { And, Or, NotAnd, NotOr };

struct FilterNode {
    bool isGroup = true;
    // a group
    FilterGroupKind kind = FilterGroupKind::And;
    std::vector<FilterNode> children;
    // a condition
    int column = -1;               // the grid column it tests
    FilterOp op = FilterOp::Equal;
    QVariant value;                // null: "<empty>"
    QVariant value2;               // upper end of Between / NotBetween
    QVariantList values;           // In / NotIn

    static FilterNode group(FilterGroupKind kind) { FilterNode n; n.kind = kind; return n; }
    static FilterNode condition(int column, FilterOp op, const QVariant &value = {})
    {
        FilterNode n;
        n.isGroup = false;
        n.column = column;
        n.op = op;
        n.value = value;
        return n;
    }
};

class FilterCriteria {
public:
    FilterNode root = FilterNode::group(FilterGroupKind::And);
    bool active = true; // the filter panel's check box: off keeps the filter but shows every row

    bool isEmpty() const; // no condition anywhere in the tree

    // Whether a row passes: valueOf(column) gives the row's value in that column (null
    // for blank; an empty text also counts as blank). Texts compare without regard
    // to case; dates, numbers and times compare as such. An empty or inactive filter
    // passes every row.
    bool matches(const std::function<QVariant(int column)> &valueOf, const QDate &today) const;

    // The filter as the filter panel shows it: conditions as "caption operator value",
    // joined by the built-in words "and" / "or", groups in parentheses, NOT groups
    // preceded by the built-in "not"; an empty filter gives the "<Filter is Empty>" text.
    // A long value is cut as a cell cuts it (shownText).
    QString text(const std::function<QString(int column)> &caption) const;

    // Conditions on one column only (what the column's drop-down changes).
    void removeColumn(int column);
    // The one condition the drop-down set on a column, if it is the column's only one.
    const FilterNode *columnCondition(int column) const;
    // Replaces the column's conditions with `node` (one condition, or a group of the
    // column's conditions); it then narrows whatever else the filter holds.
    void setColumnFilter(int column, const FilterNode &node);

    // A filter file: columns are stored by field name, so a file fits any grid that
    // has those fields. load() throws FilterFormatError for anything that is not a
    // filter of this grid ("Can't build filter from source").
    QByteArray save(const QStringList &fieldNames) const;
    static FilterCriteria load(const QByteArray &bytes, const QStringList &fieldNames);
};

struct FilterFormatError : std::runtime_error {
    FilterFormatError() : std::runtime_error("filter format") {}
};

// What a filtered column holds, so a typed value is read as the column compares it.
enum class FilterValueKind { Text, Number, Date, Time, DateTime, Check };

// A value as the filter text and the filter dialogs show it: dates "yyyy/MM/dd", times
// "hh:mm:ss", texts as they are; a null value gives the empty text.
QString filterValueText(const QVariant &value);
// A typed text read as a value of that kind; the empty text is the null value. Sets
// *ok to false (and returns an invalid value) when the text does not fit the kind.
QVariant filterValueFromText(const QString &text, FilterValueKind kind, bool *ok);

} // namespace controls
