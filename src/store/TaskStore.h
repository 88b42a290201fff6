// The tasks (WRKHF) and their attached files (WRKFLE): the task list and the
// attachment list that the work panel's grids and editors bind to, and what can be
// listed, added and deleted. A posted task is written at once, and whatever the task
// list still holds is written before it closes; an attachment is written as it is
// posted. Uses (never owns) the connection, which must outlive it; every call throws
// what the database throws.
#pragma once

#include "data/Dataset.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace data {
class Connection;
}

namespace store {

inline const QString kAttachmentPathField = QStringLiteral("WRKFLE_FILE_NAM");
inline const QString kAttachmentDateField = QStringLiteral("WRKFLE_INP_DTE");

class TaskStore {
public:
    explicit TaskStore(data::Connection &connection);
    TaskStore(const TaskStore &) = delete;
    TaskStore &operator=(const TaskStore &) = delete;

    data::Dataset &tasks() { return tasks_; }
    const data::Dataset &tasks() const { return tasks_; }
    data::Dataset &attachments() { return attachments_; }
    const data::Dataset &attachments() const { return attachments_; }

    // --- the task list: each writes what the list holds and closes it (an error there
    // keeps the list as it was), then lists ---
    // The tasks not yet completed, as the list first shows them.
    void listUncompletedTasks();
    // Every task, or only those not yet completed.
    void listTasks(bool withCompleted);
    // Just the task with `taskId` (none when it was deleted).
    void listTask(qint64 taskId);
    // The tasks whose column `field` contains `text` as typed (an apostrophe stays one,
    // % and _ stay wildcards); only those not yet completed unless `withCompleted`. A NUL
    // in `text` is refused before the list closes.
    void listTasksContaining(const QString &field, const QString &text, bool withCompleted);

    // The id of the task list's current row; none when the list is closed or empty, or
    // the row's insert has not been written.
    std::optional<qint64> currentTaskId() const;
    // A new task started on `startDate`, written at once and made current (a task still
    // being edited is posted and written first).
    void addTask(const QDate &startDate);
    // Deletes task `taskId`, the current row of the task list, with its attachments:
    // both leave the file together or not at all. An edit of it is dropped and the
    // list's other unwritten rows are written first; when the file refuses, the task
    // stays listed as it is stored.
    void deleteTaskWithAttachments(qint64 taskId);

    // --- the attachments ---
    // Lists the files attached to `task`; with none, lists nothing (never every task's
    // files). New rows of the list belong to that task.
    void listAttachmentsOf(std::optional<qint64> task);
    // The task whose files are listed; none while nothing is listed.
    std::optional<qint64> attachmentsTask() const { return attachmentsTask_; }
    // Attaches the file at `path` to task `taskId` as added at `moment`, if the task is
    // still in the file (when it is gone, nothing is added and the user is told). The
    // files of `taskId` must be listed.
    void attachFile(qint64 taskId, const QString &path, const QDateTime &moment);

private:
    void listTasksOn(const QStringList &lines);

    data::Connection &connection_;
    data::Dataset tasks_;                   // batch writes after each post
    data::Dataset attachments_;             // the attachments of attachmentsTask_; immediate writes
    std::optional<qint64> attachmentsTask_; // the task whose attachments are listed, or none
};

} // namespace store
