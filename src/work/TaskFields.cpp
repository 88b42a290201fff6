/*
 * Keeps the task field table as a function-local static of nine rows and derives the editor's
 * fields, the grid's columns and the search box's items from it. taskGridFields keeps the rows
 * whose gridColumn is 0 or more, sorted by that number. The search functions look rows up by
 * searchItem, counted from 1, because item 0 is the box's empty entry.
 */
#include "TaskFields.h"

#include <algorithm>
#include <array>

namespace work {

namespace {

const std::array<TaskField, 9> &fieldTable()
{
    // Built once on the first call and kept for the program's life, so the span and pointers
    // handed out stay valid. Grid order from gridColumn: completed, subject, end date, importance.
    // Search order: subject, importance, memo.
    static const std::array<TaskField, 9> fields = {{
        {u"WRKHF_ITEM", u"主题", TaskEditorKind::Text, u"cxDBTextEdit16", 1, 1},
        {u"WRKHF_CMP", u"完成", TaskEditorKind::Check, u"cxDBCheckBox1", 0, 0},
        {u"WRKHF_STA_DTE", u"开始日期", TaskEditorKind::Date, u"cxDBDateEdit4", -1, 0},
        {u"WRKHF_END_DTE", u"结束日期", TaskEditorKind::Date, u"cxDBDateEdit5", 2, 0},
        {u"WRKHF_IMP", u"重要性", TaskEditorKind::List, u"cxDBComboBox6", 3, 2,
         {QString(), QStringLiteral("非常重要"), QStringLiteral("重要"), QStringLiteral("不重要")}},
        {u"WRKHF_TIME", u"预计耗时", TaskEditorKind::Combo, u"cxDBComboBox7", -1, 0,
         {QStringLiteral("半小时"), QStringLiteral("1小时"), QStringLiteral("2小时"), QStringLiteral("半天"),
          QStringLiteral("1天")}},
        {u"WRKHF_MEMO", u"事项备注", TaskEditorKind::Memo, u"cxDBMemo2", -1, 3},
        {u"WRKHF_NOTE_DTE", u"提醒日期", TaskEditorKind::DateTime, u"cxDBDateEdit6", -1, 0},
        {u"WRKHF_NOTE", u"开启提醒", TaskEditorKind::Check, u"RzCheckBox2", -1, 0},
    }};
    return fields;
}

// The search box names the notes field by what it holds, not by the editor's caption.
QString searchCaption(const TaskField &field)
{
    // For the memo field the search box shows "内容" instead of "事项备注".
    return field.editor == TaskEditorKind::Memo ? QStringLiteral("内容") : QString::fromUtf16(field.caption);
}

const TaskField *searchable(int item)
{
    // Item 0 (the empty entry) and negative items search nothing. It also follows that rows with
    // searchItem 0 can never be found.
    if (item <= 0)
        return nullptr;
    for (const TaskField &field : fieldTable())
        if (field.searchItem == item)
            return &field;
    return nullptr;
}

} // namespace

std::span<const TaskField> taskFields()
{
    return fieldTable();
}

QList<const TaskField *> taskGridFields()
{
    QList<const TaskField *> columns;
    for (const TaskField &field : fieldTable())
        if (field.gridColumn >= 0)
            columns << &field;
    // The sort is not stable, but the table's grid positions 0 to 3 are distinct, so the order is
    // fully determined.
    std::sort(columns.begin(), columns.end(),
              [](const TaskField *a, const TaskField *b) { return a->gridColumn < b->gridColumn; });
    return columns;
}

QStringList taskSearchItems()
{
    QStringList items{QString()};
    // Stops at the first number with no row, so search items must run 1, 2, 3 without a gap. With
    // this table the result is the empty item, "主题", "重要性" and "内容".
    for (int item = 1; const TaskField *field = searchable(item); ++item)
        items << searchCaption(*field);
    return items;
}

QString taskSearchField(int item)
{
    const TaskField *field = searchable(item);
    // Item 2 gives WRKHF_IMP. Item 0 or 4 gives an empty string.
    return field ? QString::fromUtf16(field->field) : QString();
}

} // namespace work
