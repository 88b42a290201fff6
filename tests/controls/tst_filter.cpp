// The filter model: which rows a filter passes, how the filter panel words it, the
// filter file, and the edits the column drop-down makes.
#include "controls/FilterCriteria.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace controls;

// Tests the filter model against six fixed sample rows and a fixed today. Each criteria tree is
// built with the small helpers below, then checked in several ways: which rows it passes, the
// sentence it renders to, and whether it survives a save and load by field name. Further tests
// cover the edits the column drop-down makes and how typed text becomes a filter value. The
// metatype declaration lets whole FilterCriteria objects travel through QTest data columns.
Q_DECLARE_METATYPE(controls::FilterCriteria)

namespace {

// Columns of the sample rows.
enum Col { Name, Birthday, Count, Done, Time, Noted };

// Wednesday: this week runs from Monday 2024/03/11 to Sunday 2024/03/17.
const QDate kToday(2024, 3, 13);

// An invalid QVariant, standing for a null cell or a missing filter value; the tests expect it to
// count as blank.
const QVariant kNull;

// Each inner list is one row, indexed by Col. The nulls, the empty name, the leap day, the
// negative count and the moments on week and year edges are spread so each operator both keeps and
// drops some rows.
QList<QVariantList> sampleRows()
{
    // Builds a local date-time cell; the seconds default to zero so most rows stay short.
    const auto at = [](int y, int mo, int d, int h, int mi, int s = 0) {
        return QVariant(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    };
    return {
        {QStringLiteral("张三"), QDate(1980, 5, 17), qlonglong(3), true, QTime(9, 30), at(2024, 3, 11, 8, 0)},
        {QStringLiteral("李四"), QDate(1992, 11, 2), qlonglong(12), false, QTime(14, 0), at(2024, 3, 4, 17, 45)},
        {QStringLiteral("Zhang San"), kNull, qlonglong(0), false, kNull, at(2024, 3, 10, 23, 0)},
        {QString(""), QDate(2024, 3, 13), qlonglong(-5), true, QTime(23, 59, 59), at(2024, 3, 13, 0, 0)},
        {QStringLiteral("zhang_li%"), QDate(2024, 2, 29), qlonglong(100), kNull, QTime(0, 0), at(2024, 4, 1, 12, 0)},
        {kNull, QDate(2025, 1, 1), kNull, true, QTime(12, 0), at(2023, 12, 31, 23, 59, 59)},
    };
}

// Returns the indices of the sample rows the criteria pass, in row order, so expected lists must
// be ascending.
QList<int> selectedRows(const FilterCriteria &criteria)
{
    const QList<QVariantList> rows = sampleRows();
    QList<int> selected;
    for (int r = 0; r < rows.size(); ++r) {
        // matches reads cells through this accessor; QList::value gives an invalid QVariant for a
        // column past the row's end. It also takes kToday so relative-date operators do not depend
        // on the real clock.
        if (criteria.matches([&](int column) { return rows[r].value(column); }, kToday))
            selected << r;
    }
    return selected;
}

// A leaf condition; leaving the value out gives a null value, which equality operators treat as
// blank.
FilterNode cond(int column, FilterOp op, const QVariant &value = {})
{
    return FilterNode::condition(column, op, value);
}

// Range operators take their low end in value and their high end in value2.
FilterNode between(int column, FilterOp op, const QVariant &low, const QVariant &high)
{
    FilterNode n = FilterNode::condition(column, op, low);
    n.value2 = high;
    return n;
}

// In and NotIn read their candidates from values, not from value.
FilterNode oneOf(int column, FilterOp op, const QVariantList &values)
{
    FilterNode n = FilterNode::condition(column, op);
    n.values = values;
    return n;
}

FilterNode group(FilterGroupKind kind, std::vector<FilterNode> children)
{
    FilterNode g = FilterNode::group(kind);
    g.children = std::move(children);
    return g;
}

FilterCriteria criteriaOf(FilterNode root)
{
    FilterCriteria c;
    c.root = std::move(root);
    return c;
}

// Wraps one condition in an And root, the shape the column drop-down works on.
FilterCriteria where(FilterNode condition)
{
    return criteriaOf(group(FilterGroupKind::And, {std::move(condition)}));
}

// Indexed by the local enum in text_data (Nm, Sex, A, B, Bir), not by Col; an index past the end
// yields an empty caption.
const QStringList kTextCaptions = {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("A"),
                                   QStringLiteral("B"), QStringLiteral("生日")};

QString textOf(const FilterCriteria &c)
{
    return c.text([](int column) { return kTextCaptions.value(column); });
}

// Two trees hold the same groups, conditions and values of the same types.
void compareNodes(const FilterNode &a, const FilterNode &b)
{
    // Checks stop at the first difference in kind, so a group is never compared field by field
    // with a condition.
    QCOMPARE(a.isGroup, b.isGroup);
    if (a.isGroup) {
        QCOMPARE(int(a.kind), int(b.kind));
        QCOMPARE(a.children.size(), b.children.size());
        for (size_t i = 0; i < a.children.size(); ++i) {
            compareNodes(a.children[i], b.children[i]);
            // QCOMPARE returns only from the nested call, so the failure is checked here to stop
            // walking a tree already known to differ.
            if (QTest::currentTestFailed())
                return;
        }
        return;
    }
    QCOMPARE(a.column, b.column);
    QCOMPARE(int(a.op), int(b.op));
    const auto sameValue = [](const QVariant &x, const QVariant &y) {
        QCOMPARE(x.isValid(), y.isValid());
        if (x.isValid()) {
            // Comparing the metatype first catches a value whose type changed but which QVariant
            // equality would still accept, such as a whole number reloaded as a double or a date
            // reloaded as text.
            QCOMPARE(x.metaType(), y.metaType());
            QCOMPARE(x, y);
        }
    };
    sameValue(a.value, b.value);
    sameValue(a.value2, b.value2);
    QCOMPARE(a.values.size(), b.values.size());
    for (qsizetype i = 0; i < a.values.size(); ++i)
        sameValue(a.values[i], b.values[i]);
}

// One stored field name per Col. Save writes these names in place of column numbers, and load maps
// them back through the list it is given.
const QStringList kFields = {QStringLiteral("CUSHF_NAM"), QStringLiteral("CUSHF_BIR"), QStringLiteral("CNT"),
                             QStringLiteral("WRKHF_CMP"), QStringLiteral("CUSVST_TME"), QStringLiteral("WRKHF_NOTE_DTE")};

} // namespace

// QTest runs each private slot as a test; a slot named with _data fills the rows that the slot of
// the same name then reads with QFETCH.
class TestFilter : public QObject {
    Q_OBJECT
private slots:
    void matches_data();
    void matches();
    void text_data();
    void text();
    void operatorTextsAreDistinct();
    void saveLoadRoundTrip();
    void loadFindsColumnsByFieldName();
    void loadRefusesWhatIsNotAFilter_data();
    void loadRefusesWhatIsNotAFilter();
    void saveRefusesAColumnWithoutField();
    void removeColumn();
    void columnCondition();
    void setColumnFilterNarrowsTheRest();
    void valueFromText_data();
    void valueFromText();
};

void TestFilter::matches_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::addColumn<QList<int>>("expected");
    using K = FilterGroupKind;
    using O = FilterOp;
    const QList<int> all = {0, 1, 2, 3, 4, 5};

    // An empty filter and an inactive one both pass every row.
    QTest::newRow("empty filter") << FilterCriteria() << all;
    FilterCriteria inactive = where(cond(Name, O::Equal, QStringLiteral("张三")));
    inactive.active = false;
    QTest::newRow("inactive") << inactive << all;
    // An empty NOT group must not invert to passing nothing; it takes no part, so all rows pass.
    QTest::newRow("empty NOT group") << criteriaOf(group(K::NotAnd, {})) << all;

    // Texts, without regard to case; blanks are null or empty.
    QTest::newRow("= chinese") << where(cond(Name, O::Equal, QStringLiteral("张三"))) << QList<int>{0};
    // Matching ignores case, so only the Latin row 2 matches.
    QTest::newRow("= other case") << where(cond(Name, O::Equal, QStringLiteral("zhang SAN"))) << QList<int>{2};
    // NotEqual also passes the blank rows 3 and 5, so = and <> together do not cover every row.
    QTest::newRow("<> passes blanks") << where(cond(Name, O::NotEqual, QStringLiteral("张三"))) << QList<int>{1, 2, 3, 4, 5};
    // A missing value means blank: the empty string in row 3 and the null in row 5 both count.
    QTest::newRow("= <empty>") << where(cond(Name, O::Equal)) << QList<int>{3, 5};
    QTest::newRow("<> <empty>") << where(cond(Name, O::NotEqual)) << QList<int>{0, 1, 2, 4};
    QTest::newRow("blank") << where(cond(Name, O::Blank)) << QList<int>{3, 5};
    QTest::newRow("not blank") << where(cond(Name, O::NotBlank)) << QList<int>{0, 1, 2, 4};
    QTest::newRow("< text, any case") << where(cond(Name, O::Less, QStringLiteral("ZHANG T"))) << QList<int>{2};
    QTest::newRow("like %") << where(cond(Name, O::Like, QStringLiteral("zhang%"))) << QList<int>{2, 4};
    QTest::newRow("like _") << where(cond(Name, O::Like, QStringLiteral("_四"))) << QList<int>{1};
    // Each _ stands for exactly one character, and 张三 has two, so three characters can never
    // match.
    QTest::newRow("like _ is one character") << where(cond(Name, O::Like, QStringLiteral("_三_"))) << QList<int>{};
    QTest::newRow("like _ matches a space") << where(cond(Name, O::Like, QStringLiteral("ZHANG_SAN"))) << QList<int>{2};
    // Without a wildcard, Like must match the whole text, so "zhang" matches neither row 2 nor row
    // 4.
    QTest::newRow("like whole text") << where(cond(Name, O::Like, QStringLiteral("zhang"))) << QList<int>{};
    QTest::newRow("like %x") << where(cond(Name, O::Like, QStringLiteral("%三"))) << QList<int>{0};
    // Row 4 has an a and then an l; row 2 has an a but no l after it, so it fails.
    QTest::newRow("like %x%y%") << where(cond(Name, O::Like, QStringLiteral("%a%l%"))) << QList<int>{4};
    QTest::newRow("not like passes blanks") << where(cond(Name, O::NotLike, QStringLiteral("zhang%"))) << QList<int>{0, 1, 3, 5};
    QTest::newRow("begins with") << where(cond(Name, O::BeginsWith, QStringLiteral("Zh"))) << QList<int>{2, 4};
    QTest::newRow("not begins with") << where(cond(Name, O::NotBeginsWith, QStringLiteral("zh"))) << QList<int>{0, 1, 3, 5};
    QTest::newRow("contains") << where(cond(Name, O::Contains, QStringLiteral("AN"))) << QList<int>{2, 4};
    // Contains takes % as an ordinary character, unlike Like, so only row 4 "zhang_li%" passes.
    QTest::newRow("contains % literally") << where(cond(Name, O::Contains, QStringLiteral("%"))) << QList<int>{4};
    QTest::newRow("not contains") << where(cond(Name, O::NotContains, QStringLiteral("an"))) << QList<int>{0, 1, 3, 5};
    QTest::newRow("ends with") << where(cond(Name, O::EndsWith, QStringLiteral("SAN"))) << QList<int>{2};
    // Row 4 ends in %, not san, so it passes along with the blanks.
    QTest::newRow("not ends with") << where(cond(Name, O::NotEndsWith, QStringLiteral("san"))) << QList<int>{0, 1, 3, 4, 5};
    QTest::newRow("in") << where(oneOf(Name, O::In, {QStringLiteral("张三"), QStringLiteral("李四")})) << QList<int>{0, 1};
    QTest::newRow("not in") << where(oneOf(Name, O::NotIn, {QStringLiteral("张三"), QStringLiteral("李四")})) << QList<int>{2, 3, 4, 5};
    // A null among the candidates matches blank rows 3 and 5; the Latin text matches row 2
    // whatever its case.
    QTest::newRow("in with <empty>") << where(oneOf(Name, O::In, {kNull, QStringLiteral("zhang san")})) << QList<int>{2, 3, 5};

    // Dates compare as dates, whether given as dates or as the program's text.
    QTest::newRow("date < text") << where(cond(Birthday, O::Less, QStringLiteral("1990/01/01"))) << QList<int>{0};
    QTest::newRow("date >= date") << where(cond(Birthday, O::GreaterOrEqual, QDate(2024, 2, 29))) << QList<int>{3, 4, 5};
    // The ISO form is read as a date too, so it matches row 4's leap day.
    QTest::newRow("date = stored form") << where(cond(Birthday, O::Equal, QStringLiteral("2024-02-29"))) << QList<int>{4};
    QTest::newRow("date between") << where(between(Birthday, O::Between, QStringLiteral("2024/01/01"), QDate(2024, 12, 31))) << QList<int>{3, 4};
    // Swapped ends must give the same rows as the ordered range.
    QTest::newRow("date between, ends swapped") << where(between(Birthday, O::Between, QDate(2024, 12, 31), QStringLiteral("2024/01/01"))) << QList<int>{3, 4};
    // A value that cannot be read as a date matches nothing under = and <, but everything under
    // <>, including the null in row 2.
    QTest::newRow("date = not a date") << where(cond(Birthday, O::Equal, QStringLiteral("abc"))) << QList<int>{};
    QTest::newRow("date < not a date") << where(cond(Birthday, O::Less, QStringLiteral("abc"))) << QList<int>{};
    QTest::newRow("date <> not a date") << where(cond(Birthday, O::NotEqual, QStringLiteral("abc"))) << all;
    // Text operators on a date column test its yyyy/MM/dd text: rows 3 and 4 fall in 2024, while
    // row 5 is 2025.
    QTest::newRow("date begins with (its text)") << where(cond(Birthday, O::BeginsWith, QStringLiteral("2024/"))) << QList<int>{3, 4};
    QTest::newRow("date like (its text)") << where(cond(Birthday, O::Like, QStringLiteral("____/02/%"))) << QList<int>{4};

    // Numbers compare as numbers, not as texts ("12" > "100" as text).
    QTest::newRow("number >") << where(cond(Count, O::Greater, qlonglong(3))) << QList<int>{1, 4};
    // As text "3" would sort above "20", so only the numeric test keeps row 0 out and leaves row 4
    // (100) alone.
    QTest::newRow("number > text") << where(cond(Count, O::Greater, QStringLiteral("20"))) << QList<int>{4};
    QTest::newRow("number <= text") << where(cond(Count, O::LessOrEqual, QStringLiteral("3"))) << QList<int>{0, 2, 3};
    QTest::newRow("number < real") << where(cond(Count, O::Less, 0.5)) << QList<int>{2, 3};
    // Between includes both ends: 3, 12 and 0 pass, while -5, 100 and the null do not.
    QTest::newRow("number between") << where(between(Count, O::Between, qlonglong(0), qlonglong(12))) << QList<int>{0, 1, 2};
    // The complement of the above, and like the other negated forms it passes the null count in
    // row 5.
    QTest::newRow("number not between") << where(between(Count, O::NotBetween, qlonglong(0), qlonglong(12))) << QList<int>{3, 4, 5};
    // Candidates may mix numbers and numeric texts; 3 and "100" pick rows 0 and 4.
    QTest::newRow("number in") << where(oneOf(Count, O::In, {qlonglong(3), QStringLiteral("100")})) << QList<int>{0, 4};
    QTest::newRow("number = not a number") << where(cond(Count, O::Equal, QStringLiteral("abc"))) << QList<int>{};

    QTest::newRow("yes") << where(cond(Done, O::Equal, true)) << QList<int>{0, 3, 5};
    QTest::newRow("no") << where(cond(Done, O::Equal, false)) << QList<int>{1, 2};
    // The text "1" is read as yes.
    QTest::newRow("yes as text") << where(cond(Done, O::Equal, QStringLiteral("1"))) << QList<int>{0, 3, 5};
    // Row 4's null Done passes NotEqual, as blanks do elsewhere.
    QTest::newRow("not yes") << where(cond(Done, O::NotEqual, true)) << QList<int>{1, 2, 4};

    // The test is strict: row 5 at 12:00 fails, and row 2's null time never passes.
    QTest::newRow("time > text") << where(cond(Time, O::Greater, QStringLiteral("12:00:00"))) << QList<int>{1, 3};
    QTest::newRow("time < time") << where(cond(Time, O::Less, QTime(9, 0))) << QList<int>{4};
    // An hour without a leading zero or seconds is still read as 09:30:00.
    QTest::newRow("time = short text") << where(cond(Time, O::Equal, QStringLiteral("9:30"))) << QList<int>{0};

    // A plain day matches any moment within it, so row 3 at midnight on the 13th passes.
    QTest::newRow("date-time = a day") << where(cond(Noted, O::Equal, QStringLiteral("2024/03/13"))) << QList<int>{3};
    QTest::newRow("date-time = a date") << where(cond(Noted, O::Equal, QDate(2024, 3, 11))) << QList<int>{0};
    // Row 0 sits exactly on the moment, so it passes >= here and fails > below.
    QTest::newRow("date-time >= moment") << where(cond(Noted, O::GreaterOrEqual, QStringLiteral("2024/03/11 08:00:00"))) << QList<int>{0, 3, 4};
    QTest::newRow("date-time > moment") << where(cond(Noted, O::Greater, QDateTime(QDate(2024, 3, 11), QTime(8, 0)))) << QList<int>{3, 4};

    // Relative dates, on the given today; weeks start on Monday.
    QTest::newRow("today") << where(cond(Birthday, O::Today)) << QList<int>{3};
    QTest::newRow("today, date-time") << where(cond(Noted, O::Today)) << QList<int>{3};
    // Yesterday is 2024/03/12, and no row falls on it.
    QTest::newRow("yesterday") << where(cond(Noted, O::Yesterday)) << QList<int>{};
    QTest::newRow("tomorrow") << where(cond(Birthday, O::Tomorrow)) << QList<int>{};
    // Monday 03/11 through Sunday 03/17 takes row 0 (the 11th) and row 3 (the 13th), but not row 2
    // on Sunday the 10th.
    QTest::newRow("this week from Monday") << where(cond(Noted, O::ThisWeek)) << QList<int>{0, 3};
    // Last week runs Monday 03/04 to Sunday 03/10, so row 2 at 23:00 on Sunday still counts.
    QTest::newRow("last week to Sunday") << where(cond(Noted, O::LastWeek)) << QList<int>{1, 2};
    QTest::newRow("next week") << where(cond(Noted, O::NextWeek)) << QList<int>{};
    // Last month is February 2024, which holds row 4's 29th.
    QTest::newRow("last month, leap day") << where(cond(Birthday, O::LastMonth)) << QList<int>{4};
    QTest::newRow("this month") << where(cond(Birthday, O::ThisMonth)) << QList<int>{3};
    // Next month is April, and row 4 was noted on April 1st.
    QTest::newRow("next month") << where(cond(Noted, O::NextMonth)) << QList<int>{4};
    // Last year is 2023; row 5's last second of the year still counts.
    QTest::newRow("last year") << where(cond(Noted, O::LastYear)) << QList<int>{5};
    QTest::newRow("this year") << where(cond(Birthday, O::ThisYear)) << QList<int>{3, 4};
    QTest::newRow("next year") << where(cond(Birthday, O::NextYear)) << QList<int>{5};
    // A relative-date operator on a text column matches nothing.
    QTest::newRow("relative date on a text") << where(cond(Name, O::Today)) << QList<int>{};

    // Groups.
    QTest::newRow("or") << criteriaOf(group(K::Or, {cond(Name, O::Equal, QStringLiteral("张三")), cond(Name, O::Equal, QStringLiteral("李四"))}))
                        << QList<int>{0, 1};
    QTest::newRow("and") << criteriaOf(group(K::And, {cond(Name, O::NotBlank), cond(Count, O::Greater, qlonglong(5))}))
                         << QList<int>{1, 4};
    // Not(Name blank) keeps only rows with a name.
    QTest::newRow("not and") << criteriaOf(group(K::NotAnd, {cond(Name, O::Blank)})) << QList<int>{0, 1, 2, 4};
    // Count above 10 is rows 1 and 4 and below 0 is row 3; the NOT keeps 0, 2 and the null count
    // in row 5.
    QTest::newRow("not or") << criteriaOf(group(K::NotOr, {cond(Count, O::Greater, qlonglong(10)), cond(Count, O::Less, qlonglong(0))}))
                            << QList<int>{0, 2, 5};
    // Done yes gives 0, 3, 5; the inner Or gives blanks 3, 5 plus row 4 (100); their intersection
    // is 3 and 5.
    QTest::newRow("and of or") << criteriaOf(group(K::And, {cond(Done, O::Equal, true),
                                                             group(K::Or, {cond(Name, O::Blank), cond(Count, O::Greater, qlonglong(50))})}))
                               << QList<int>{3, 5};
    // Birthday present gives 0, 1, 3, 4, 5; removing the names that begin with zh (rows 2, 4)
    // leaves 0, 1, 3, 5.
    QTest::newRow("and of not") << criteriaOf(group(K::And, {cond(Birthday, O::NotBlank),
                                                              group(K::NotAnd, {cond(Name, O::BeginsWith, QStringLiteral("zh"))})}))
                                << QList<int>{0, 1, 3, 5};
    // An empty group takes no part, so it neither makes the And false nor the Or below true.
    QTest::newRow("empty group takes no part in and") << criteriaOf(group(K::And, {cond(Name, O::Equal, QStringLiteral("张三")), group(K::Or, {})}))
                                                       << QList<int>{0};
    QTest::newRow("empty group takes no part in or") << criteriaOf(group(K::Or, {group(K::And, {}), cond(Name, O::Equal, QStringLiteral("李四"))}))
                                                      << QList<int>{1};
}

// Each row of matches_data runs here separately and is reported under its own name.
void TestFilter::matches()
{
    QFETCH(FilterCriteria, criteria);
    QFETCH(QList<int>, expected);
    QCOMPARE(selectedRows(criteria), expected);
}

void TestFilter::text_data()
{
    QTest::addColumn<FilterCriteria>("criteria");
    QTest::addColumn<QString>("expected");
    using K = FilterGroupKind;
    using O = FilterOp;
    // Column numbers for kTextCaptions, so the expected sentences read with these captions.
    enum { Nm, Sex, A, B, Bir };

    QTest::newRow("empty") << FilterCriteria() << QStringLiteral("<Filter is Empty>");
    // A tree of groups with no conditions renders as an empty filter.
    QTest::newRow("empty groups only") << criteriaOf(group(K::And, {group(K::Or, {})})) << QStringLiteral("<Filter is Empty>");
    QTest::newRow("and") << criteriaOf(group(K::And, {cond(Nm, O::Equal, QStringLiteral("张三")), cond(Sex, O::NotEqual, QStringLiteral("男"))}))
                         << QStringLiteral("姓名 equals 张三 and 性别 does not equal 男");
    // A group with more than one condition is put in parentheses, and a NOT group is written as
    // "not (...)".
    QTest::newRow("or group and not group")
        << criteriaOf(group(K::And, {group(K::Or, {cond(A, O::Equal, qlonglong(1)), cond(A, O::Equal, qlonglong(2))}),
                                     group(K::NotAnd, {cond(B, O::Like, QStringLiteral("x%"))})}))
        << QStringLiteral("(A equals 1 or A equals 2) and not (B like x%)");
    QTest::newRow("not root") << criteriaOf(group(K::NotOr, {cond(A, O::Equal, qlonglong(1)), cond(A, O::Equal, qlonglong(2))}))
                              << QStringLiteral("not (A equals 1 or A equals 2)");
    QTest::newRow("one-condition group needs no parentheses")
        << criteriaOf(group(K::And, {cond(A, O::Equal, qlonglong(1)), group(K::Or, {cond(B, O::Equal, qlonglong(2))})}))
        << QStringLiteral("A equals 1 and B equals 2");
    QTest::newRow("empty group left out") << criteriaOf(group(K::Or, {cond(Nm, O::Blank), group(K::And, {})}))
                                          << QStringLiteral("姓名 is blank");
    QTest::newRow("between") << where(between(A, O::Between, qlonglong(1), qlonglong(5))) << QStringLiteral("A between 1 and 5");
    // A null end of a range is written as "blank".
    QTest::newRow("not between, open end") << where(between(A, O::NotBetween, qlonglong(1), kNull))
                                           << QStringLiteral("A not between 1 and blank");
    QTest::newRow("in") << where(oneOf(Nm, O::In, {QStringLiteral("张三"), QStringLiteral("李四")}))
                        << QStringLiteral("姓名 in (张三, 李四)");
    // An empty string is worded like a null.
    QTest::newRow("in, with an empty text") << where(oneOf(Nm, O::In, {QStringLiteral("张三"), QString()}))
                                            << QStringLiteral("姓名 in (张三, blank)");
    QTest::newRow("null value") << where(cond(Nm, O::Equal)) << QStringLiteral("姓名 equals blank");
    QTest::newRow("no value") << where(cond(Nm, O::NotBlank)) << QStringLiteral("姓名 is not blank");
    QTest::newRow("relative date") << where(cond(Bir, O::ThisWeek)) << QStringLiteral("生日 is this week");
    // Dates render as yyyy/MM/dd.
    QTest::newRow("date value") << where(cond(Bir, O::Less, QDate(2024, 3, 13))) << QStringLiteral("生日 is less than 2024/03/13");
}

void TestFilter::text()
{
    QFETCH(FilterCriteria, criteria);
    QFETCH(QString, expected);
    QCOMPARE(textOf(criteria), expected);
}

void TestFilter::operatorTextsAreDistinct()
{
    QSet<QString> texts;
    // Walks every operator from Equal to NextYear, so it relies on their values being contiguous.
    for (int op = int(FilterOp::Equal); op <= int(FilterOp::NextYear); ++op)
        texts.insert(defaultResourceString(operatorText(FilterOp(op))));
    // The set grows only on new texts, so matching NextYear + 1 means Equal is 0 and no two
    // operators share a wording.
    QCOMPARE(texts.size(), int(FilterOp::NextYear) + 1);
    QCOMPARE(customFilterOperators().front(), FilterOp::Equal);
    QCOMPARE(customFilterOperators().size(), size_t(16));
}

void TestFilter::saveLoadRoundTrip()
{
    using K = FilterGroupKind;
    using O = FilterOp;
    // Covers each group kind, each value type, quotes and braces in text, a null in a list, an
    // operator with no value and an empty group.
    FilterCriteria c = criteriaOf(group(K::Or, {
        cond(Name, O::Like, QStringLiteral("张%\"'{}")),
        cond(Name, O::Equal),
        group(K::NotAnd, {cond(Birthday, O::Less, QDate(2024, 3, 13)), cond(Done, O::Equal, true)}),
        group(K::NotOr, {between(Count, O::Between, qlonglong(-7), 2.5), cond(Time, O::GreaterOrEqual, QTime(9, 30, 15))}),
        oneOf(Noted, O::NotIn, {QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)), kNull, qlonglong(9007199254740993)}),
        cond(Noted, O::ThisWeek),
        group(K::And, {}),
    }));
    // The inactive flag must survive too, not just the tree.
    c.active = false;

    const QByteArray saved = c.save(kFields);
    const FilterCriteria loaded = FilterCriteria::load(saved, kFields);
    QCOMPARE(loaded.active, false);
    compareNodes(loaded.root, c.root);
    // Saving the loaded filter must give the same bytes, so the save output stays stable.
    QCOMPARE(loaded.save(kFields), saved);
}

void TestFilter::loadFindsColumnsByFieldName()
{
    const FilterCriteria c = criteriaOf(group(FilterGroupKind::And, {cond(0, FilterOp::Equal, QStringLiteral("x")),
                                                                     cond(2, FilterOp::Blank)}));
    // Saved under A, B, C, column 0 is written as A and column 2 as C.
    const QStringList saveFields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    const QStringList otherGrid = {QStringLiteral("C"), QStringLiteral("X"), QStringLiteral("A")};
    // The other grid holds C at index 0 and A at index 2, so the loaded columns swap; X is never
    // used.
    const FilterCriteria loaded = FilterCriteria::load(c.save(saveFields), otherGrid);
    QCOMPARE(loaded.root.children.size(), size_t(2));
    QCOMPARE(loaded.root.children[0].column, 2);
    QCOMPARE(loaded.root.children[1].column, 0);
}

void TestFilter::loadRefusesWhatIsNotAFilter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The default head is a valid one, so each row changes only one part of an otherwise valid
    // document.
    const auto doc = [](const QString &root, const QString &head = QStringLiteral(
                                                   R"("format": "orchidvale-filter", "version": 1, "active": true)")) {
        return QStringLiteral("{%1, \"root\": %2}").arg(head, root).toUtf8();
    };
    // A well-formed condition; the rows below alter one part of it or of its surroundings.
    const QString ok = QStringLiteral(R"({"field": "CUSHF_NAM", "op": "equal", "value": {"type": "text", "value": "x"}})");
    const auto inRoot = [](const QString &child) {
        return QStringLiteral(R"({"group": "and", "children": [%1]})").arg(child);
    };

    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("plain text") << QByteArray("姓名 = 张三");
    // Raw bytes that are not JSON.
    QTest::newRow("binary") << QByteArray::fromHex("d0cf11e0a1b11ae1000000");
    QTest::newRow("array") << QByteArray("[1, 2]");
    QTest::newRow("other json") << QByteArray(R"({"name": "x"})");
    QTest::newRow("other format") << doc(inRoot(ok), QStringLiteral(R"("format": "x", "version": 1, "active": true)"));
    QTest::newRow("newer version") << doc(inRoot(ok), QStringLiteral(R"("format": "orchidvale-filter", "version": 2, "active": true)"));
    QTest::newRow("active not yes/no") << doc(inRoot(ok), QStringLiteral(R"("format": "orchidvale-filter", "version": 1, "active": "1")"));
    QTest::newRow("no root") << QByteArray(R"({"format": "orchidvale-filter", "version": 1, "active": true})");
    // The root must be a group; a condition alone is refused.
    QTest::newRow("condition as root") << doc(ok);
    QTest::newRow("group word") << doc(QStringLiteral(R"({"group": "xor", "children": []})"));
    QTest::newRow("group without children") << doc(QStringLiteral(R"({"group": "and"})"));
    QTest::newRow("unknown field") << doc(inRoot(QStringLiteral(R"({"field": "NOPE", "op": "blank"})")));
    QTest::newRow("empty field") << doc(inRoot(QStringLiteral(R"({"field": "", "op": "blank"})")));
    QTest::newRow("bad operator") << doc(inRoot(QStringLiteral(R"({"field": "CUSHF_NAM", "op": "approximately"})")));
    QTest::newRow("value type") << doc(inRoot(QStringLiteral(R"({"field": "CUSHF_NAM", "op": "equal", "value": {"type": "blob", "value": "x"}})")));
    QTest::newRow("bad date") << doc(inRoot(QStringLiteral(R"({"field": "CUSHF_BIR", "op": "equal", "value": {"type": "date", "value": "2024-13-45"}})")));
    QTest::newRow("bad integer") << doc(inRoot(QStringLiteral(R"({"field": "CNT", "op": "equal", "value": {"type": "integer", "value": "1x"}})")));
    // Values must come wrapped with their type; a bare string is refused.
    QTest::newRow("bare value") << doc(inRoot(QStringLiteral(R"({"field": "CUSHF_NAM", "op": "equal", "value": "x"})")));
    QTest::newRow("in without list") << doc(inRoot(QStringLiteral(R"({"field": "CUSHF_NAM", "op": "in", "value": null})")));
    // 200 nested And groups around a valid condition: every level is well formed, yet load is
    // expected to refuse the document.
    QString deep = ok;
    for (int i = 0; i < 200; ++i)
        deep = inRoot(deep);
    QTest::newRow("absurdly deep") << doc(deep);
}

void TestFilter::loadRefusesWhatIsNotAFilter()
{
    QFETCH(QByteArray, bytes);
    // Every row must raise FilterFormatError instead of returning a partial or empty filter.
    QVERIFY_THROWS_EXCEPTION(FilterFormatError, FilterCriteria::load(bytes, kFields));
}

void TestFilter::saveRefusesAColumnWithoutField()
{
    // A column shown through a display hook has no field: its condition could not be
    // found again, so saving must fail rather than write a different filter.
    const QStringList fields = {QStringLiteral("A"), QString()};
    QVERIFY_THROWS_EXCEPTION(FilterFormatError, where(cond(1, FilterOp::Blank)).save(fields));
    // Column 5 has no entry at all in the two-name list, which must fail the same way as an empty
    // name.
    QVERIFY_THROWS_EXCEPTION(FilterFormatError, where(cond(5, FilterOp::Blank)).save(fields));
}

void TestFilter::removeColumn()
{
    using K = FilterGroupKind;
    using O = FilterOp;
    FilterCriteria c = criteriaOf(group(K::And, {
        cond(Name, O::Equal, QStringLiteral("张三")),
        group(K::Or, {cond(Name, O::Blank), cond(Count, O::Greater, qlonglong(5))}),
        group(K::NotAnd, {cond(Name, O::Like, QStringLiteral("x%"))}),
        group(K::Or, {}),
    }));
    // Removing Name drops its three conditions: the lone one, one from the Or, and the only one in
    // the NOT group.
    c.removeColumn(Name);
    // The NOT group emptied by the removal goes; the user's own empty group stays.
    compareNodes(c.root, group(K::And, {group(K::Or, {cond(Count, O::Greater, qlonglong(5))}), group(K::Or, {})}));
    // The Or that held Count empties and goes; the user's empty Or adds no condition, so the
    // filter counts as empty.
    c.removeColumn(Count);
    QVERIFY(c.isEmpty());
}

void TestFilter::columnCondition()
{
    using K = FilterGroupKind;
    using O = FilterOp;
    const FilterCriteria single = criteriaOf(group(K::And, {cond(Name, O::Equal, QStringLiteral("x")), cond(Count, O::Blank)}));
    // The condition is found when it sits directly under an And root and is the only one on its
    // column.
    QVERIFY(single.columnCondition(Name));
    QCOMPARE(single.columnCondition(Name)->value, QVariant(QStringLiteral("x")));
    QCOMPARE(single.columnCondition(Birthday), nullptr);

    const FilterCriteria twoOnColumn = criteriaOf(group(K::And, {cond(Name, O::NotBlank), cond(Name, O::Like, QStringLiteral("a%"))}));
    // Two conditions on one column have no single condition to return.
    QCOMPARE(twoOnColumn.columnCondition(Name), nullptr);
    const FilterCriteria nested = criteriaOf(group(K::And, {group(K::Or, {cond(Name, O::Blank), cond(Count, O::Blank)})}));
    // Conditions nested in a subgroup, or under an Or or NOT root, are not returned either.
    QCOMPARE(nested.columnCondition(Name), nullptr);
    const FilterCriteria orRoot = criteriaOf(group(K::Or, {cond(Name, O::Blank), cond(Count, O::Blank)}));
    QCOMPARE(orRoot.columnCondition(Name), nullptr);
    const FilterCriteria notRoot = criteriaOf(group(K::NotAnd, {cond(Name, O::Blank)}));
    QCOMPARE(notRoot.columnCondition(Name), nullptr);
}

void TestFilter::setColumnFilterNarrowsTheRest()
{
    using K = FilterGroupKind;
    using O = FilterOp;
    // Built in the builder: two names OR'd; the drop-down then asks for yes on Done.
    FilterCriteria c = criteriaOf(group(K::Or, {cond(Name, O::Equal, QStringLiteral("张三")), cond(Name, O::Equal, QStringLiteral("李四"))}));
    // The Or of names passes rows 0 and 1; Done yes narrows that to row 0, so the new condition is
    // ANDed with the existing tree.
    c.setColumnFilter(Done, cond(Done, O::Equal, true));
    QCOMPARE(selectedRows(c), QList<int>{0});
    // Choosing again on the same column replaces its condition, not adds one.
    c.setColumnFilter(Done, cond(Done, O::Equal, false));
    QCOMPARE(selectedRows(c), QList<int>{1});
    QVERIFY(c.columnCondition(Done));
    // A new condition on a column already in the OR takes that column's place.
    c.setColumnFilter(Name, cond(Name, O::Blank));
    QCOMPARE(selectedRows(c), QList<int>{});
    // With Done set to yes, blank rows 3 and 5 pass.
    c.setColumnFilter(Done, cond(Done, O::Equal, true));
    QCOMPARE(selectedRows(c), (QList<int>{3, 5}));
}

void TestFilter::valueFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FilterValueKind>("kind");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<QVariant>("value");
    // Empty text gives a null value and counts as fitting, whatever the kind.
    QTest::newRow("empty is null") << QString() << FilterValueKind::Date << true << QVariant();
    // Text is kept as typed, spaces included.
    QTest::newRow("text") << QStringLiteral(" a ") << FilterValueKind::Text << true << QVariant(QStringLiteral(" a "));
    QTest::newRow("integer") << QStringLiteral("42") << FilterValueKind::Number << true << QVariant(qlonglong(42));
    // A whole number gives a qlonglong and a decimal gives a double, which the metatype check
    // below tells apart.
    QTest::newRow("real") << QStringLiteral("-1.5") << FilterValueKind::Number << true << QVariant(-1.5);
    QTest::newRow("not a number") << QStringLiteral("4a") << FilterValueKind::Number << false << QVariant();
    QTest::newRow("date") << QStringLiteral("2024/3/5") << FilterValueKind::Date << true << QVariant(QDate(2024, 3, 5));
    QTest::newRow("not a date") << QStringLiteral("abc") << FilterValueKind::Date << false << QVariant();
    // 2023 has no leap day, so the date does not fit.
    QTest::newRow("no such day") << QStringLiteral("2023/02/29") << FilterValueKind::Date << false << QVariant();
    QTest::newRow("date-time") << QStringLiteral("2024/03/05 08:09:10") << FilterValueKind::DateTime << true
                               << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
    // A date-time column accepts a plain day and keeps it as a QDate, which compares against the
    // whole day.
    QTest::newRow("date-time, day only") << QStringLiteral("2024/03/05") << FilterValueKind::DateTime << true
                                         << QVariant(QDate(2024, 3, 5));
    QTest::newRow("time") << QStringLiteral("08:30") << FilterValueKind::Time << true << QVariant(QTime(8, 30));
    QTest::newRow("not a time") << QStringLiteral("25:00") << FilterValueKind::Time << false << QVariant();
    QTest::newRow("yes") << QStringLiteral("True") << FilterValueKind::Check << true << QVariant(true);
    // The empty and checked ballot-box characters are read as no and yes.
    QTest::newRow("no as check mark") << QStringLiteral("\u2610") << FilterValueKind::Check << true << QVariant(false);
    QTest::newRow("yes as check mark") << QStringLiteral("\u2611") << FilterValueKind::Check << true << QVariant(true);
    QTest::newRow("not yes/no") << QStringLiteral("maybe") << FilterValueKind::Check << false << QVariant();
}

void TestFilter::valueFromText()
{
    QFETCH(QString, text);
    QFETCH(FilterValueKind, kind);
    QFETCH(bool, fits);
    QFETCH(QVariant, value);
    // Starts opposite to the expected answer, so a call that never writes ok fails the test.
    bool ok = !fits;
    const QVariant got = filterValueFromText(text, kind, &ok);
    QCOMPARE(ok, fits);
    // The type must match as well as the value, so 42 must not come back as a double or a string.
    QCOMPARE(got.metaType(), value.metaType());
    QCOMPARE(got, value);
}

// Makes a main that runs the tests without creating an application object; the moc file is
// included because the Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestFilter)
#include "tst_filter.moc"
