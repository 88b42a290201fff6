// Values as typed reach the file and come back exactly; dates and times in their
// stored forms; the engine's format() and date-time parameters.
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/DbError.h"
#include "data/JetFunctions.h"
#include "data/ScratchQuery.h"
#include "data/SqlText.h"

#include <gtest/gtest.h>

using namespace data;
using testing_support::TestDatabase;

namespace {

class ValuesTest : public ::testing::Test {
protected:
    // SetUp opens the connection on the fresh test database before each test body runs. The
    // database member is declared before the connection, so it is built first and the connection
    // is torn down before it.
    void SetUp() override { connection.open(db.connectionString()); }

    // Reads the first column of the first row of a one-off query as text. Tests use it to compare
    // what the file actually holds with what a Dataset reports.
    QString rawText(const QString &sql)
    {
        // The ScratchQuery lives only for this call, so the text is taken from its result before
        // returning.
        ScratchQuery scratch(connection);
        return scratch.read(sql).asString(0); // an expression column: its text as stored
    }

    TestDatabase db;
    Connection connection;
};

// These values stress SQL quoting, the LIKE wildcards % and _, CJK and emoji text, an
// injection-shaped string, CRLF line breaks and one 100,000-character value. Both round-trip tests
// below run over all seven.
const QStringList kOddValues = {
    QStringLiteral("O'Neil's \"best\" friend"),
    QStringLiteral("100% of a_b"),
    QStringLiteral("张三 李四"),
    QStringLiteral("smile 😀 ok"),
    QStringLiteral("'); DROP TABLE CUSHF;--"),
    QStringLiteral("line one\r\nline two"),
    QString(100000, QChar(0x6587)), // 文 x 100,000
};

// Each value goes into a new row of group 1 through a batch dataset, and all seven are written in
// one go. After a reopen, the test expects the rows back in the order they were appended, each
// with identical text.
TEST_F(ValuesTest, OddTextIsStoredExactlyThroughADataset)
{
    Dataset contacts(connection, WriteMode::Batch);
    contacts.addSql(QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=1"));
    contacts.open();
    for (const QString &value : kOddValues) {
        contacts.append();
        contacts.setValue(QStringLiteral("CUSHF_GUP_ID"), 1);
        contacts.setValue(QStringLiteral("CUSHF_NAM"), value);
    }
    // Sends the seven pending rows. The close and reopen that follow make the checks see the rows
    // as the query returns them afresh.
    contacts.writePendingRows();
    contacts.close();
    contacts.open();
    // The query selects group 1 only, so this exact count relies on group 1 holding no rows before
    // the test.
    ASSERT_EQ(contacts.rowCount(), kOddValues.size());
    for (int i = 0; i < kOddValues.size(); ++i) {
        contacts.moveTo(i);
        EXPECT_EQ(contacts.asString(QStringLiteral("CUSHF_NAM")), kOddValues[i]);
    }
}

// Each value is inserted through hand-built SQL and read back. It is then renamed with its first
// three characters appended and searched with LIKE. Afterwards CUSHF must still exist and CUSGUP
// must hold exactly one row per value.
TEST_F(ValuesTest, OddTextIsStoredExactlyThroughAScratchStatement)
{
    ScratchQuery scratch(connection);
    for (const QString &value : kOddValues) {
        // sqlQuoted must turn each value, apostrophes and the DROP TABLE text included, into a
        // single literal. The checks after the loop confirm that nothing beyond the INSERT ran.
        scratch.execute(QStringLiteral("INSERT INTO CUSGUP(CUSGUP_PAR_ID,CUSGUP_NAM) VALUES(1,") + sqlQuoted(value) + QLatin1Char(')'));
        // This id addresses the row just inserted, in the raw read and in the UPDATE.
        const qint64 id = scratch.newGroupId(QStringLiteral("CUSGUP"));
        // The || '' makes the selected column an expression, so the comparison is against the
        // stored text with no column type applied. The rename keeps the value inside the new name,
        // e.g. "100% of a_b" becomes "100% of a_b100", so the %value% search below still matches
        // it.
        EXPECT_EQ(rawText(QStringLiteral("SELECT CUSGUP_NAM || '' FROM CUSGUP WHERE CUSGUP_ID=%1").arg(id)), value);
        // Renaming goes the same way; the search finds it as typed.
        scratch.execute(QStringLiteral("UPDATE CUSGUP SET CUSGUP_NAM=") + sqlQuoted(value + value.left(3))
                        + QStringLiteral(" WHERE CUSGUP_ID=%1").arg(id));
        // Each 文 takes three bytes in UTF-8, so the pattern for the long value is over 300,000
        // bytes and its search is skipped.
        if (value.size() > 1000)
            continue; // the engine refuses LIKE patterns over 50,000 bytes with a clear error
        // The statement carries a CRLF between clauses. The value's own % and _ act as wildcards,
        // but they also match themselves, so exactly the renamed row is found.
        Dataset &found = scratch.read(QStringLiteral("SELECT * FROM CUSGUP WHERE 1=1 and\r\nCUSGUP_NAM LIKE ") + sqlQuoted(QLatin1Char('%') + value + QLatin1Char('%')));
        EXPECT_EQ(found.rowCount(), 1);
    }
    // CUSHF still being listed shows that the DROP TABLE text was stored as data and never run.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='CUSHF'")), QStringLiteral("1"));
    // Seven rows, one per INSERT; the UPDATEs added none.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM CUSGUP")), QString::number(kOddValues.size()));
    // A joined value can never add a second statement, even unquoted.
    EXPECT_THROW(scratch.execute(QStringLiteral("DELETE FROM CUSGUP WHERE CUSGUP_ID=1; DROP TABLE CUSHF")), DbError);
    // After the refused two-statement call, the table is still there.
    EXPECT_EQ(rawText(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name='CUSHF'")), QStringLiteral("1"));
}

// Each case writes one field of a new WRKHF row and checks three views: the raw text via CAST, the
// QVariant the dataset returns, and asString. Dates are stored with dashes but printed with
// slashes. A date written into a date-time field gains 00:00:00, and a null yes/no is stored as 0
// and read as false.
TEST_F(ValuesTest, DatesTimesAndYesNoUseTheirStoredForms)
{
    struct Case {
        const char *field;
        QVariant written;
        QString stored;   // what the file holds
        QVariant read;    // what the dataset gives back
        QString text;     // asString
    };
    const QDateTime moment(QDate(2026, 12, 12), QTime(9, 5, 7));
    // Text such as 2026/1/5 is parsed into a date and stored zero-padded as 2026-01-05.
    const std::vector<Case> cases = {
        {"WRKHF_STA_DTE", QDate(2026, 12, 12), QStringLiteral("2026-12-12"), QDate(2026, 12, 12), QStringLiteral("2026/12/12")},
        {"WRKHF_STA_DTE", QStringLiteral("2026/1/5"), QStringLiteral("2026-01-05"), QDate(2026, 1, 5), QStringLiteral("2026/01/05")},
        {"WRKHF_NOTE_DTE", moment, QStringLiteral("2026-12-12 09:05:07"), moment, QStringLiteral("2026/12/12 09:05:07")},
        {"WRKHF_NOTE_DTE", QDate(2026, 12, 12), QStringLiteral("2026-12-12 00:00:00"), QDateTime(QDate(2026, 12, 12), QTime(0, 0)), QStringLiteral("2026/12/12 00:00:00")},
        {"WRKHF_CMP", true, QStringLiteral("1"), true, QStringLiteral("True")},
        {"WRKHF_CMP", QVariant(), QStringLiteral("0"), false, QStringLiteral("False")},
        {"WRKHF_ITEM", QString(), QString(), QString(QLatin1String("")), QString()}, // empty text stays text, not null
    };
    Dataset tasks(connection, WriteMode::Batch);
    tasks.addSql(QStringLiteral("SELECT * FROM WRKHF"));
    tasks.open();
    // Every case appends and writes its own row, so seven rows exist when the loop ends.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        tasks.append();
        tasks.setValue(QLatin1String(c.field), c.written);
        tasks.writePendingRows();
        // After the write, the dataset holds the new row's WRKHF_ID, which serves as the key for
        // the raw read.
        const qint64 id = tasks.asInteger(QStringLiteral("WRKHF_ID"));
        // CAST AS TEXT shows the stored form whatever the column type, e.g. 2026-12-12 09:05:07
        // for the date-time case.
        EXPECT_EQ(rawText(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM WRKHF WHERE WRKHF_ID=%2").arg(QLatin1String(c.field)).arg(id)), c.stored);
        EXPECT_EQ(tasks.value(QLatin1String(c.field)), c.read);
        EXPECT_EQ(tasks.asString(QLatin1String(c.field)), c.text);
    }
    // The completed filter finds exactly the tasks whose box is clear.
    ScratchQuery scratch(connection);
    // Of the seven rows, only the true case holds 1. The other six match, including the five that
    // never set WRKHF_CMP.
    EXPECT_EQ(scratch.read(QStringLiteral("SELECT * FROM WRKHF where WRKHF_CMP=0")).rowCount(), 6);


    // A QTime set on CUSVST_TME reads back equal and prints with seconds, 14:30 as 14:30:00,
    // before any write.
    Dataset visits(connection, WriteMode::Batch);
    visits.addSql(QStringLiteral("SELECT * FROM CUSVST"));
    visits.open();
    visits.append();
    visits.setValue(QStringLiteral("CUSVST_TME"), QTime(14, 30));
    EXPECT_EQ(visits.value(QStringLiteral("CUSVST_TME")), QVariant(QTime(14, 30)));
    EXPECT_EQ(visits.asString(QStringLiteral("CUSVST_TME")), QStringLiteral("14:30:00"));
}

// Text that merely looks like a date is text: inserted or changed, in a text or a
// memo column, the file holds it as typed and the re-read shows it unchanged.
TEST_F(ValuesTest, DateLookingTextIsStoredAsTyped)
{
    struct Case {
        const char *table;
        const char *field;
        const char *typed;
    };
    const Case cases[] = {
        {"CUSHF", "CUSHF_ENG_NAM", "2024/1/5"},
        {"CUSHF", "CUSHF_INC", "1999/12/31 23:59:59"},
        {"CUSHF", "CUSHF_MEMO", "2023/7/1"},
        {"CUSCAL", "CUSCAL_NOTE", "2023/7/1"},
        {"CUSVST", "CUSVST_ME", "2026/12/12 09:05:00"},
    };
    // Each case inserts the typed text through a fresh batch dataset and checks the raw and
    // read-back forms. It then changes the text to 2020/2/2 and checks both again, so updates are
    // held to the same rule as inserts.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        const QString table = QLatin1String(c.table), field = QLatin1String(c.field), typed = QLatin1String(c.typed);
        Dataset rows(connection, WriteMode::Batch);
        rows.addSql(QStringLiteral("SELECT * FROM ") + table);
        rows.open();
        rows.append();
        rows.setValue(field, typed);                // an insert
        rows.writePendingRows();
        // Column 0 is used as the row key: its value here and its name in the WHERE clause below.
        const QString key = QString::number(rows.asInteger(0));
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE %3=%4").arg(field, table, rows.field(0).name, key);
        EXPECT_EQ(rawText(stored), typed);
        EXPECT_EQ(rows.asString(field), typed);
        rows.setValue(field, QStringLiteral("2020/2/2")); // a change
        rows.writePendingRows();
        EXPECT_EQ(rawText(stored), QStringLiteral("2020/2/2"));
        EXPECT_EQ(rows.asString(field), QStringLiteral("2020/2/2"));
    }
}

// setValue itself must throw DbError for an impossible date, a word, a non-numeric id and an
// unknown field.
TEST_F(ValuesTest, AValueThatDoesNotFitIsRefusedAndTheOldOneKept)
{
    Dataset tasks(connection, WriteMode::Batch);
    tasks.addSql(QStringLiteral("SELECT * FROM WRKHF"));
    tasks.open();
    tasks.append();
    tasks.setValue(QStringLiteral("WRKHF_STA_DTE"), QDate(2026, 12, 12));
    for (const QVariant &bad : {QVariant(QStringLiteral("2026/13/45")), QVariant(QStringLiteral("tomorrow"))})
        EXPECT_THROW(tasks.setValue(QStringLiteral("WRKHF_STA_DTE"), bad), DbError);
    EXPECT_THROW(tasks.setValue(QStringLiteral("WRKHF_ID"), QStringLiteral("12a")), DbError);
    EXPECT_THROW(tasks.setValue(QStringLiteral("NO_SUCH_FIELD"), 1), DbError);
    // The date set before the four refusals is still the value, so a refused setValue leaves the
    // field as it was.
    EXPECT_EQ(tasks.value(QStringLiteral("WRKHF_STA_DTE")), QVariant(QDate(2026, 12, 12)));
}

// Month is mm, except straight after hh where mm gives minutes (09:05:07); nn gives minutes too.
// Single letters drop padding, so 2026-03-04 with d/m/yy is 4/3/26. A time alone formats with
// hh:mm, and text that is not a date comes back unchanged.
TEST(JetFormat, RendersStoredDatesWithTheProgramsPatterns)
{
    struct Case {
        const char *stored;
        const char *pattern;
        const char *expected;
    };
    const Case cases[] = {
        {"2026-12-12 09:05:07", "yyyy/mm/dd", "2026/12/12"},
        {"2026-01-05", "yyyy/mm/dd", "2026/01/05"},
        {"2026-12-12 09:05:07", "yyyy/mm/dd hh:mm:ss", "2026/12/12 09:05:07"},
        {"2026-12-12 09:05:07", "yyyymmddhhnnss", "20261212090507"},
        {"2026-03-04", "d/m/yy", "4/3/26"},
        {"14:30:00", "hh:mm", "14:30"},
        {"not a date", "yyyy/mm/dd", "not a date"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatStoredValue(QLatin1String(c.stored), QLatin1String(c.pattern)), QLatin1String(c.expected)) << c.stored << ' ' << c.pattern;
}

TEST_F(ValuesTest, FormatAndDateTimeParametersWorkInsideStatements)
{
    // Notes a and b fall on 12 December one second apart. Note c falls on 13 December with NTE_NOT
    // 0, and d has no date.
    connection.execute(QStringLiteral("INSERT INTO NTE(NTE_TITLE,NTE_NOT,NTE_NOT_DTE) VALUES('a',1,'2026-12-12 09:30:00'),"
                                      "('b',1,'2026-12-12 09:30:01'),('c',0,'2026-12-13 09:30:00'),('d',1,NULL)"));
    ScratchQuery scratch(connection);
    // The format keeps only the day, so a and b match, c is another day and d's NULL matches
    // nothing: 2 rows.
    Dataset &day = scratch.read(QStringLiteral("SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='2026/12/12'"));
    EXPECT_EQ(day.rowCount(), 2);

    // The statement is given in two parts; the second holds the :DTE placeholder.
    Dataset reminders(connection, WriteMode::Immediate);
    reminders.setSql({QStringLiteral("SELECT * FROM NOTE_VIEW"), QStringLiteral("WHERE NTE_NOT_DTE=:DTE")});
    // A QDateTime must be bound in the stored form for it to equal the text '2026-12-12 09:30:00'
    // held for a.
    reminders.setParam(QStringLiteral("DTE"), QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    reminders.open();
    ASSERT_EQ(reminders.rowCount(), 1);
    EXPECT_EQ(reminders.asString(QStringLiteral("NTE_TITLE")), QStringLiteral("a"));
    EXPECT_EQ(reminders.asString(QStringLiteral("TYP")), QStringLiteral("备忘录"));
    EXPECT_EQ(reminders.value(QStringLiteral("NTE_NOT_DTE")), QVariant(QDateTime(QDate(2026, 12, 12), QTime(9, 30))));
    // The dataset is closed before each setParam and reopened after, so each open runs with the
    // new value.
    reminders.close();
    // One second later matches b alone, so seconds take part in the comparison.
    reminders.setParam(QStringLiteral("DTE"), QDateTime(QDate(2026, 12, 12), QTime(9, 30, 1)));
    reminders.open();
    EXPECT_EQ(reminders.rowCount(), 1);
    reminders.close();
    // c's date matches, yet NOTE_VIEW is expected to give no row for it, since its NTE_NOT is 0.
    reminders.setParam(QStringLiteral("DTE"), QDateTime(QDate(2026, 12, 13), QTime(9, 30))); // reminder switched off
    reminders.open();
    EXPECT_EQ(reminders.rowCount(), 0);
}

// A parameter is bound as what it is: a text stays that very text however much it looks
// like a date, and a date, date-time or time goes in its stored form. Each is written
// through a parameter, read back as stored, and found again by the same parameter.
TEST_F(ValuesTest, ParametersBindTextAsTextAndDatesInTheirStoredForm)
{
    // Text parameters are stored exactly as typed, even an unpadded 2026/1/5. QDate, QDateTime and
    // QTime are stored as yyyy-MM-dd, yyyy-MM-dd HH:mm:ss and HH:mm:ss.
    const struct {
        QVariant parameter;
        const char *stored;
    } cases[] = {
        {QStringLiteral("2026/12/12"), "2026/12/12"},
        {QStringLiteral("2026/12/12 09:30:00"), "2026/12/12 09:30:00"},
        {QStringLiteral("2026/1/5"), "2026/1/5"},
        {QStringLiteral("2026-12-12"), "2026-12-12"},
        {QDate(2026, 12, 12), "2026-12-12"},
        {QDateTime(QDate(2026, 12, 12), QTime(9, 30, 5)), "2026-12-12 09:30:05"},
        {QTime(9, 5), "09:05:00"},
    };
    for (const auto &c : cases) {
        // NTE is emptied for each case, so the single-row reads see only that case's row.
        connection.execute(QStringLiteral("DELETE FROM NTE"));
        connection.execute(QStringLiteral("INSERT INTO NTE(NTE_TITLE) VALUES(:V)"), {{QStringLiteral("V"), c.parameter}});
        EXPECT_EQ(rawText(QStringLiteral("SELECT NTE_TITLE FROM NTE")), QLatin1String(c.stored)) << c.stored;
        Dataset found(connection, WriteMode::Immediate);
        found.setSql({QStringLiteral("SELECT * FROM NTE WHERE NTE_TITLE=:V")});
        // The same parameter in a WHERE clause must find the row, so lookups bind values the same
        // way writes do.
        found.setParam(QStringLiteral("V"), c.parameter);
        found.open();
        EXPECT_EQ(found.rowCount(), 1) << c.stored;
    }
}

} // namespace
