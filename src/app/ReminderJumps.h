// The main window's side of a reminder click: the panel that shows tasks or memos comes
// to the front holding just the task or memo of the row.
#pragma once

#include "reminders/ReminderTargets.h"

class MainWindow;

class ReminderJumps final : public reminders::ReminderTargets {
public:
    explicit ReminderJumps(MainWindow &mainWindow) : mainWindow_(mainWindow) {}

    void showTask(qint64 taskId) override;
    void showMemo(qint64 memoId) override;

private:
    MainWindow &mainWindow_;
};
