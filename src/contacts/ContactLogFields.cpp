/*
 * Defines the call, visit and file field tables as static local arrays, each returned as a span
 * over its array.
 */
#include "ContactLogFields.h"

#include <array>

namespace contacts {

using controls::ColumnKind;
using Kind = LogEditorKind;

std::span<const LogField> callLogFields()
{
    // The static local is built on the first call and outlives every span handed out.
    static const std::array<LogField, 3> fields = {{
        {u"CUSCAL_DTE", u"通话日期", Kind::Date, u"de_CUSCAL_DTE", 120, false, u"GV_CUSCALColumn1", 71, ColumnKind::Date},
        {u"CUSCAL_TYP", u"通话类型", Kind::List, u"cb_CUSCAL_TYP", 100, true, u"GV_CUSCALColumn2", 70,
         ColumnKind::Text, nullptr, {QStringLiteral("呼出"), QStringLiteral("呼入")}},
        {u"CUSCAL_NOTE", u"通话摘要", Kind::Memo, u"me_CUSCAL_NOTE", 0, false, u"GV_CUSCALColumn3", 547,
         ColumnKind::Memo},
    }};
    return fields;
}

std::span<const LogField> visitLogFields()
{
    // Fields left short take the struct's defaults; for example 我方人员 gets a Text grid column
    // captioned with its own caption.
    static const std::array<LogField, 5> fields = {{
        {u"CUSVST_DTE", u"拜访日期", Kind::Date, u"de_CUSVST_DTE", 120, false, u"GV_CUSVSTColumn1", 71, ColumnKind::Date},
        {u"CUSVST_TME", u"时间", Kind::Time, u"te_CUSVST_TME", 90, true, u"GV_CUSVSTColumn2", 90, ColumnKind::Time},
        {u"CUSVST_ME", u"我方人员", Kind::Text, u"te_CUSVST_ME", 0, false, u"GV_CUSVSTColumn3", 90},
        {u"CUSVST_HE", u"对方人员", Kind::Text, u"te_CUSVST_HE", 0, false, u"GV_CUSVSTColumn4", 110, ColumnKind::Text,
         u"客户方人员"},
        {u"CUSVST_NOTE", u"拜访摘要", Kind::Memo, u"me_CUSVST_NOTE", 0, false, u"GV_CUSVSTColumn5", 294,
         ColumnKind::Memo},
    }};
    return fields;
}

std::span<const LogField> fileLogFields()
{
    // The path has no editor and a null editor name, so it appears as a grid column only.
    static const std::array<LogField, 1> fields = {{
        {u"CUSFLE_FILE_NAM", u"文件路径", Kind::None, nullptr, 0, false, u"cxGridDBTableView5Column1", 681},
    }};
    return fields;
}

} // namespace contacts
