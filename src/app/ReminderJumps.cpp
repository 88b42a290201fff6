#include "ReminderJumps.h"

#include "MainWindow.h"
#include "memos/MemoPanel.h"
#include "work/WorkPanel.h"

void ReminderJumps::showTask(qint64 taskId)
{
    if (work::WorkPanel *panel = mainWindow_.workPanel()) { // none without a database
        mainWindow_.bringToFront(panel);
        panel->showTask(taskId);
    }
}

void ReminderJumps::showMemo(qint64 memoId)
{
    if (memos::MemoPanel *panel = mainWindow_.memoPanel()) {
        mainWindow_.bringToFront(panel);
        panel->showMemo(memoId);
    }
}
