// The built-in texts of the data-aware controls: every English text a grid, filter
// dialog or date editor shows comes from this one table, and any of them can be
// replaced for the rest of the run.
#pragma once

#include <QString>

namespace controls {

// One id per built-in text. Several ids share an English default but are different
// texts (the builder's group words and the custom filter's joining words).
#define ORCHIDVALE_RESOURCE_STRINGS(X) \
    X(BuilderAddCondition, "Add &Condition") \
    X(BuilderAddGroup, "Add &Group") \
    X(BuilderGroupAnd, "AND") \
    X(BuilderGroupNotAnd, "NOT AND") \
    X(BuilderGroupNotOr, "NOT OR") \
    X(BuilderGroupOr, "OR") \
    X(BuilderClearAll, "Clear &All") \
    X(BuilderApply, "&Apply") \
    X(BuilderCancel, "Cancel") \
    X(BuilderOk, "OK") \
    X(BuilderOpen, "&Open...") \
    X(BuilderSaveAs, "&Save As...") \
    X(BuilderCaption, "Filter builder") \
    X(BuilderOpenCaption, "Open an existing filter") \
    X(BuilderSaveCaption, "Save the active filter to file") \
    X(BuilderEmptyValue, "<empty>") \
    X(CustomFilterCaption, "Custom Filter") \
    X(CustomFilterSeriesHint, "to represent any series of characters") \
    X(CustomFilterInvalidValue, "Invalid value") \
    X(CustomFilterAnd, "AND") \
    X(CustomFilterOr, "OR") \
    X(CustomFilterShowRowsWhere, "Show rows where:") \
    X(CustomFilterSingleHint, "to represent any single character") \
    X(CustomFilterUse, "Use") \
    X(BuilderCantBuild, "Can't build filter from source") \
    X(BuilderAddConditionHint, "press the button to add a new condition") \
    X(BuilderGroupHint, "applies to the following conditions") \
    X(BuilderRemoveRow, "&Remove Row") \
    X(BuilderFilterFiles, "Filter") \
    X(BuilderRoot, "<root>") \
    X(FilterTextAnd, "and") \
    X(FilterBlank, "blank") \
    X(FilterAll, "(All)") \
    X(FilterBlanks, "(Blanks)") \
    X(FilterCustom, "(Custom...)") \
    X(FilterNonBlanks, "(NonBlanks)") \
    X(FilterNot, "not") \
    X(OpBeginsWith, "begins with") \
    X(OpBetween, "between") \
    X(OpContains, "contains") \
    X(OpNotBeginsWith, "does not begin with") \
    X(OpNotContains, "does not contain") \
    X(OpNotEndsWith, "does not end with") \
    X(OpEndsWith, "ends with") \
    X(OpEqual, "equals") \
    X(OpGreater, "is greater than") \
    X(OpGreaterOrEqual, "is greater than or equal to") \
    X(OpIn, "in") \
    X(OpNotBlank, "is not blank") \
    X(OpBlank, "is blank") \
    X(OpLastMonth, "is last month") \
    X(OpLastWeek, "is last week") \
    X(OpLastYear, "is last year") \
    X(OpLess, "is less than") \
    X(OpLessOrEqual, "is less than or equal to") \
    X(OpLike, "like") \
    X(OpNextMonth, "is next month") \
    X(OpNextWeek, "is next week") \
    X(OpNextYear, "is next year") \
    X(OpNotBetween, "not between") \
    X(OpNotEqual, "does not equal") \
    X(OpNotIn, "not in") \
    X(OpNotLike, "not like") \
    X(OpThisMonth, "is this month") \
    X(OpThisWeek, "is this week") \
    X(OpThisYear, "is this year") \
    X(OpToday, "is today") \
    X(OpTomorrow, "is tomorrow") \
    X(OpYesterday, "is yesterday") \
    X(FilterTextOr, "or") \
    X(GridCustomize, "Customize...") \
    X(GridFilterEmpty, "<Filter is Empty>") \
    X(GridGroupByBox, "Drag a column header here to group by that column") \
    X(GridNoData, "<No data to display>") \
    X(DateToday, "Today") \
    X(DateClear, "Clear") \
    X(DateInvalid, "Invalid Date") \
    X(CustomFilterOk, "OK") \
    X(CustomFilterCancel, "Cancel") \
    X(GridClearFilter, "Clear filter") \
    X(GridDeleteRecordQuestion, "Delete record?") \
    X(BuilderFilterFileError, "Can't save the filter to the file") \
    X(TimeInvalid, "Invalid Time")

enum class Res {
#define ORCHIDVALE_RESOURCE_ID(id, text) id,
    ORCHIDVALE_RESOURCE_STRINGS(ORCHIDVALE_RESOURCE_ID)
#undef ORCHIDVALE_RESOURCE_ID
    Count
};

// The text shown now: the replacement if one was set, else the English default.
QString resourceString(Res id);
QString defaultResourceString(Res id);
// Replaces the text for the rest of the run; a later call overwrites an earlier one.
void setResourceString(Res id, const QString &text);

// A button or menu caption without its accelerator marks ("&Open..." -> "Open...").
QString withoutAccelerator(const QString &text);

} // namespace controls
