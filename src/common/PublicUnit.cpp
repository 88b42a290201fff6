#include "PublicUnit.h"

#include "controls/ControlPictures.h"
#include "controls/GroupTree.h"
#include "controls/ResourceStrings.h"
#include "data/Dataset.h"

#include <QSet>

#include <memory>
#include <vector>

namespace common {

using controls::Res;

void LoadGroupLevel(qint64 parentId, QTreeWidgetItem *parentNode, controls::GroupTree &tree,
                    const QString &tableName, const data::Dataset &source)
{
    const int idColumn = source.requireField(tableName + QStringLiteral("_ID"));
    const int nameColumn = source.requireField(tableName + QStringLiteral("_NAM"));
    const QString parentFilter = tableName + QStringLiteral("_PAR_ID=");

    // The levels being walked, innermost last: each a copy of the source filtered on
    // one parent id, positioned on the next child to place. An explicit stack keeps a
    // deep chain of groups from exhausting the call stack. A level's copy is filtered
    // again for the next parent at that depth instead of being made anew, so the walk
    // makes one copy per depth, not one per group.
    struct Level {
        std::unique_ptr<data::Dataset> children;
        QTreeWidgetItem *node = nullptr; // where the children go
    };
    std::vector<Level> levels;
    std::size_t depth = 0; // levels in use
    const auto descend = [&](qint64 id, QTreeWidgetItem *node) {
        if (depth == levels.size())
            levels.push_back({source.clone(), nullptr});
        Level &level = levels[depth++];
        level.children->setFilter(parentFilter + QString::number(id));
        level.node = node;
    };

    QSet<qint64> placed{parentId};
    descend(parentId, parentNode);
    while (depth > 0) {
        data::Dataset &children = *levels[depth - 1].children;
        if (children.eof()) {
            --depth;
            continue;
        }
        QTreeWidgetItem *const parent = levels[depth - 1].node;
        const qint64 id = children.asInteger(idColumn);
        const QString name = children.asString(nameColumn);
        children.next();
        if (placed.contains(id))
            continue;
        placed.insert(id);
        descend(id, tree.addNode(parent, name, id, int(controls::TreePicture::ClosedFolder)));
    }
    // The copies are freed with `levels`.
}

void SetChineseTexts()
{
    struct Text {
        Res id;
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
    for (const Text &t : texts)
        controls::setResourceString(t.id, QString::fromUtf16(t.text));
    // Beside the table: the grid's own delete question asks in Chinese, as every other
    // question of the program does.
    controls::setResourceString(controls::Res::GridDeleteRecordQuestion, QStringLiteral("确定要删除该条记录吗？"));
}

} // namespace common
