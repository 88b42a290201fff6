/*
 * Holds the one table of memo fields and derives the search box items and the grid's columns from
 * it. memoSearchItems and memoSearchColumn both index by searchItem, so a combo box filled from
 * the first maps back through the second. memoGridFields keeps the fields with a grid column and
 * orders them by it.
 */
#include "MemoFields.h"

#include <algorithm>

namespace memos {

const std::vector<MemoField> &memoFields()
{
    using controls::ColumnKind;
    // A function-local static: built once on first use and thread-safe in C++11; the returned
    // reference stays valid for the rest of the program.
    static const std::vector<MemoField> fields = {
        {QStringLiteral("NTE_TITLE"), QStringLiteral("主题"), MemoEditorKind::Text, QStringLiteral("cxDBTextEdit5"), 1,
         2, ColumnKind::Memo},
        {QStringLiteral("NTE_NOT"), QStringLiteral("开启提醒"), MemoEditorKind::Check, QStringLiteral("cxDBCheckBox2"), 0,
         0, ColumnKind::Check},
        {QStringLiteral("NTE_NOT_DTE"), QStringLiteral("提醒日期"), MemoEditorKind::DateTime,
         QStringLiteral("cxDBDateEdit9"), 0, 1, ColumnKind::DateTime},
        {QStringLiteral("NTE_MEMO"), QStringLiteral("备注内容"), MemoEditorKind::Memo, QStringLiteral("cxDBMemo6"), 2, 0,
         ColumnKind::Memo},
    };
    return fields;
}

QStringList memoSearchItems()
{
    // Index 0 is the empty item. Each searchable field goes at its searchItem index, growing the
    // list when needed and leaving any gap as an empty string. The current table gives "", "主题",
    // "备注内容".
    QStringList items{QString()};
    for (const MemoField &field : memoFields()) {
        if (field.searchItem > 0) {
            items.resize(std::max<qsizetype>(items.size(), field.searchItem + 1));
            items[field.searchItem] = field.caption;
        }
    }
    return items;
}

QString memoSearchColumn(int item)
{
    // Item 0 or below, or an item no field claims, yields an empty name. With the current table,
    // item 2 gives NTE_MEMO.
    if (item <= 0)
        return {};
    for (const MemoField &field : memoFields())
        if (field.searchItem == item)
            return field.name;
    return {};
}

std::vector<MemoField> memoGridFields()
{
    std::vector<MemoField> shown;
    // Only fields with gridColumn above 0 are kept and sorted ascending: here NTE_NOT_DTE (1)
    // comes before NTE_TITLE (2).
    std::copy_if(memoFields().begin(), memoFields().end(), std::back_inserter(shown),
                 [](const MemoField &field) { return field.gridColumn > 0; });
    std::sort(shown.begin(), shown.end(), [](const MemoField &a, const MemoField &b) { return a.gridColumn < b.gridColumn; });
    return shown;
}

} // namespace memos
