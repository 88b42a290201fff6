// Tasks and memos whose reminders fall due around one second of a test day, for the
// tests of the reminder check and of the reminder window: tasks 1 to 5 and memos 1 to
// 5, the comment naming what each one shows.
#pragma once

#include "data/Connection.h"
#include "data/Dataset.h"

#include <QDateTime>

namespace testing_support {

inline const QDate kReminderDay(2026, 5, 20);
inline const QDateTime kReminderStart(kReminderDay, QTime(15, 45, 10)); // the checks start in this second

inline QDateTime onReminderDay(const QString &time) // "hh:mm:ss.zzz" on the test day
{
    return QDateTime(kReminderDay, QTime::fromString(time, QStringLiteral("hh:mm:ss.zzz")));
}

inline void addDueReminderRows(data::Connection &c)
{
    for (const char *sql : {
             // due at 15:45:12 (listed before the memo of that second: the view lists tasks first)
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_NOTE, WRKHF_NOTE_DTE) VALUES ('写周报', 1, '2026-05-20 15:45:12')",
             // completed: never listed
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_CMP, WRKHF_NOTE, WRKHF_NOTE_DTE) VALUES ('旧任务', 1, 1, '2026-05-20 15:45:12')",
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_NOTE, WRKHF_NOTE_DTE) VALUES ('打电话', 1, '2026-05-20 15:45:13')",
             // an hour back: only a clock set back reaches them
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_NOTE, WRKHF_NOTE_DTE) VALUES ('早一秒', 1, '2026-05-20 14:45:18')",
             "INSERT INTO WRKHF (WRKHF_ITEM, WRKHF_NOTE, WRKHF_NOTE_DTE) VALUES ('倒拨', 1, '2026-05-20 14:45:20')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_NOT, NTE_NOT_DTE) VALUES (1, '周会', 1, '2026-05-20 15:45:12')",
             // switched off: never listed
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_NOT, NTE_NOT_DTE) VALUES (1, '报价单', 0, '2026-05-20 15:45:12')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_NOT, NTE_NOT_DTE) VALUES (1, '生日', 1, '2026-05-20 15:45:15')",
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_NOT, NTE_NOT_DTE) VALUES (1, '复诊', 1, '2026-05-20 16:00:00')",
             // the second before the start: never listed
             "INSERT INTO NTE (NTE_GUP_ID, NTE_TITLE, NTE_NOT, NTE_NOT_DTE) VALUES (1, '启动前', 1, '2026-05-20 15:45:09')",
         })
        c.execute(QString::fromUtf8(sql));
}

// The text that creates NOTE_VIEW, to put the view back after a test dropped it so
// that checks fail.
inline QString reminderViewSql(data::Connection &c)
{
    data::Dataset q(c, data::WriteMode::Immediate);
    q.addSql(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='NOTE_VIEW'"));
    q.open();
    return q.asString(0);
}

} // namespace testing_support
