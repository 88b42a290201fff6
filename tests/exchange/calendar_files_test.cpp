// Tasks and memos through an iCalendar file and back into another database file: every
// stored value comes back, memo groups made where missing; the tool does it on real
// files; a stopped import stores nothing.
#include "exchange/CalendarFiles.h"

#include "TestDatabase.h"
#include "data/Connection.h"
#include "errors/Error.h"
#include "store/CalendarTransfer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Executes each statement in the order given; used to seed the source database.
void run(data::Connection &connection, std::initializer_list<const char *> statements)
{
    for (const char *sql : statements)
        connection.execute(QString::fromUtf8(sql));
}

// Every task's and memo's stored values, as text: what must come back.
std::vector<std::string> storedRows(data::Connection &connection)
{
    // Builds one line per task and per memo: the values joined by |, with each memo followed by
    // its group path joined by /. Two databases' vectors are compared whole, so order counts.
    std::vector<std::string> rows;
    store::forEachTask(connection, [&](const QStringList &values) {
        rows.push_back("task " + values.join(u'|').toStdString());
    });
    store::forEachMemo(connection, [&](const QStringList &values, const QStringList &path) {
        rows.push_back("memo " + values.join(u'|').toStdString() + " in " + path.join(u'/').toStdString());
    });
    return rows;
}

// Starts the exchange tool with its output channels merged and waits up to 60 seconds. It stores
// the tool's output and returns its exit code.
int tool(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(EXCHANGE_TOOL), arguments);
    process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

// Three tasks and two memos, one memo in group 3 under group 2, go out to an .ics file and into a
// second database. The stored rows of both databases must then be equal, and the target's memo
// groups must be made by the import.
TEST(CalendarFilesTest, TasksAndMemosComeBackIntoAnotherFile)
{
    testing_support::TestDatabase from;
    data::Connection source;
    source.open(from.connectionString());
    // The seeded values hold commas, newlines, a full-width semicolon, an emoji, NULLs and unset
    // columns. All of these must survive the calendar format.
    run(source, {"INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_STA_DTE,WRKHF_END_DTE,WRKHF_IMP,WRKHF_TIME,WRKHF_MEMO,WRKHF_NOTE,WRKHF_NOTE_DTE) "
                 "VALUES('签合同, 第一批',0,'2026-12-01','2026-12-05','非常重要','半天','带公章；\n带发票 😀',1,'2026-12-04 09:30:00')",
                 "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_STA_DTE,WRKHF_END_DTE,WRKHF_IMP,WRKHF_NOTE,WRKHF_NOTE_DTE) "
                 "VALUES('寄样品',1,'2026-11-01','2026-11-02','不重要',0,'2026-11-02 08:00:00')",
                 "INSERT INTO WRKHF(WRKHF_ITEM,WRKHF_CMP,WRKHF_NOTE) VALUES('只有主题',0,0)",
                 "INSERT INTO NTEGUP VALUES(2,1,'家庭')", "INSERT INTO NTEGUP VALUES(3,2,'孩子/学校')",
                 "INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_NOT_DTE,NTE_INP_DTE) "
                 "VALUES(3,'家长会','下午三点\n带成绩单',1,'2026-12-10 14:00:00','2026-12-01')",
                 "INSERT INTO NTE(NTE_GUP_ID,NTE_TITLE,NTE_MEMO,NTE_NOT,NTE_INP_DTE) VALUES(1,'杂记',NULL,0,'2026-12-02')"});
    // Taken from the source before the export, this is what the target must hold after the import.
    const std::vector<std::string> expected = storedRows(source);

    QTemporaryDir dir;
    const QString calendar = dir.filePath(QStringLiteral("out.ics"));
    QString output;
    ASSERT_EQ(tool({QStringLiteral("export"), calendar, QStringLiteral("--db"), from.path()}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("导出了 3 项工作安排、2 条备忘录"))) << output.toStdString();

    testing_support::TestDatabase into;
    ASSERT_EQ(tool({QStringLiteral("import"), calendar, QStringLiteral("--db"), into.path()}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("导入了 3 项工作安排、2 条备忘录；无法读取 0 处"))) << output.toStdString();
    data::Connection target;
    target.open(into.connectionString());
    EXPECT_EQ(storedRows(target), expected);

    // The same import with --group must exit with code 2.
    EXPECT_EQ(tool({QStringLiteral("import"), calendar, QStringLiteral("--db"), into.path(), QStringLiteral("--group"),
                    QStringLiteral("x")},
                   &output),
              2);
}

// A calendar of 200 VTODO items is imported with a cancel check that returns true from its 51st
// call. The import must throw Cancelled and leave nothing stored.
TEST(CalendarFilesTest, AStoppedImportStoresNothing)
{
    testing_support::TestDatabase db;
    data::Connection connection;
    connection.open(db.connectionString());
    QByteArray bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\n";
    for (int i = 0; i < 200; ++i)
        bytes += "BEGIN:VTODO\r\nUID:" + QByteArray::number(i) + "\r\nSUMMARY:任务\r\nEND:VTODO\r\n";
    bytes += "END:VCALENDAR\r\n";
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    int asked = 0;
    try {
        exchange::importCalendar(connection, buffer, [&] { return ++asked > 50; });
        // Reached only if the import completed without being stopped.
        ADD_FAILURE() << "not stopped";
    } catch (const errors::Error &e) {
        EXPECT_EQ(e.kind(), errors::ErrorKind::Cancelled);
    }
    EXPECT_TRUE(storedRows(connection).empty());
}

} // namespace
