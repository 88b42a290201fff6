// What the quick search finds, by a table of (stored text, typed text, expected kind):
// as typed, by pinyin and initials under every reading, surnames, width, case,
// traditional and simplified characters, and phone numbers.
#include "search/NameMatch.h"
#include "search/PinyinTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

using search::MatchKind;

namespace {

// One row of the table; the expected kind is checked for every row, the marked part only when
// something is found.
struct Case {
    const char *stored;
    const char *typed;
    MatchKind expected;
    const char *marked; // the part of the stored text the match covers; "" for no match
};

// Lets gtest name a failing row by its stored and typed text instead of printing the struct's raw
// bytes.
std::ostream &operator<<(std::ostream &out, const Case &c)
{
    return out << '"' << c.stored << "\" typed \"" << c.typed << '"';
}

class NameMatchTest : public testing::TestWithParam<Case> {};

TEST_P(NameMatchTest, FindsAsExpected)
{
    const Case &c = GetParam();
    // Kept as a QString because the match's begin and end are offsets into this very text. For
    // example, "李张三" typed as "张三" gives begin 1 and end 3, and mid(1, 2) is "张三".
    const QString stored = QString::fromUtf8(c.stored);
    const search::NameMatch found = search::matchName(stored, QString::fromUtf8(c.typed));
    // Kinds are compared as ints, so MatchKind needs no printer of its own.
    EXPECT_EQ(int(found.kind), int(c.expected));
    // The span is checked only on a hit, so the "" given for a missed row is never compared.
    if (found) {
        EXPECT_EQ(stored.mid(found.begin, found.end - found.begin).toStdString(), std::string(c.marked));
    }
}

// Rows the table expects include initials taken from the middle of a name, which count as
// Substring ("ml" in 李明朗). In "欧阳·娜娜" typed as "oyn", the "·" is passed over and the marked part
// stops at the last character the typed text reached.
INSTANTIATE_TEST_SUITE_P(
    Names, NameMatchTest,
    testing::Values(
        // as typed
        Case{"张三", "张三", MatchKind::Exact, "张三"}, Case{"张三丰", "张三", MatchKind::Prefix, "张三"},
        Case{"李张三", "张三", MatchKind::Substring, "张三"}, Case{"张三", "李四", MatchKind::None, ""},
        Case{"Zhang San", "zhang", MatchKind::Prefix, "Zhang"},
        // case, full and half width, traditional and simplified
        Case{"abc公司", "ＡＢＣ", MatchKind::Prefix, "abc"}, Case{"ＡＢＣ公司", "abc", MatchKind::Prefix, "ＡＢＣ"},
        Case{"张伟", "張偉", MatchKind::Exact, "张伟"}, Case{"張偉", "张伟", MatchKind::Exact, "張偉"},
        Case{"張偉", "zw", MatchKind::Initials, "張偉"},
        // pinyin, initials and their mixes
        Case{"张三", "zhangsan", MatchKind::Pinyin, "张三"}, Case{"张三", "zs", MatchKind::Initials, "张三"},
        Case{"张三", "zhangs", MatchKind::Pinyin, "张三"}, Case{"张三", "张s", MatchKind::Initials, "张三"},
        Case{"张三", "zhang三", MatchKind::Pinyin, "张三"}, Case{"张三", "zhang san", MatchKind::Pinyin, "张三"},
        Case{"张三", "ZHANGSAN", MatchKind::Pinyin, "张三"}, Case{"李明朗", "lml", MatchKind::Initials, "李明朗"},
        Case{"李明朗", "liml", MatchKind::Pinyin, "李明朗"}, Case{"李明朗", "minglang", MatchKind::Substring, "明朗"},
        Case{"李明朗", "ml", MatchKind::Substring, "明朗"}, Case{"李明朗", "lmz", MatchKind::None, ""},
        Case{"张 三", "zs", MatchKind::Initials, "张 三"}, Case{"欧阳·娜娜", "oyn", MatchKind::Initials, "欧阳·娜"},
        Case{"吕布", "lvb", MatchKind::Pinyin, "吕布"}, Case{"吕布", "lub", MatchKind::Pinyin, "吕布"},
        // every reading of a polyphonic character, surnames among them
        Case{"重庆分公司", "cq", MatchKind::Initials, "重庆"}, Case{"重庆分公司", "zq", MatchKind::Initials, "重庆"},
        Case{"重庆分公司", "chongqing", MatchKind::Pinyin, "重庆"},
        Case{"单雄信", "shanxx", MatchKind::Pinyin, "单雄信"}, Case{"曾国藩", "zenggf", MatchKind::Pinyin, "曾国藩"},
        Case{"解缙", "xiejin", MatchKind::Pinyin, "解缙"}, Case{"仇英", "qiuying", MatchKind::Pinyin, "仇英"},
        Case{"查良镛", "zhaly", MatchKind::Pinyin, "查良镛"}, Case{"区永明", "ouym", MatchKind::Pinyin, "区永明"},
        Case{"朴槿惠", "piaojh", MatchKind::Pinyin, "朴槿惠"}, Case{"覃海", "qinhai", MatchKind::Pinyin, "覃海"},
        Case{"尉迟恭", "yuchigong", MatchKind::Pinyin, "尉迟恭"}, Case{"长孙无忌", "zhangsun", MatchKind::Pinyin, "长孙"},
        // nothing typed, or nothing stored
        Case{"张三", "", MatchKind::None, ""}, Case{"", "zs", MatchKind::None, ""}, Case{"张三", " ", MatchKind::None, ""}));

TEST(PinyinTableTest, HasEveryReadingWithTheCommonOneFirst)
{
    std::vector<std::string_view> readings;
    // Readings come back as ids and each is turned into its syllable, keeping the table's order.
    for (const std::uint16_t id : search::pinyinReadings(U'重'))
        readings.push_back(search::pinyinSyllable(id));
    // Stops the test before front() could be read from an empty list.
    ASSERT_GE(readings.size(), 2u);
    EXPECT_EQ(readings.front(), "zhong");
    EXPECT_NE(std::find(readings.begin(), readings.end(), "chong"), readings.end());
    // A Latin letter has no pinyin readings.
    EXPECT_TRUE(search::pinyinReadings(U'a').empty());
    // The character is passed as a char32_t beyond the basic plane and must still have readings.
    EXPECT_EQ(search::pinyinReadings(U'\U00020000').empty(), false) << "a character beyond the basic plane";
}

TEST(NameMatchTest, LongTextsMatchAsTypedOnly)
{
    // Long texts are folded once and then matched with matchSubstring, which finds only the text
    // as typed.
    const search::SearchText notes = search::foldForSearch(u"下周去上海拜访张经理，带合同");
    EXPECT_EQ(int(search::matchSubstring(notes, search::TypedText(u"张经理")).kind), int(MatchKind::Substring));
    // Initials such as "zjl" find nothing in a long text, even though 张经理 is in it.
    EXPECT_FALSE(search::matchSubstring(notes, search::TypedText(u"zjl")));
}

TEST(PhoneMatchTest, IgnoresBlanksDashesAndTheCountryCode)
{
    struct Phone {
        const char16_t *stored;
        const char16_t *typed;
        bool found;
    };
    // A country code is dropped from the stored number only, so a typed "86…" is not found. Two
    // typed digits find nothing, full-width digits match ASCII ones, and an empty typed text finds
    // nothing.
    for (const Phone &p : {Phone{u"138 0000 0001", u"13800000001", true}, Phone{u"+86 138-0000-0001", u"13800000001", true},
                           Phone{u"0086 13800000001", u"138 0000", true}, Phone{u"(010) 6552-1234", u"65521234", true},
                           Phone{u"+86 138-0000-0001", u"8613800000001", false}, Phone{u"13800000001", u"13", false},
                           Phone{u"１３８００００００01", u"13800000001", true}, Phone{u"13800000001", u"", false}})
        EXPECT_EQ(bool(search::matchPhone(QStringView(p.stored), QStringView(p.typed))), p.found)
            << QString::fromUtf16(p.stored).toStdString() << " / " << QString::fromUtf16(p.typed).toStdString();
}

} // namespace
