// The Chinese texts of the grid, filter and date controls: each of the 77 built-in
// texts gets exactly its replacement, the grid's delete question and the refusal of a
// time are in Chinese beside them, and the other texts not in the table keep English.
#include "common/ChineseTexts.h"
#include "controls/ResourceStrings.h"

#include <QtTest>

using controls::Res;

// Rows run in declaration order after initTestCase has installed the Chinese texts once for all of
// them.
class ChineseTextsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Checking a default before installing proves that the later values come from
        // installChineseTexts and not from an earlier setup.
        QCOMPARE(controls::resourceString(Res::GridNoData), QStringLiteral("<No data to display>"));
        common::installChineseTexts();
    }

    // Each row holds a resource id, its built-in English text and the exact installed text.
    // Spacing, case and empty values are compared as they stand.
    void replacesEachText_data()
    {
        QTest::addColumn<Res>("id");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
    QTest::newRow("1") << Res::BuilderAddCondition << QStringLiteral("Add &Condition") << QStringLiteral("增加条件");
    QTest::newRow("2") << Res::BuilderAddGroup << QStringLiteral("Add &Group") << QStringLiteral("增加组");
    QTest::newRow("3") << Res::BuilderGroupAnd << QStringLiteral("AND") << QStringLiteral("且");
    // The installed value keeps a trailing space and stays in English words.
    QTest::newRow("4") << Res::BuilderGroupNotAnd << QStringLiteral("NOT AND") << QStringLiteral("not and ");
    QTest::newRow("5") << Res::BuilderGroupNotOr << QStringLiteral("NOT OR") << QStringLiteral("not or");
    QTest::newRow("6") << Res::BuilderGroupOr << QStringLiteral("OR") << QStringLiteral("或");
    QTest::newRow("7") << Res::BuilderClearAll << QStringLiteral("Clear &All") << QStringLiteral("全部清除");
    QTest::newRow("8") << Res::BuilderApply << QStringLiteral("&Apply") << QStringLiteral("运用");
    QTest::newRow("9") << Res::BuilderCancel << QStringLiteral("Cancel") << QStringLiteral("取消");
    // Two leading spaces are part of the expected value.
    QTest::newRow("10") << Res::BuilderOk << QStringLiteral("OK") << QStringLiteral("  定");
    QTest::newRow("11") << Res::BuilderOpen << QStringLiteral("&Open...") << QStringLiteral("打开");
    QTest::newRow("12") << Res::BuilderSaveAs << QStringLiteral("&Save As...") << QStringLiteral("保存为");
    QTest::newRow("13") << Res::BuilderCaption << QStringLiteral("Filter builder") << QStringLiteral("数据过滤创建器");
    QTest::newRow("14") << Res::BuilderOpenCaption << QStringLiteral("Open an existing filter") << QStringLiteral("打开过滤器文件");
    QTest::newRow("15") << Res::BuilderSaveCaption << QStringLiteral("Save the active filter to file") << QStringLiteral("把当前过滤器保存为文件");
    QTest::newRow("16") << Res::BuilderEmptyValue << QStringLiteral("<empty>") << QStringLiteral("<空>");
    QTest::newRow("17") << Res::CustomFilterCaption << QStringLiteral("Custom Filter") << QStringLiteral("定制数据过滤器");
    QTest::newRow("18") << Res::CustomFilterSeriesHint << QStringLiteral("to represent any series of characters") << QStringLiteral("描述任意字符组合");
    QTest::newRow("19") << Res::CustomFilterInvalidValue << QStringLiteral("Invalid value") << QStringLiteral("无效值");
    // The custom-filter AND/OR texts become lower case, while the builder's AND/OR at rows 3 and 6
    // become Chinese.
    QTest::newRow("20") << Res::CustomFilterAnd << QStringLiteral("AND") << QStringLiteral("and");
    QTest::newRow("21") << Res::CustomFilterOr << QStringLiteral("OR") << QStringLiteral("or");
    QTest::newRow("22") << Res::CustomFilterShowRowsWhere << QStringLiteral("Show rows where:") << QStringLiteral("查询条件:");
    QTest::newRow("23") << Res::CustomFilterSingleHint << QStringLiteral("to represent any single character") << QStringLiteral("描述任意单个的字符");
    QTest::newRow("24") << Res::CustomFilterUse << QStringLiteral("Use") << QStringLiteral("使用");
    QTest::newRow("25") << Res::BuilderCantBuild << QStringLiteral("Can't build filter from source") << QStringLiteral("无法从来源创建过滤器");
    QTest::newRow("26") << Res::BuilderAddConditionHint << QStringLiteral("press the button to add a new condition") << QStringLiteral("单击此处增加新的条件");
    QTest::newRow("27") << Res::BuilderGroupHint << QStringLiteral("applies to the following conditions") << QStringLiteral("应用于下列的条件");
    QTest::newRow("28") << Res::BuilderRemoveRow << QStringLiteral("&Remove Row") << QStringLiteral("删除行");
    QTest::newRow("29") << Res::BuilderFilterFiles << QStringLiteral("Filter") << QStringLiteral("过滤器");
    QTest::newRow("30") << Res::BuilderRoot << QStringLiteral("<root>") << QStringLiteral("<根>");
    // The installed text equals the default, so this row only shows that the value stays
    // unchanged.
    QTest::newRow("31") << Res::FilterTextAnd << QStringLiteral("and") << QStringLiteral("and");
    QTest::newRow("32") << Res::FilterBlank << QStringLiteral("blank") << QStringLiteral("空");
    QTest::newRow("33") << Res::FilterAll << QStringLiteral("(All)") << QStringLiteral("(所有记录)");
    QTest::newRow("34") << Res::FilterBlanks << QStringLiteral("(Blanks)") << QStringLiteral("(空值)");
    QTest::newRow("35") << Res::FilterCustom << QStringLiteral("(Custom...)") << QStringLiteral("(定制...)");
    QTest::newRow("36") << Res::FilterNonBlanks << QStringLiteral("(NonBlanks)") << QStringLiteral("(非空值)");
    QTest::newRow("37") << Res::FilterNot << QStringLiteral("not") << QStringLiteral("非");
    QTest::newRow("38") << Res::OpBeginsWith << QStringLiteral("begins with") << QStringLiteral("起始于");
    QTest::newRow("39") << Res::OpBetween << QStringLiteral("between") << QStringLiteral("在范围");
    QTest::newRow("40") << Res::OpContains << QStringLiteral("contains") << QStringLiteral("包含");
    QTest::newRow("41") << Res::OpNotBeginsWith << QStringLiteral("does not begin with") << QStringLiteral("不起始于");
    QTest::newRow("42") << Res::OpNotContains << QStringLiteral("does not contain") << QStringLiteral("不包含");
    QTest::newRow("43") << Res::OpNotEndsWith << QStringLiteral("does not end with") << QStringLiteral("不结束于");
    QTest::newRow("44") << Res::OpEndsWith << QStringLiteral("ends with") << QStringLiteral("结束于");
    // Comparison operators from here on are replaced by symbols rather than words.
    QTest::newRow("45") << Res::OpEqual << QStringLiteral("equals") << QStringLiteral("=");
    QTest::newRow("46") << Res::OpGreater << QStringLiteral("is greater than") << QStringLiteral(">");
    QTest::newRow("47") << Res::OpGreaterOrEqual << QStringLiteral("is greater than or equal to") << QStringLiteral(">=");
    QTest::newRow("48") << Res::OpIn << QStringLiteral("in") << QStringLiteral("位于");
    QTest::newRow("49") << Res::OpNotBlank << QStringLiteral("is not blank") << QStringLiteral("非空");
    QTest::newRow("50") << Res::OpBlank << QStringLiteral("is blank") << QStringLiteral("为空");
    QTest::newRow("51") << Res::OpLastMonth << QStringLiteral("is last month") << QStringLiteral("是上月");
    QTest::newRow("52") << Res::OpLastWeek << QStringLiteral("is last week") << QStringLiteral("是上周");
    QTest::newRow("53") << Res::OpLastYear << QStringLiteral("is last year") << QStringLiteral("是去年");
    QTest::newRow("54") << Res::OpLess << QStringLiteral("is less than") << QStringLiteral("<");
    QTest::newRow("55") << Res::OpLessOrEqual << QStringLiteral("is less than or equal to") << QStringLiteral("<=");
    QTest::newRow("56") << Res::OpLike << QStringLiteral("like") << QStringLiteral("匹配");
    QTest::newRow("57") << Res::OpNextMonth << QStringLiteral("is next month") << QStringLiteral("是下月");
    QTest::newRow("58") << Res::OpNextWeek << QStringLiteral("is next week") << QStringLiteral("是下周");
    QTest::newRow("59") << Res::OpNextYear << QStringLiteral("is next year") << QStringLiteral("是明年");
    QTest::newRow("60") << Res::OpNotBetween << QStringLiteral("not between") << QStringLiteral("不在范围");
    QTest::newRow("61") << Res::OpNotEqual << QStringLiteral("does not equal") << QStringLiteral("<>");
    QTest::newRow("62") << Res::OpNotIn << QStringLiteral("not in") << QStringLiteral("不位于");
    QTest::newRow("63") << Res::OpNotLike << QStringLiteral("not like") << QStringLiteral("不匹配");
    QTest::newRow("64") << Res::OpThisMonth << QStringLiteral("is this month") << QStringLiteral("是本月");
    QTest::newRow("65") << Res::OpThisWeek << QStringLiteral("is this week") << QStringLiteral("是本周");
    QTest::newRow("66") << Res::OpThisYear << QStringLiteral("is this year") << QStringLiteral("是今年");
    QTest::newRow("67") << Res::OpToday << QStringLiteral("is today") << QStringLiteral("是今天");
    QTest::newRow("68") << Res::OpTomorrow << QStringLiteral("is tomorrow") << QStringLiteral("是明天");
    QTest::newRow("69") << Res::OpYesterday << QStringLiteral("is yesterday") << QStringLiteral("是昨天");
    QTest::newRow("70") << Res::FilterTextOr << QStringLiteral("or") << QStringLiteral("or");
    QTest::newRow("71") << Res::GridCustomize << QStringLiteral("Customize...") << QStringLiteral("组合查询...");
    QTest::newRow("72") << Res::GridFilterEmpty << QStringLiteral("<Filter is Empty>") << QStringLiteral("<条件尚未定义>");
    // The replacement ends with a full stop, which the comparison requires.
    QTest::newRow("73") << Res::GridGroupByBox << QStringLiteral("Drag a column header here to group by that column") << QStringLiteral("拖动一个列标题至此按其对记录进行分组排列.");
    // The no-data text is installed as an empty string, so the grid shows nothing in place of the
    // English placeholder.
    QTest::newRow("74") << Res::GridNoData << QStringLiteral("<No data to display>") << QStringLiteral("");
    QTest::newRow("75") << Res::DateToday << QStringLiteral("Today") << QStringLiteral("今天");
    QTest::newRow("76") << Res::DateClear << QStringLiteral("Clear") << QStringLiteral("清除");
    QTest::newRow("77") << Res::DateInvalid << QStringLiteral("Invalid Date") << QStringLiteral("无效日期");
    }

    // Two checks per row: the default table still returns English after the install, and the
    // current table returns the replacement.
    void replacesEachText()
    {
        QFETCH(Res, id);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        QCOMPARE(controls::defaultResourceString(id), english);
        QCOMPARE(controls::resourceString(id), chinese);
    }

    void unlistedTextsKeepEnglish()
    {
        // These ids have no row in the data table, and after the install they still return their
        // English defaults.
        QCOMPARE(controls::resourceString(Res::CustomFilterOk), QStringLiteral("OK"));
        QCOMPARE(controls::resourceString(Res::CustomFilterCancel), QStringLiteral("Cancel"));
        QCOMPARE(controls::resourceString(Res::GridClearFilter), QStringLiteral("Clear filter"));
    }

    void gridDeleteQuestionIsChinese()
    {
        // The delete question is outside the 77 rows but is still expected in Chinese after the
        // install.
        QCOMPARE(controls::defaultResourceString(Res::GridDeleteRecordQuestion), QStringLiteral("Delete record?"));
        QCOMPARE(controls::resourceString(Res::GridDeleteRecordQuestion), QStringLiteral("确定要删除该条记录吗？"));
    }

    // A time that is no time is not called an invalid date.
    void timeRefusalIsChinese()
    {
        QCOMPARE(controls::defaultResourceString(Res::TimeInvalid), QStringLiteral("Invalid Time"));
        QCOMPARE(controls::resourceString(Res::TimeInvalid), QStringLiteral("无效时间"));
    }

    // Qt Test runs this slot after the others because it is declared last. It overrides a text and
    // then reinstalls the table, which leaves DateToday back at its Chinese value.
    void aLaterReplacementOverwrites()
    {
        controls::setResourceString(Res::DateToday, QStringLiteral("x"));
        QCOMPARE(controls::resourceString(Res::DateToday), QStringLiteral("x"));
        common::installChineseTexts();
        QCOMPARE(controls::resourceString(Res::DateToday), QStringLiteral("今天"));
        // A single ampersand is dropped, while a doubled one becomes a literal ampersand.
        QCOMPARE(controls::withoutAccelerator(QStringLiteral("&Open... && more")), QStringLiteral("Open... & more"));
    }
};

// No widgets are created, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(ChineseTextsTest)
#include "tst_chinese_texts.moc"
