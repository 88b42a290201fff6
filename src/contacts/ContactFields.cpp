/*
 * Holds the contact field table as one constant array and hands it out whole, or filtered and
 * sorted by one of its place members.
 */
#include "ContactFields.h"

#include <algorithm>

namespace contacts {

namespace {

using Kind = ContactEditorKind;

// column, caption, editor, beside the previous, search item, list column, dialog tab, record tab tab
constexpr ContactField kFields[] = {
    {u"CUSHF_NAM", u"姓名", Kind::Text, false, 1, 1, 1, 1},
    {u"CUSHF_SEX", u"性别", Kind::Sex, true, 0, 0, 2, 2},
    {u"CUSHF_ENG_NAM", u"英文名", Kind::Text, false, 0, 0, 4, 4},
    {u"CUSHF_BIR", u"出生日期", Kind::Date, true, 0, 0, 5, 5},
    {u"CUSHF_INC", u"工作单位", Kind::Text, false, 5, 5, 6, 6},
    {u"CUSHF_DEP", u"部门", Kind::Text, false, 0, 6, 7, 7},
    {u"CUSHF_BUSINESS", u"职务", Kind::Text, true, 6, 7, 8, 8},
    {u"CUSHF_E_MAIL", u"电子邮件", Kind::Text, false, 7, 8, 9, 9},
    {u"CUSHF_WEB", u"公司网站", Kind::Text, false, 9, 10, 10, 10},
    {u"CUSHF_MOB", u"手机号码", Kind::Text, false, 2, 2, 11, 11},
    {u"CUSHF_INC_TEL", u"公司电话", Kind::Text, false, 3, 3, 13, 12},
    {u"CUSHF_INC_FAX", u"传真", Kind::Text, false, 4, 4, 14, 13},
    {u"CUSHF_INC_HOME", u"家庭电话", Kind::Text, false, 0, 0, 15, 14},
    {u"CUSHF_QQ", u"QQ号", Kind::Text, false, 8, 9, 16, 15},
    {u"CUSHF_MSN", u"MSN", Kind::Text, false, 10, 0, 17, 16},
    {u"CUSHF_PES_ID", u"身份证号", Kind::Text, false, 0, 0, 18, 17},
    {u"CUSHF_ADD", u"联系地址", Kind::Text, false, 12, 0, 19, 18},
    {u"CUSHF_HOM_ADD", u"家庭地址", Kind::Text, false, 11, 0, 20, 19},
    {u"CUSHF_LIKE", u"个人爱好", Kind::Memo, false, 13, 0, 3, 20},
    {u"CUSHF_MEMO", u"备注", Kind::Memo, false, 0, 0, 12, 3},
};

} // namespace

std::span<const ContactField> contactFields()
{
    // The span views the static array, so pointers into it stay valid for the whole run.
    return kFields;
}

// Keeps only fields whose place is positive, then sorts them by it; with gridColumn that gives 姓名
// (1), 手机号码 (2), 公司电话 (3) and so on up to 公司网站 (10).
std::vector<const ContactField *> contactFieldsBy(int ContactField::*place)
{
    std::vector<const ContactField *> fields;
    for (const ContactField &field : kFields)
        if (field.*place > 0)
            fields.push_back(&field);
    // This sort is not stable, but within each place member of the table the positive values are
    // distinct, so the result has one order.
    std::ranges::sort(fields, {}, [place](const ContactField *field) { return field->*place; });
    return fields;
}

} // namespace contacts
