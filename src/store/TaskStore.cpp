#include "TaskStore.h"

#include "data/Connection.h"
#include "data/OwnedRows.h"
#include "data/SqlText.h"
#include "data/Transaction.h"

namespace store {

using data::Dataset;
using data::Reaction;

namespace {

const QString kTaskTable = QStringLiteral("WRKHF");
const QString kTaskIdField = QStringLiteral("WRKHF_ID");
const QString kTaskStartField = QStringLiteral("WRKHF_STA_DTE");
const QString kAttachmentTaskField = QStringLiteral("WRKFLE_CDE");

const QString kUncompletedTasks = QStringLiteral("SELECT * FROM WRKHF where WRKHF_CMP=0");
const QString kAllTasks = QStringLiteral("SELECT * FROM WRKHF");
const QString kUncompletedFilter = QStringLiteral("SELECT * FROM WRKHF  WHERE WRKHF_CMP=0");
const QString kTaskAttachments = QStringLiteral("SELECT * FROM WRKFLE WHERE WRKFLE_CDE=");
// With no task shown, the attachment list shows nothing rather than every task's files.
const QString kNoAttachments = QStringLiteral("SELECT * FROM WRKFLE WHERE 1=0");

} // namespace

TaskStore::TaskStore(data::Connection &connection)
    : connection_(connection), tasks_(connection, data::WriteMode::Batch, QStringLiteral("WRKHF_Tab")),
      attachments_(connection, data::WriteMode::Immediate, QStringLiteral("WRKFLE_Quy"))
{
    // An edited task is written as soon as it is posted; whatever the list still holds
    // unwritten (an edit, or rows whose write failed) is written before it closes.
    tasks_.setReaction(Reaction::AfterPost, [](Dataset &tasks) { tasks.writePendingRows(); });
    tasks_.setReaction(Reaction::BeforeClose, [](Dataset &tasks) {
        if (tasks.hasUnwrittenChanges())
            tasks.writePendingRows();
    });
    // A new attachment belongs to the task whose files are listed.
    attachments_.setReaction(Reaction::NewRecord, [this](Dataset &files) {
        if (attachmentsTask_)
            files.setValue(kAttachmentTaskField, *attachmentsTask_);
    });
}

// --- the task list ---

void TaskStore::listTasksOn(const QStringList &lines)
{
    tasks_.reopen(lines); // the close writes what the list holds first; its error keeps the list
}

void TaskStore::listUncompletedTasks()
{
    listTasksOn({kUncompletedTasks});
}

void TaskStore::listTasks(bool withCompleted)
{
    listTasksOn({withCompleted ? kAllTasks : kUncompletedFilter});
}

void TaskStore::listTask(qint64 taskId)
{
    listTasksOn({QStringLiteral("SELECT * FROM WRKHF where WRKHF_ID=") + QString::number(taskId)});
}

void TaskStore::listTasksContaining(const QString &field, const QString &text, bool withCompleted)
{
    data::refuseNul(text, QStringLiteral("查找内容")); // before the list closes
    QStringList lines{QStringLiteral("SELECT * FROM WRKHF WHERE ") + field + QStringLiteral(" LIKE ")
                      + data::sqlQuoted(QLatin1Char('%') + text + QLatin1Char('%'))};
    if (!withCompleted)
        lines << QStringLiteral("AND WRKHF_CMP=0");
    listTasksOn(lines);
}

std::optional<qint64> TaskStore::currentTaskId() const
{
    if (!tasks_.isOpen() || tasks_.rowCount() == 0 || tasks_.isNull(kTaskIdField))
        return std::nullopt;
    return tasks_.asInteger(kTaskIdField);
}

void TaskStore::addTask(const QDate &startDate)
{
    tasks_.append(); // posts (and so writes) a task still being edited
    tasks_.setValue(kTaskStartField, startDate);
    tasks_.writePendingRows();
}

void TaskStore::deleteTaskWithAttachments(qint64 taskId)
{
    if (tasks_.state() == data::DatasetState::Editing)
        tasks_.cancel(); // an edit of the task about to go is not worth writing
    // Other tasks' unwritten rows go in first, so the delete is the list's only pending work.
    if (tasks_.hasUnwrittenChanges())
        tasks_.writePendingRows();
    {
        data::Transaction transaction(connection_);
        connection_.execute(QStringLiteral("DELETE FROM WRKFLE WHERE WRKFLE_CDE=") + QString::number(taskId));
        connection_.execute(QStringLiteral("DELETE FROM WRKHF WHERE WRKHF_ID=") + QString::number(taskId));
        transaction.commit();
    }
    // The list lets the task go as well (its delete finds the row already gone, so a
    // retry can never fail on it); the task that becomes current brings its attachments.
    tasks_.deleteRow();
    tasks_.writePendingRows();
}

// --- the attachments ---

void TaskStore::listAttachmentsOf(std::optional<qint64> task)
{
    attachments_.close();
    attachmentsTask_.reset();
    attachments_.reopen({task ? kTaskAttachments + QString::number(*task) : kNoAttachments});
    attachmentsTask_ = task;
}

void TaskStore::attachFile(qint64 taskId, const QString &path, const QDateTime &moment)
{
    data::addToOwnerRow(connection_, {kTaskTable, kTaskIdField, taskId}, [&] {
        attachments_.append();
        attachments_.setValue(kAttachmentPathField, path);
        attachments_.setValue(kAttachmentDateField, moment);
        attachments_.writePendingRows();
    });
}

} // namespace store
