// The task and memo stores on a bare connection, with no widget: a task added, a file
// attached and the task deleted with its attachments; edits still held by a list are
// written before it lists something else; memos listed by day and by search.
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "store/MemoStore.h"
#include "store/TaskStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class StoreTest : public testing::Test {
protected:
    void SetUp() override { connection.open(database.connectionString()); }

    qint64 count(const QString &sql)
    {
        data::Dataset q(connection, data::WriteMode::Immediate);
        q.addSql(sql);
        q.open();
        return q.asInteger(0);
    }

    QStringList column(data::Dataset &list, const QString &field)
    {
        QStringList values;
        for (list.first(); !list.eof(); list.next())
            values << list.asString(field);
        return values;
    }

    testing_support::TestDatabase database;
    data::Connection connection;
};

TEST_F(StoreTest, TaskWithAttachmentsIsAddedAndDeletedTogether)
{
    connection.execute(QStringLiteral("INSERT INTO WRKHF (WRKHF_ITEM) VALUES ('留下')"));
    store::TaskStore tasks(connection);
    tasks.listUncompletedTasks();
    tasks.addTask(QDate(2026, 5, 20));
    const std::optional<qint64> added = tasks.currentTaskId();
    ASSERT_TRUE(added);
    EXPECT_EQ(tasks.tasks().value(QStringLiteral("WRKHF_STA_DTE")), QVariant(QDate(2026, 5, 20)));

    tasks.listAttachmentsOf(added);
    tasks.attachFile(*added, QStringLiteral("/home/u/报价.xls"), QDateTime(QDate(2026, 5, 20), QTime(9, 30)));
    tasks.attachFile(*added, QStringLiteral("/home/u/合同.doc"), QDateTime(QDate(2026, 5, 20), QTime(9, 31)));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE WHERE WRKFLE_CDE=%1").arg(*added)), 2);
    EXPECT_EQ(column(tasks.attachments(), store::kAttachmentPathField),
              (QStringList{QStringLiteral("/home/u/报价.xls"), QStringLiteral("/home/u/合同.doc")}));

    tasks.deleteTaskWithAttachments(*added);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WRKFLE")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM WRKHF")), 1);
    EXPECT_EQ(column(tasks.tasks(), QStringLiteral("WRKHF_ITEM")), QStringList{QStringLiteral("留下")});
    EXPECT_FALSE(tasks.tasks().hasUnwrittenChanges());
}

// With no task, the attachment list is empty rather than every task's files, and a
// task's list holds only its own.
TEST_F(StoreTest, AttachmentsListedAreThoseOfOneTask)
{
    connection.execute(QStringLiteral("INSERT INTO WRKHF (WRKHF_ID, WRKHF_ITEM) VALUES (1, 'a'), (2, 'b')"));
    connection.execute(QStringLiteral("INSERT INTO WRKFLE (WRKFLE_CDE, WRKFLE_FILE_NAM) VALUES (1, 'x'), (2, 'y')"));
    store::TaskStore tasks(connection);
    const struct {
        std::optional<qint64> task;
        QStringList files;
    } cases[] = {{std::nullopt, {}}, {1, {QStringLiteral("x")}}, {2, {QStringLiteral("y")}}};
    for (const auto &c : cases) {
        tasks.listAttachmentsOf(c.task);
        EXPECT_EQ(tasks.attachmentsTask(), c.task);
        EXPECT_EQ(column(tasks.attachments(), store::kAttachmentPathField), c.files);
    }
}

// An edit still held by a list (not posted) reaches the file before the list shows
// something else.
// A search text with a NUL is refused before the list closes: the rows listed stay,
// with the edit not yet written, instead of a closed list and the engine's error.
TEST_F(StoreTest, SearchWithNulIsRefusedAndTheListStays)
{
    connection.execute(QStringLiteral("INSERT INTO WRKHF (WRKHF_ITEM) VALUES ('任务')"));
    connection.execute(QStringLiteral("INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE) VALUES (1, '备忘')"));
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const auto refusedKind = [](const std::function<void()> &search) {
        try {
            search();
        } catch (const data::DbError &error) {
            return error.kind();
        }
        return errors::ErrorKind::Other;
    };

    store::TaskStore tasks(connection);
    tasks.listTasks(true);
    EXPECT_EQ(refusedKind([&] { tasks.listTasksContaining(QStringLiteral("WRKHF_ITEM"), withNul, true); }),
              errors::ErrorKind::Refused);
    ASSERT_TRUE(tasks.tasks().isOpen());
    EXPECT_EQ(column(tasks.tasks(), QStringLiteral("WRKHF_ITEM")), QStringList{QStringLiteral("任务")});

    store::MemoStore memos(connection);
    memos.listMemosOfGroup(1);
    EXPECT_EQ(refusedKind([&] { memos.listMemosContaining(QStringLiteral("NTE_TITLE"), withNul); }),
              errors::ErrorKind::Refused);
    ASSERT_TRUE(memos.memos().isOpen());
    EXPECT_EQ(column(memos.memos(), QStringLiteral("NTE_TITLE")), QStringList{QStringLiteral("备忘")});
}

TEST_F(StoreTest, ListingAgainWritesWhatTheListHolds)
{
    connection.execute(QStringLiteral("INSERT INTO WRKHF (WRKHF_ITEM) VALUES ('旧')"));
    connection.execute(QStringLiteral("INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE) VALUES (1, '旧')"));
    store::TaskStore tasks(connection);
    tasks.listTasks(true);
    tasks.tasks().setValue(QStringLiteral("WRKHF_ITEM"), QStringLiteral("新"));
    tasks.listTasksContaining(QStringLiteral("WRKHF_ITEM"), QStringLiteral("新"), false);
    EXPECT_EQ(column(tasks.tasks(), QStringLiteral("WRKHF_ITEM")), QStringList{QStringLiteral("新")});

    store::MemoStore memos(connection);
    memos.listMemosOfGroup(1);
    memos.memos().setValue(QStringLiteral("NTE_TITLE"), QStringLiteral("新"));
    memos.listMemosContaining(QStringLiteral("NTE_TITLE"), QStringLiteral("新"));
    EXPECT_EQ(column(memos.memos(), QStringLiteral("NTE_TITLE")), QStringList{QStringLiteral("新")});
}

TEST_F(StoreTest, MemosOfADayAtAnyTime)
{
    connection.execute(QStringLiteral("INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_NOT_DTE) VALUES "
                                      "(1, '早', '2026-05-20 00:00:00'), (2, '晚', '2026-05-20 23:59:59'), "
                                      "(1, '次日', '2026-05-21 00:00:00'), (1, '无', NULL)"));
    store::MemoStore memos(connection);
    memos.listMemosOfDay(QDate(2026, 5, 20));
    EXPECT_EQ(column(memos.memos(), QStringLiteral("NTE_TITLE")), (QStringList{QStringLiteral("早"), QStringLiteral("晚")}));
    memos.deleteCurrentMemo();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NTE")), 3);
}

} // namespace
