/*
 * Replaces the built-in texts of the filter builder, custom filter, grid and date controls by
 * handing each resource id its string, mostly Chinese, with a few kept as symbols or English words
 * such as the comparison signs and "and"/"or". One table is installed in a single pass, and two
 * further strings, the grid's delete question and the invalid-time text, are set after it.
 */
#include "ChineseTexts.h"

#include "controls/ResourceStrings.h"

namespace common {

using controls::Res;

// The table is a function-local static, built on the first call and reused by any later one; each
// entry becomes a QString only when it is installed.
void installChineseTexts()
{
    // Pairs a resource id with a UTF-16 literal, so the table holds plain pointers and needs no
    // QString objects of its own.
    struct Text {
        Res id;
        // Points at a null-terminated literal, which QString::fromUtf16 reads up to its
        // terminator.
        const char16_t *text;
    };
    // In the order they are installed; the order has no effect on the outcome.
    static const Text texts[] = {
        {Res::BuilderAddCondition, u"增加条件"},
        {Res::BuilderAddGroup, u"增加组"},
        {Res::BuilderGroupAnd, u"且"},
        {Res::BuilderGroupNotAnd, u"not and "},
        {Res::BuilderGroupNotOr, u"not or"},
        {Res::BuilderGroupOr, u"或"},
        {Res::BuilderClearAll, u"全部清除"},
        {Res::BuilderApply, u"运用"},
        {Res::BuilderCancel, u"取消"},
        {Res::BuilderOk, u"  定"},
        {Res::BuilderOpen, u"打开"},
        {Res::BuilderSaveAs, u"保存为"},
        {Res::BuilderCaption, u"数据过滤创建器"},
        {Res::BuilderOpenCaption, u"打开过滤器文件"},
        {Res::BuilderSaveCaption, u"把当前过滤器保存为文件"},
        {Res::BuilderEmptyValue, u"<空>"},
        {Res::CustomFilterCaption, u"定制数据过滤器"},
        {Res::CustomFilterSeriesHint, u"描述任意字符组合"},
        {Res::CustomFilterInvalidValue, u"无效值"},
        {Res::CustomFilterAnd, u"and"},
        {Res::CustomFilterOr, u"or"},
        {Res::CustomFilterShowRowsWhere, u"查询条件:"},
        {Res::CustomFilterSingleHint, u"描述任意单个的字符"},
        {Res::CustomFilterUse, u"使用"},
        {Res::BuilderCantBuild, u"无法从来源创建过滤器"},
        {Res::BuilderAddConditionHint, u"单击此处增加新的条件"},
        {Res::BuilderGroupHint, u"应用于下列的条件"},
        {Res::BuilderRemoveRow, u"删除行"},
        {Res::BuilderFilterFiles, u"过滤器"},
        {Res::BuilderRoot, u"<根>"},
        {Res::FilterTextAnd, u"and"},
        {Res::FilterBlank, u"空"},
        {Res::FilterAll, u"(所有记录)"},
        {Res::FilterBlanks, u"(空值)"},
        {Res::FilterCustom, u"(定制...)"},
        {Res::FilterNonBlanks, u"(非空值)"},
        {Res::FilterNot, u"非"},
        {Res::OpBeginsWith, u"起始于"},
        {Res::OpBetween, u"在范围"},
        {Res::OpContains, u"包含"},
        {Res::OpNotBeginsWith, u"不起始于"},
        {Res::OpNotContains, u"不包含"},
        {Res::OpNotEndsWith, u"不结束于"},
        {Res::OpEndsWith, u"结束于"},
        {Res::OpEqual, u"="},
        {Res::OpGreater, u">"},
        {Res::OpGreaterOrEqual, u">="},
        {Res::OpIn, u"位于"},
        {Res::OpNotBlank, u"非空"},
        {Res::OpBlank, u"为空"},
        {Res::OpLastMonth, u"是上月"},
        {Res::OpLastWeek, u"是上周"},
        {Res::OpLastYear, u"是去年"},
        {Res::OpLess, u"<"},
        {Res::OpLessOrEqual, u"<="},
        {Res::OpLike, u"匹配"},
        {Res::OpNextMonth, u"是下月"},
        {Res::OpNextWeek, u"是下周"},
        {Res::OpNextYear, u"是明年"},
        {Res::OpNotBetween, u"不在范围"},
        {Res::OpNotEqual, u"<>"},
        {Res::OpNotIn, u"不位于"},
        {Res::OpNotLike, u"不匹配"},
        {Res::OpThisMonth, u"是本月"},
        {Res::OpThisWeek, u"是本周"},
        {Res::OpThisYear, u"是今年"},
        {Res::OpToday, u"是今天"},
        {Res::OpTomorrow, u"是明天"},
        {Res::OpYesterday, u"是昨天"},
        {Res::FilterTextOr, u"or"},
        {Res::GridCustomize, u"组合查询..."},
        {Res::GridFilterEmpty, u"<条件尚未定义>"},
        {Res::GridGroupByBox, u"拖动一个列标题至此按其对记录进行分组排列."},
        {Res::GridNoData, u""},
        {Res::DateToday, u"今天"},
        {Res::DateClear, u"清除"},
        {Res::DateInvalid, u"无效日期"},
    };
    // Each entry is converted from UTF-16 and handed over with its id in array order; the loop
    // skips none, so an id listed twice would be set twice.
    for (const Text &t : texts)
        controls::setResourceString(t.id, QString::fromUtf16(t.text));
    // Beside the table: the grid's own delete question asks in Chinese, as every other
    // question of the program does, and a refused time says it is a time.
    controls::setResourceString(controls::Res::GridDeleteRecordQuestion, QStringLiteral("确定要删除该条记录吗？"));
    // Set outside the table like the delete question above; both are built with QStringLiteral, so
    // they need no conversion when installed.
    controls::setResourceString(controls::Res::TimeInvalid, QStringLiteral("无效时间"));
}

} // namespace common
