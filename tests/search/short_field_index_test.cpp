// The quick search's index of short fields: read from a file, ranked by how each item
// matches and then by its latest touch, one hit an item, and kept right as fields are
// changed and items taken out, also while the user types on from the last search.
#include "search/ShortFieldIndex.h"

#include "TestDatabase.h"
#include "data/Connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using search::ItemKind;
using search::MatchKind;
using search::SearchHit;
using search::ShortFieldIndex;

namespace {

// The hits as "kind:id", best first.
std::vector<std::string> found(ShortFieldIndex &index, const char16_t *typed, size_t limit = 50)
{
    std::vector<std::string> hits;
    for (const SearchHit &hit : index.find(QStringView(typed), limit))
        hits.push_back(std::to_string(int(hit.kind)) + ':' + std::to_string(hit.id));
    return hits;
}

// Puts an item of one field (1: the name); an empty text takes the item out.
void put(ShortFieldIndex &index, ItemKind kind, qint64 id, const QString &text, bool phone = false)
{
    index.putItem(kind, id, {{1, text, phone}}, std::nullopt);
}

std::string item(ItemKind kind, qint64 id)
{
    return std::to_string(int(kind)) + ':' + std::to_string(id);
}

TEST(ShortFieldIndexTest, ReadsEveryKindFromTheFileAndRanksByMatchThenLatestTouch)
{
    testing_support::TestDatabase db;
    data::Connection connection;
    connection.open(db.connectionString());
    for (const char *sql : {
             "INSERT INTO CUSGUP VALUES(2,1,'张家口客户')",
             "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC,CUSHF_MOB) VALUES(1,1,'张三','重庆钢铁','+86 138-0000-0001')",
             "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(2,1,'张三丰')",
             "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM) VALUES(3,1,'李张三')",
             "INSERT INTO CUSCAL(CUSCAL_CDE,CUSCAL_DTE) VALUES(2,'2026-12-01')",
             "INSERT INTO CUSVST(CUSVST_CDE,CUSVST_DTE,CUSVST_HE) VALUES(3,'2026-12-10','张经理')",
             "INSERT INTO CUSFLE(CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(1,'张三的合同.pdf')",
             "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_NOTE_DTE) VALUES('找张三签合同','2026-12-20 09:00:00')",
             "INSERT INTO NTEGUP VALUES(2,1,'重要')",
             "INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE) VALUES(1,'张三的生日')",
         })
        connection.execute(QString::fromUtf8(sql));
    ShortFieldIndex index = search::readShortFields(connection);
    index.raiseContactTouches(search::readContactTouches(connection));

    // 张三 exactly, then the prefixes (张三丰 touched by a call, the file, the memo),
    // then substrings (the task touched by its reminder first, then 李张三 by a visit).
    EXPECT_EQ(found(index, u"张三"),
              (std::vector<std::string>{item(ItemKind::Contact, 1), item(ItemKind::Contact, 2), item(ItemKind::File, 1),
                                        item(ItemKind::Memo, 1), item(ItemKind::Task, 1), item(ItemKind::Contact, 3)}));
    // By initials: the contacts from the start first; the group's 张家口 is zjk, not zs.
    EXPECT_EQ(found(index, u"zs", 2), (std::vector<std::string>{item(ItemKind::Contact, 2), item(ItemKind::Contact, 1)}));
    // A company, a visit's person, a group, a phone number without its blanks and +86.
    EXPECT_EQ(found(index, u"cqgt"), std::vector<std::string>{item(ItemKind::Contact, 1)});
    EXPECT_EQ(found(index, u"zjl"), std::vector<std::string>{item(ItemKind::Visit, 1)});
    EXPECT_EQ(found(index, u"zjk"), std::vector<std::string>{item(ItemKind::ContactGroup, 2)});
    EXPECT_EQ(found(index, u"zy"), std::vector<std::string>{item(ItemKind::MemoGroup, 2)});
    const std::vector<SearchHit> phone = index.find(u"13800000001", 5);
    ASSERT_EQ(phone.size(), 1u);
    EXPECT_EQ(phone.front().match.kind, MatchKind::Exact);
    EXPECT_EQ(phone.front().text.mid(phone.front().match.begin, phone.front().match.end - phone.front().match.begin),
              QStringLiteral("138-0000-0001"));
    EXPECT_TRUE(found(index, u"nothing like it").empty());
}

TEST(ShortFieldIndexTest, ChangesShowAtTheNextSearchAlsoWhileTypingOn)
{
    ShortFieldIndex index;
    put(index, ItemKind::Contact, 1, QStringLiteral("王五"));
    put(index, ItemKind::Contact, 2, QStringLiteral("王伍德"));
    EXPECT_EQ(found(index, u"w").size(), 2u);
    EXPECT_EQ(found(index, u"ww").size(), 2u); // typed on: narrowed to the last hits

    put(index, ItemKind::Contact, 1, QStringLiteral("赵六")); // renamed
    put(index, ItemKind::Task, 9, QStringLiteral("王五的报价"));
    EXPECT_EQ(found(index, u"ww"), (std::vector<std::string>{item(ItemKind::Contact, 2), item(ItemKind::Task, 9)}));
    EXPECT_EQ(found(index, u"zl"), std::vector<std::string>{item(ItemKind::Contact, 1)});

    index.remove(ItemKind::Contact, 2);
    put(index, ItemKind::Task, 9, QString()); // emptied: out
    EXPECT_TRUE(found(index, u"ww").empty());
    EXPECT_EQ(index.fieldCount(), 1u);

    // A slot freed is taken again without mixing items up.
    put(index, ItemKind::Memo, 4, QStringLiteral("王五"));
    EXPECT_EQ(found(index, u"ww"), std::vector<std::string>{item(ItemKind::Memo, 4)});
    EXPECT_EQ(found(index, u"zl"), std::vector<std::string>{item(ItemKind::Contact, 1)});
}

// Two digits find no phone number, so typing on from them searches every number again.
TEST(ShortFieldIndexTest, APhoneNumberTypedDigitByDigitIsFound)
{
    ShortFieldIndex index;
    put(index, ItemKind::Contact, 1, QStringLiteral("+86 138-0000-0001"), true);
    put(index, ItemKind::Contact, 2, QStringLiteral("13号仓库"));
    EXPECT_EQ(found(index, u"1"), std::vector<std::string>{item(ItemKind::Contact, 2)});
    EXPECT_EQ(found(index, u"13"), std::vector<std::string>{item(ItemKind::Contact, 2)});
    EXPECT_EQ(found(index, u"138"), std::vector<std::string>{item(ItemKind::Contact, 1)});
    EXPECT_EQ(found(index, u"13800"), std::vector<std::string>{item(ItemKind::Contact, 1)});
}

TEST(ShortFieldIndexTest, AnItemIsListedOnceByItsBestField)
{
    ShortFieldIndex index;
    index.putItem(ItemKind::Contact, 1, {{1, QStringLiteral("黄河"), false}, {3, QStringLiteral("河南黄河公司"), false}}, 0);
    const std::vector<SearchHit> hits = index.find(u"黄河", 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front().match.kind, MatchKind::Exact);
    EXPECT_EQ(hits.front().text, QStringLiteral("黄河"));
}

} // namespace

// Texts folded otherwise than stored (traditional, full width) are shown as stored, the
// match marked there; one text shared by many items stays each item's own.
TEST(ShortFieldIndexTest, HitsShowTheTextAsStored)
{
    ShortFieldIndex index;
    index.putItem(ItemKind::Contact, 1, {{1, QStringLiteral("張三"), false}, {3, QStringLiteral("ＡＢＣ貿易"), false}}, 0);
    index.putItem(ItemKind::Contact, 2, {{1, QStringLiteral("李四"), false}, {3, QStringLiteral("ＡＢＣ貿易"), false}}, 0);
    index.putItem(ItemKind::Contact, 3, {{1, QStringLiteral("王五"), false}, {3, QStringLiteral("abc贸易"), false}}, 0);
    index.finishRead();
    index.putItem(ItemKind::Contact, 2, {{1, QStringLiteral("李四"), false}, {3, QStringLiteral("ＸＹＺ貿易"), false}}, 0);

    const std::vector<SearchHit> zhang = index.find(u"张s", 5);
    ASSERT_EQ(zhang.size(), 1u);
    EXPECT_EQ(zhang.front().text, QStringLiteral("張三"));
    EXPECT_EQ(zhang.front().match.begin, 0);
    EXPECT_EQ(zhang.front().match.end, 2);

    const std::vector<SearchHit> abc = index.find(u"abcmy", 5);
    ASSERT_EQ(abc.size(), 2u);
    for (const SearchHit &hit : abc)
        EXPECT_EQ(hit.text.mid(hit.match.begin, hit.match.end - hit.match.begin), hit.id == 1 ? QStringLiteral("ＡＢＣ貿易") : QStringLiteral("abc贸易"));
    EXPECT_EQ(abc[0].title, abc[0].id == 1 ? QStringLiteral("張三") : QStringLiteral("王五"));
    EXPECT_EQ(found(index, u"xyz"), std::vector<std::string>{item(ItemKind::Contact, 2)});
}

// Tens of thousands of items: a search is shared between two threads, typing on stays
// among the fields that matched, and items taken out by the thousand leave the rest as
// they were.
TEST(ShortFieldIndexTest, ManyItemsAreSearchedAndTakenOutWithoutLosingAny)
{
    constexpr int kItems = 30000;
    const QString surnames[] = {QStringLiteral("张"), QStringLiteral("王"), QStringLiteral("李")};
    ShortFieldIndex index;
    for (int id = 1; id <= kItems; ++id)
        index.putItem(ItemKind::Contact, id,
                      {{1, surnames[id % 3] + QString::number(id), false},
                       {3, QStringLiteral("重庆钢铁"), false},
                       {4, QStringLiteral("138 %1").arg(id, 8, 10, QLatin1Char('0')), true}},
                      id);
    index.finishRead();

    // Latest touched first among equal matches.
    EXPECT_EQ(found(index, u"w", 3), (std::vector<std::string>{item(ItemKind::Contact, 29998), item(ItemKind::Contact, 29995),
                                                                item(ItemKind::Contact, 29992)}));
    EXPECT_EQ(index.find(u"zh", 100000).size(), size_t(kItems)); // 重 is zhong
    EXPECT_EQ(index.find(u"zhang", 100000).size(), size_t(kItems / 3)); // typed on: among the fields zh matched
    EXPECT_EQ(index.find(u"cqgt", 100000).size(), size_t(kItems));
    EXPECT_EQ(found(index, u"13800012345"), std::vector<std::string>{item(ItemKind::Contact, 12345)});
    EXPECT_EQ(found(index, u"张12345"), std::vector<std::string>{item(ItemKind::Contact, 12345)});

    for (int id = 1; id <= kItems; ++id)
        if (id % 10 != 0)
            index.remove(ItemKind::Contact, id);
    EXPECT_EQ(index.fieldCount(), size_t(kItems / 10 * 3));
    EXPECT_EQ(index.find(u"cqgt", 100000).size(), size_t(kItems / 10));
    const std::vector<SearchHit> last = index.find(u"13800030000", 5);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last.front().text, QStringLiteral("138 00030000"));
    EXPECT_EQ(last.front().touched, kItems);
    EXPECT_EQ(last.front().title, QStringLiteral("张30000"));
}
