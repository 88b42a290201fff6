// Which reminders fall due as the clock moves, on a bare connection: runs of checks
// with two in one second, a stall, a clock set back or forward, time passing with no
// check, and failing checks; the moments and order of what is due.
#include "DueReminderRows.h"
#include "QtPrinters.h"
#include "TestDatabase.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "store/DueReminders.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using testing_support::kReminderDay;
using testing_support::kReminderStart;
using testing_support::onReminderDay;

class DueRemindersTest : public testing::Test {
protected:
    void SetUp() override
    {
        connection.open(database.connectionString());
        testing_support::addDueReminderRows(connection);
    }

    testing_support::TestDatabase database;
    data::Connection connection;
};

// Each step moves the clock to a moment of the test day; "check" asks what is due
// there, "off" lets the time pass with no check, "fail" checks while the view is missing.
struct ClockScript {
    const char *name;
    QStringList steps;
    QStringList due;  // the titles due, in the order the checks return them
    int failedChecks; // the checks that threw
};

const QStringList kUpTo13{QStringLiteral("写周报"), QStringLiteral("周会"), QStringLiteral("打电话")};

const ClockScript kScripts[] = {
    {"two checks in one second", {"check 15:45:11.950", "check 15:45:12.050", "check 15:45:12.950", "check 15:45:13.850"},
     kUpTo13, 0},
    {"3 s stall", {"check 15:45:11.000", "check 15:45:15.100", "check 15:45:16.000"},
     kUpTo13 + QStringList{QStringLiteral("生日")}, 0},
    {"set back an hour", {"check 15:45:11.000", "check 14:45:19.500", "check 14:45:20.400", "check 14:45:21.300"},
     {QStringLiteral("倒拨")}, 0},
    {"set forward", {"check 15:45:11.000", "check 16:10:00.200", "check 16:10:01.100"},
     kUpTo13 + QStringList{QStringLiteral("生日"), QStringLiteral("复诊")}, 0},
    {"no checks for a while", {"check 15:45:11.000", "off 15:45:12.500", "off 15:45:13.400", "check 15:45:14.300"},
     kUpTo13, 0},
    {"failing checks then a success", {"check 15:45:11.000", "fail 15:45:12.200", "fail 15:45:13.100", "check 15:45:14.000"},
     kUpTo13, 2},
};

TEST_F(DueRemindersTest, EachSecondIsCheckedOnce)
{
    const QString view = testing_support::reminderViewSql(connection);
    for (const ClockScript &script : kScripts) {
        SCOPED_TRACE(script.name);
        store::DueReminders reminders(connection, kReminderStart);
        QStringList due;
        int failed = 0;
        for (const QString &step : script.steps) {
            const QString kind = step.section(QLatin1Char(' '), 0, 0);
            if (kind == QLatin1String("off"))
                continue;
            if (kind == QLatin1String("fail"))
                connection.execute(QStringLiteral("DROP VIEW NOTE_VIEW"));
            try {
                for (const store::DueReminder &reminder : reminders.dueUpTo(onReminderDay(step.section(QLatin1Char(' '), 1))))
                    due << reminder.title;
            } catch (const data::DbError &) {
                ++failed;
            }
            if (kind == QLatin1String("fail"))
                connection.execute(view);
        }
        EXPECT_EQ(due, script.due);
        EXPECT_EQ(failed, script.failedChecks);
    }
}

// What a due reminder carries, and several seconds in one check in the order of their
// moments, tasks before memos within one second.
TEST_F(DueRemindersTest, CarriesTypeTitleMomentAndIdInMomentOrder)
{
    store::DueReminders reminders(connection, kReminderStart);
    const std::vector<store::DueReminder> due = reminders.dueUpTo(onReminderDay(QStringLiteral("15:45:15.500")));
    const struct {
        const char *type;
        const char *title;
        QTime moment;
        qint64 id;
    } expected[] = {
        {"工作安排", "写周报", QTime(15, 45, 12), 1},
        {"备忘录", "周会", QTime(15, 45, 12), 1},
        {"工作安排", "打电话", QTime(15, 45, 13), 3},
        {"备忘录", "生日", QTime(15, 45, 15), 3},
    };
    ASSERT_EQ(due.size(), std::size(expected));
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_EQ(due[i].type, QString::fromUtf8(expected[i].type)) << i;
        EXPECT_EQ(due[i].title, QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(due[i].moment, QDateTime(kReminderDay, expected[i].moment)) << i;
        EXPECT_EQ(due[i].id, expected[i].id) << i;
    }
}

} // namespace
