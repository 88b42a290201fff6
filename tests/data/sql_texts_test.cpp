// Every SQL text the organiser sends, run as it is sent (line by line, with its
// parameters) against a small database of known rows: the group trees, the contact
// list and its logs, the task list and attachments, the memo list and the reminder
// check. A read is judged by the rows it returns; a statement that changes rows is
// judged by reading the table afterwards.

#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>
#include <ostream>

namespace {

using data::sqlQuoted;

// Each SqlCase drives one run of the parameterised test. SetUp opens the test database and inserts
// the fixture rows inside a single transaction. The test then passes the case's lines to a Dataset
// one addSql call at a time and binds its named parameters. A case with an empty readAfter is
// opened as a query; otherwise its lines are executed, the text is cleared and readAfter is opened
// on the same dataset. rowsOf turns the chosen columns of every row into '|'-joined strings and
// sorts them, and the expected rows are sorted the same way, so only the set of rows is compared.
struct SqlCase {
    const char *name;
    // Each entry reaches addSql on its own, so a condition may begin a separate entry, as "AND
    // WRKHF_CMP=0" and "WHERE NTE_NOT_DTE=:DTE" do below.
    QStringList lines;   // the text as the program sends it, one entry a line
    data::Params params; // named parameters, as the program sets them
    QString readAfter;   // empty: `lines` is a read; else `lines` is executed, then this is read
    QStringList columns; // the columns compared, joined with '|' per row
    QStringList rows;    // the expected rows, in any order (no text asks for one)
};

// gtest calls this overload to name a parameter in failure messages; without it the struct would
// be printed as raw bytes.
void PrintTo(const SqlCase &c, std::ostream *out)
{
    *out << c.name;
}

// Nested groups in both trees (id 1 is the root and never a row), contacts in several
// groups with their logs, tasks done and open with reminders on and off around one
// second, attachments, and memos with reminders around one day and one second.
const char *const fixture[] = {
    "INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(2,1,'客户')",
    "INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(3,2,'北京')",
    "INSERT INTO CUSGUP(CUSGUP_ID,CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(4,1,'供应商')",

    "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC) VALUES(10,2,'张伟','远山科技')",
    "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC) VALUES(11,2,'O''Brien','Harbour Ltd')",
    "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC) VALUES(12,3,'李伟','海河科技')",
    "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC) VALUES(13,1,'王芳',NULL)",
    "INSERT INTO CUSHF(CUSHF_CDE,CUSHF_GUP_ID,CUSHF_NAM,CUSHF_INC) VALUES(14,4,'赵敏','伟业商贸')",

    "INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(100,10,'2026-03-01','呼出','报价')",
    "INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(101,10,'2026-03-02','呼入','确认')",
    "INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(102,12,'2026-03-03','呼出',NULL)",
    "INSERT INTO CUSCAL(CUSCAL_ID,CUSCAL_CDE,CUSCAL_DTE,CUSCAL_TYP,CUSCAL_NOTE) VALUES(103,11,'2026-03-04','呼入',NULL)",
    "INSERT INTO CUSVST(CUSVST_ID,CUSVST_CDE,CUSVST_DTE,CUSVST_TME,CUSVST_ME) VALUES(110,10,'2026-04-01','14:00:00','我')",
    "INSERT INTO CUSVST(CUSVST_ID,CUSVST_CDE,CUSVST_DTE,CUSVST_TME,CUSVST_ME) VALUES(111,12,'2026-04-02','09:15:00','我')",
    "INSERT INTO CUSFLE(CUSFLE_ID,CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(120,10,'/home/u/合同.pdf')",
    "INSERT INTO CUSFLE(CUSFLE_ID,CUSFLE_CDE,CUSFLE_FILE_NAM) VALUES(121,11,'/home/u/offer.doc')",

    "INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM,WRKHF_CMP,WRKHF_MEMO,WRKHF_NOTE,WRKHF_NOTE_DTE) VALUES(20,'写报告',0,'季度',1,'2026-12-12 09:30:00')",
    "INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM,WRKHF_CMP,WRKHF_MEMO,WRKHF_NOTE,WRKHF_NOTE_DTE) VALUES(21,'开会',1,'季度',1,'2026-12-12 09:30:00')",
    "INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM,WRKHF_CMP,WRKHF_MEMO,WRKHF_NOTE,WRKHF_NOTE_DTE) VALUES(22,'买票',0,NULL,0,'2026-12-12 09:30:00')",
    "INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM,WRKHF_CMP,WRKHF_MEMO,WRKHF_NOTE,WRKHF_NOTE_DTE) VALUES(23,'回电话',0,'don''t wait',1,'2026-12-12 09:30:01')",
    "INSERT INTO WRKHF(WRKHF_ID,WRKHF_ITEM,WRKHF_CMP,WRKHF_MEMO,WRKHF_NOTE,WRKHF_NOTE_DTE) VALUES(24,'写总结',1,NULL,0,NULL)",
    "INSERT INTO WRKFLE(WRKFLE_ID,WRKFLE_CDE,WRKFLE_FILE_NAM,WRKFLE_INP_DTE) VALUES(200,20,'/home/u/a.xls','2026-12-01 08:00:00')",
    "INSERT INTO WRKFLE(WRKFLE_ID,WRKFLE_CDE,WRKFLE_FILE_NAM,WRKFLE_INP_DTE) VALUES(201,20,'/home/u/b.xls','2026-12-01 08:05:00')",
    "INSERT INTO WRKFLE(WRKFLE_ID,WRKFLE_CDE,WRKFLE_FILE_NAM,WRKFLE_INP_DTE) VALUES(202,21,'/home/u/c.ppt','2026-12-02 10:00:00')",

    "INSERT INTO NTEGUP(NTEGUP_ID,NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(2,1,'工作')",
    "INSERT INTO NTEGUP(NTEGUP_ID,NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(3,2,'会议')",
    "INSERT INTO NTEGUP(NTEGUP_ID,NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(4,1,'生活')",

    "INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) VALUES(30,2,'周会',NULL,1,'2026-12-12 09:30:00','2026-11-01')",
    "INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) VALUES(31,3,'体检',NULL,0,'2026-12-12 09:30:00','2026-11-02')",
    "INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) VALUES(32,1,'生日',NULL,1,'2026-12-12 09:29:59','2026-11-03')",
    "INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) VALUES(33,4,'缴费',NULL,1,'2026-12-13 00:00:00','2026-11-04')",
    "INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) VALUES(34,2,'清单','don''t forget',0,NULL,'2026-11-05')",
    "INSERT INTO NTE(NTE_ID,NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) VALUES(35,4,'房租',NULL,1,'2026-12-11 23:59:59','2026-11-06')",
};

// These reads serve as readAfter for cases that change a table, so the check sees every row left
// in it, not only the rows the statement touched.
const QString kCusgupAll = QStringLiteral("SELECT * FROM CUSGUP");
const QString kNtegupAll = QStringLiteral("SELECT * FROM NTEGUP");
const QString kCushfAll = QStringLiteral("SELECT * FROM CUSHF");
const QString kNteAll = QStringLiteral("SELECT * FROM NTE");
// The fixture puts task reminders at this second and one second after, and memo reminders at this
// second, one second before, midnight the next day and the evening before. So RemindersDueNow
// expects task 20 and memo 30 but not task 21, which is completed, task 22, whose reminder is off,
// or memo 31, whose NTE_NOT is 0; addSecs(-1) finds only memo 32.
const QDateTime kReminderDate(QDate(2026, 12, 12), QTime(9, 30));

// sqlQuoted wraps the whole pattern, percent signs included, so the wildcards sit inside the
// quoted literal. For example, likeAny("CUSHF_NAM", "伟") searches for 伟 anywhere in the name. The
// apostrophe cases (O'B, don't, n't f) check that typed text containing ' still finds its row.
QString likeAny(const QString &column, const QString &typed)
{
    return column + QStringLiteral(" LIKE ") + sqlQuoted(QLatin1Char('%') + typed + QLatin1Char('%'));
}

// Expected values follow from the fixture. ContactGroupAdd expects id 5, one past the fixture's
// highest CUSGUP_ID of 4. Searching CUSHF_NAM for 伟 finds 张伟 (10) and 李伟 (12), while 赵敏 (14) is
// found only through 伟业 in CUSHF_INC, which is why ContactSearchNoMatch, searching the name for
// 伟业, returns nothing. MemosOfCalendarDay leaves out memo 35 at 23:59:59 the day before and memo
// 33 at midnight after.
const SqlCase cases[] = {
    // --- group trees: load, add and read the new id back, rename, delete ---
    {"ContactGroupsLoad", {kCusgupAll}, {}, {},
     {"CUSGUP_ID", "CUSGUP_PAR_ID", "CUSGUP_NAM"}, {"2|1|客户", "3|2|北京", "4|1|供应商"}},
    {"MemoGroupsLoad", {kNtegupAll}, {}, {},
     {"NTEGUP_ID", "NTEGUP_PAR_ID", "NTEGUP_NAM"}, {"2|1|工作", "3|2|会议", "4|1|生活"}},
    {"ContactGroupAdd", {"INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(3,'新组')"}, {}, kCusgupAll,
     {"CUSGUP_ID", "CUSGUP_PAR_ID", "CUSGUP_NAM"}, {"2|1|客户", "3|2|北京", "4|1|供应商", "5|3|新组"}},
    {"MemoGroupAddUnderRoot", {"INSERT INTO NTEGUP(NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(1,'新组')"}, {}, kNtegupAll,
     {"NTEGUP_ID", "NTEGUP_PAR_ID", "NTEGUP_NAM"}, {"2|1|工作", "3|2|会议", "4|1|生活", "5|1|新组"}},
    {"ContactGroupNewIdReadBack", {"INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(2,'新组')"}, {},
     "SELECT MAX(CUSGUP_ID) AS CUSGUP_ID FROM CUSGUP", {"CUSGUP_ID"}, {"5"}},
    {"MemoGroupNewIdReadBack", {"INSERT INTO NTEGUP(NTEGUP_PAR_ID,NTEGUP_NAM) VALUES(4,'新组')"}, {},
     "SELECT MAX(NTEGUP_ID) AS NTEGUP_ID FROM NTEGUP", {"NTEGUP_ID"}, {"5"}},
    {"ContactGroupRename", {"UPDATE CUSGUP SET CUSGUP_NAM=" + sqlQuoted("大客户") + " WHERE CUSGUP_ID=3"}, {}, kCusgupAll,
     {"CUSGUP_ID", "CUSGUP_NAM"}, {"2|客户", "3|大客户", "4|供应商"}},
    {"MemoGroupRenameWithApostrophe", {"UPDATE NTEGUP SET NTEGUP_NAM=" + sqlQuoted("Tom's 事") + " WHERE NTEGUP_ID=4"}, {},
     kNtegupAll, {"NTEGUP_ID", "NTEGUP_NAM"}, {"2|工作", "3|会议", "4|Tom's 事"}},
    {"ContactGroupDeleteRows", {"DELETE FROM CUSHF WHERE CUSHF_GUP_ID=2"}, {}, kCushfAll,
     {"CUSHF_CDE"}, {"12", "13", "14"}},
    {"ContactGroupDelete", {"DELETE FROM CUSGUP WHERE CUSGUP_ID=3"}, {}, kCusgupAll,
     {"CUSGUP_ID"}, {"2", "4"}},
    {"MemoGroupRows", {"SELECT * FROM NTE WHERE NTE_GUP_ID=4"}, {}, {}, {"NTE_ID"}, {"33", "35"}},
    {"MemoGroupDeleteRows", {"DELETE FROM NTE WHERE NTE_GUP_ID=4"}, {}, kNteAll,
     {"NTE_ID"}, {"30", "31", "32", "34"}},
    {"MemoGroupDelete", {"DELETE FROM NTEGUP WHERE NTEGUP_ID=3"}, {}, kNtegupAll, {"NTEGUP_ID"}, {"2", "4"}},

    // --- contact list: group loads (subgroups not included), search, move, delete ---
    {"ContactsOfGroup", {"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=2"}, {}, {}, {"CUSHF_CDE"}, {"10", "11"}},
    {"ContactsOfRoot", {"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=1"}, {}, {}, {"CUSHF_CDE"}, {"13"}},
    {"ContactsOfEmptyGroup", {"SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=5"}, {}, {}, {"CUSHF_CDE"}, {}},
    {"ContactSearchByName", {"SELECT * FROM CUSHF WHERE 1=1 and", likeAny("CUSHF_NAM", "伟")}, {}, {},
     {"CUSHF_CDE"}, {"10", "12"}},
    {"ContactSearchWithApostrophe", {"SELECT * FROM CUSHF WHERE 1=1 and", likeAny("CUSHF_NAM", "O'B")}, {}, {},
     {"CUSHF_CDE"}, {"11"}},
    {"ContactSearchOtherField", {"SELECT * FROM CUSHF WHERE 1=1 and", likeAny("CUSHF_INC", "科技")}, {}, {},
     {"CUSHF_CDE"}, {"10", "12"}},
    {"ContactSearchNoMatch", {"SELECT * FROM CUSHF WHERE 1=1 and", likeAny("CUSHF_NAM", "伟业")}, {}, {},
     {"CUSHF_CDE"}, {}},
    {"ContactMove", {"UPDATE CUSHF SET CUSHF_GUP_ID=4 WHERE CUSHF_CDE=10"}, {}, kCushfAll,
     {"CUSHF_CDE", "CUSHF_GUP_ID"}, {"10|4", "11|2", "12|3", "13|1", "14|4"}},
    {"ContactDeleteCalls", {"DELETE FROM CUSCAL WHERE CUSCAL_CDE=10"}, {}, "SELECT * FROM CUSCAL",
     {"CUSCAL_ID"}, {"102", "103"}},
    {"ContactDeleteFiles", {"DELETE FROM CUSFLE WHERE CUSFLE_CDE=10"}, {}, "SELECT * FROM CUSFLE",
     {"CUSFLE_ID"}, {"121"}},
    {"ContactDeleteVisits", {"DELETE FROM CUSVST WHERE CUSVST_CDE=10"}, {}, "SELECT * FROM CUSVST",
     {"CUSVST_ID"}, {"111"}},
    {"ContactRecordTable", {kCushfAll}, {}, {}, {"CUSHF_CDE", "CUSHF_NAM"},
     {"10|张伟", "11|O'Brien", "12|李伟", "13|王芳", "14|赵敏"}},

    // --- the three logs of a contact, and of no contact ---
    {"CallsOfContact", {"SELECT * FROM CUSCAL WHERE CUSCAL_CDE=10"}, {}, {}, {"CUSCAL_ID"}, {"100", "101"}},
    {"VisitsOfContact", {"SELECT * FROM CUSVST WHERE CUSVST_CDE=12"}, {}, {}, {"CUSVST_ID"}, {"111"}},
    {"FilesOfContact", {"select * from CUSFLE WHERE CUSFLE_CDE=11"}, {}, {}, {"CUSFLE_ID"}, {"121"}},
    {"FilesOfContactWithNone", {"select * from CUSFLE WHERE CUSFLE_CDE=13"}, {}, {}, {"CUSFLE_ID"}, {}},
    {"CallsOfNoContact", {"select * from CUSCAL WHERE 1=0"}, {}, {}, {"CUSCAL_ID"}, {}},
    {"VisitsOfNoContact", {"select * from CUSVST WHERE 1=0"}, {}, {}, {"CUSVST_ID"}, {}},
    {"FilesOfNoContact", {"select * from CUSFLE WHERE 1=0"}, {}, {}, {"CUSFLE_ID"}, {}},

    // --- task list, search, one task, attachments ---
    {"TasksOnActivation", {"SELECT * FROM WRKHF where WRKHF_CMP=0"}, {}, {}, {"WRKHF_ID"}, {"20", "22", "23"}},
    {"TasksWithCompleted", {"SELECT * FROM WRKHF"}, {}, {}, {"WRKHF_ID"}, {"20", "21", "22", "23", "24"}},
    {"TasksOpenOnly", {"SELECT * FROM WRKHF  WHERE WRKHF_CMP=0"}, {}, {}, {"WRKHF_ID"}, {"20", "22", "23"}},
    {"TaskSearchWithCompleted", {"SELECT * FROM WRKHF WHERE " + likeAny("WRKHF_ITEM", "写")}, {}, {},
     {"WRKHF_ID"}, {"20", "24"}},
    {"TaskSearchOpenOnly", {"SELECT * FROM WRKHF WHERE " + likeAny("WRKHF_ITEM", "写"), "AND WRKHF_CMP=0"}, {}, {},
     {"WRKHF_ID"}, {"20"}},
    {"TaskSearchMemoOpenOnly", {"SELECT * FROM WRKHF WHERE " + likeAny("WRKHF_MEMO", "季度"), "AND WRKHF_CMP=0"}, {}, {},
     {"WRKHF_ID"}, {"20"}},
    {"TaskSearchWithApostrophe", {"SELECT * FROM WRKHF WHERE " + likeAny("WRKHF_MEMO", "don't")}, {}, {},
     {"WRKHF_ID"}, {"23"}},
    {"OneTaskById", {"SELECT * FROM WRKHF where WRKHF_ID=21"}, {}, {}, {"WRKHF_ID"}, {"21"}},
    {"OneTaskByIdGone", {"SELECT * FROM WRKHF where WRKHF_ID=99"}, {}, {}, {"WRKHF_ID"}, {}},
    {"AttachmentsOfEveryTask", {"SELECT * FROM WRKFLE WHERE 1=1"}, {}, {}, {"WRKFLE_ID", "WRKFLE_CDE"},
     {"200|20", "201|20", "202|21"}},
    {"AttachmentsOfTask", {"SELECT * FROM WRKFLE WHERE WRKFLE_CDE=20"}, {}, {}, {"WRKFLE_ID"}, {"200", "201"}},
    {"AttachmentsDelete", {"DELETE FROM WRKFLE WHERE WRKFLE_CDE=20"}, {}, "SELECT * FROM WRKFLE WHERE 1=1",
     {"WRKFLE_ID"}, {"202"}},

    // --- memo list: group, one memo, calendar day, search ---
    {"MemosOfGroup", {"SELECT * FROM NTE WHERE NTE_GUP_ID=2"}, {}, {}, {"NTE_ID"}, {"30", "34"}},
    {"MemosOfRoot", {"SELECT * FROM NTE WHERE NTE_GUP_ID=1"}, {}, {}, {"NTE_ID"}, {"32"}},
    {"OneMemoById", {"SELECT * FROM NTE WHERE NTE_ID=33"}, {}, {}, {"NTE_ID"}, {"33"}},
    {"MemosOfCalendarDay", {"SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='2026/12/12'"}, {}, {},
     {"NTE_ID"}, {"30", "31", "32"}},
    {"MemosOfCalendarDayEmpty", {"SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='2026/12/14'"}, {}, {},
     {"NTE_ID"}, {}},
    {"MemoSearchTitle", {"SELECT * FROM NTE WHERE " + likeAny("NTE_TITLE", "会")}, {}, {}, {"NTE_ID"}, {"30"}},
    {"MemoSearchBodyWithApostrophe", {"SELECT * FROM NTE WHERE " + likeAny("NTE_MEMO", "n't f")}, {}, {},
     {"NTE_ID"}, {"34"}},

    // --- reminder check: due this very second, reminder on, task not completed ---
    {"RemindersDueNow", {"SELECT * FROM NOTE_VIEW", "WHERE NTE_NOT_DTE=:DTE"}, {{"DTE", kReminderDate}}, {},
     {"TYP", "NTE_ID", "NTE_TITLE"}, {"工作安排|20|写报告", "备忘录|30|周会"}},
    {"RemindersSecondBefore", {"SELECT * FROM NOTE_VIEW", "WHERE NTE_NOT_DTE=:DTE"}, {{"DTE", kReminderDate.addSecs(-1)}}, {},
     {"TYP", "NTE_ID"}, {"备忘录|32"}},
    {"RemindersSecondAfter", {"SELECT * FROM NOTE_VIEW", "WHERE NTE_NOT_DTE=:DTE"}, {{"DTE", kReminderDate.addSecs(1)}}, {},
     {"TYP", "NTE_ID"}, {"工作安排|23"}},
    {"RemindersAtMidnight", {"SELECT * FROM NOTE_VIEW", "WHERE NTE_NOT_DTE=:DTE"}, {{"DTE", QDateTime(QDate(2026, 12, 13), QTime(0, 0))}}, {},
     {"TYP", "NTE_ID"}, {"备忘录|33"}},
    {"RemindersNoneDue", {"SELECT * FROM NOTE_VIEW", "WHERE NTE_NOT_DTE=:DTE"}, {{"DTE", QDateTime(QDate(2026, 12, 12), QTime(18, 0))}}, {},
     {"TYP", "NTE_ID"}, {}},
};

// The compared columns of every row of an open dataset, sorted. Each column is
// looked up first, so a result without rows still has to carry its columns.
QStringList rowsOf(data::Dataset &dataset, const QStringList &columns)
{
    // The indexes are resolved once here and reused for every row, so the loop below reads cells
    // by position only.
    QList<int> indexes;
    for (const QString &column : columns)
        indexes.append(dataset.requireField(column));
    QStringList rows;
    // On an empty result eof is true at once and the list stays empty, which equals the {} that
    // cases such as OneTaskByIdGone and CallsOfNoContact expect.
    for (dataset.first(); !dataset.eof(); dataset.next()) {
        QStringList values;
        for (int index : indexes)
            values.append(dataset.asString(index));
        rows.append(values.join(QLatin1Char('|')));
    }
    // The sort covers the whole joined string, so with columns TYP|NTE_ID the rows are ordered by
    // type first; the test sorts its expected rows the same way before comparing.
    rows.sort();
    return rows;
}

// gtest builds a new fixture object for each case, so SetUp inserts the fixture rows again before
// every case and one case's deletes never reach another.
class SqlTextTest : public testing::TestWithParam<SqlCase> {
protected:
    void SetUp() override
    {
        // The connection has to be open before the guard below is created, since the guard begins
        // its transaction on this connection.
        connection_.open(database_.connectionString());
        data::Transaction fill(connection_); // one write to disk, not one per row
        for (const char *statement : fixture)
            connection_.execute(QString::fromUtf8(statement));
        // Without this commit the guard's destructor would end the transaction without keeping it,
        // and every case would start from empty tables.
        fill.commit();
    }

    // Declared before connection_, so the database is built first and, since members are destroyed
    // in reverse order, outlives the connection that uses it.
    testing_support::TestDatabase database_;
    data::Connection connection_;
};

TEST_P(SqlTextTest, SelectsExactlyTheExpectedRows)
{
    const SqlCase &c = GetParam();
    // One dataset both runs the changing statement and does the read that checks it, on the same
    // connection that holds the fixture.
    data::Dataset query(connection_, data::WriteMode::Batch, QStringLiteral("Temp_Quy"));
    // Adding the entries one at a time, as the program does, tests how split texts such as "WHERE
    // 1=1 and" followed by the LIKE condition are joined.
    for (const QString &line : c.lines)
        query.addSql(line);
    // Keys carry no colon: the key "DTE" binds the :DTE placeholder in the reminder texts.
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
        query.setParam(it.key(), it.value());

    if (c.readAfter.isEmpty()) {
        query.open();
    } else {
        // clearSql has to come before readAfter is added; otherwise the read would be appended
        // after the statement's lines.
        query.execSql();
        query.clearSql();
        query.addSql(c.readAfter);
        query.open();
    }

    // The case lists its rows in any order, so a sorted copy is compared with the sorted rows that
    // rowsOf returns.
    QStringList expected = c.rows;
    expected.sort();
    EXPECT_EQ(rowsOf(query, c.columns), expected);
}

// Each instance is named after SqlCase::name, so names must stay unique and contain only letters,
// digits and underscores for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(ProgramTexts, SqlTextTest, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<SqlCase> &info) { return std::string(info.param.name); });

} // namespace
