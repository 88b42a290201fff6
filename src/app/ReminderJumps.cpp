/*
 * Forwards each reminder row's jump to the main window as a task or memo item.
 */
#include "ReminderJumps.h"

#include "MainWindow.h"

void ReminderJumps::showTask(qint64 taskId)
{
    mainWindow_.showItem(common::ItemKind::Task, taskId);
}

void ReminderJumps::showMemo(qint64 memoId)
{
    mainWindow_.showItem(common::ItemKind::Memo, memoId);
}
