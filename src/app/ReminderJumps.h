// The main window's side of a reminder click: the work or memo panel comes to the
// front holding just the task or memo of the row.
#pragma once

#include "reminders/ReminderTargets.h"

class TFrm_Main;

class ReminderJumps final : public reminders::ReminderTargets {
public:
    explicit ReminderJumps(TFrm_Main &mainWindow) : mainWindow_(mainWindow) {}

    void showTask(qint64 taskId) override;
    void showMemo(qint64 memoId) override;

private:
    TFrm_Main &mainWindow_;
};
