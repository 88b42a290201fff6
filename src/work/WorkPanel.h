// The work panel gb_Work: on the left the search bar, the check box that includes
// completed tasks and the task list; a splitter; on the right the toolbar "新增" and
// "刪除", the editor of the current task and, under it, the current task's attached
// files with "+" and "-".
//
// The panel owns its widgets and the task store (the task list and the attachment
// list its grids bind to); it uses (never owns) the connection and the platform
// services, which must outlive it. Every user command runs
// under the program's guard: an error ends the command and is shown in the standard
// error box. The attachments shown always belong to the task shown, and every command
// acts on a task the list shows.
#pragma once

#include "common/ModulePanel.h"
#include "store/TaskStore.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace controls {
class DataGrid;
}
namespace platform {
class Clock;
class FileDialog;
class MessageBoxes;
class Shell;
}

namespace work {

class TaskEditor;

// The platform services of the panel, and the main window's pauseDataControls and
// resumeDataControls, which the loads of the task list run around themselves.
struct WorkServices {
    platform::MessageBoxes &boxes;
    platform::FileDialog &fileDialog;
    platform::Shell &shell;
    platform::Clock &clock;
    std::function<void()> pauseDataControls;
    std::function<void()> resumeDataControls;
};

class WorkPanel : public QWidget, public common::ModulePanel {
    Q_OBJECT

public:
    // `parent` must already belong to the main window: the panel's boxes are owned by it.
    WorkPanel(data::Connection &connection, WorkServices services, QWidget *parent);
    ~WorkPanel() override;

    data::Dataset &taskList() { return store_.tasks(); }
    data::Dataset &attachmentList() { return store_.attachments(); }

    QComboBox *searchField() const { return searchField_; }
    QLineEdit *searchText() const { return searchText_; }
    QPushButton *searchButton() const { return searchButton_; }
    QCheckBox *completedBox() const { return completedBox_; }
    controls::DataGrid *taskGrid() const { return taskGrid_; }
    QToolButton *newTaskButton() const { return newTaskButton_; }
    QToolButton *deleteTaskButton() const { return deleteTaskButton_; }
    TaskEditor *editor() const { return editor_; }
    controls::DataGrid *attachmentGrid() const { return attachmentGrid_; }
    QPushButton *attachButton() const { return attachButton_; }
    QPushButton *detachButton() const { return detachButton_; }
    // Every control of the right side that takes the focus, in tab order.
    QList<QWidget *> tabChain() const;

    // The main window's questions: the close writes the task list, then the
    // attachments; both stop while lists load; the panel shows a task by itself. The
    // task list loads when the panel comes to the front, at the start as after a
    // restore, so there is nothing to load before.
    std::vector<common::ClosingDataset> closingDatasets() override;
    std::vector<data::Dataset *> datasetsPausedDuringLoads() override;
    bool showsItemsOf(common::ItemKind kind) const override;
    void showItem(common::ItemKind kind, qint64 id) override;
    bool showsFoundItemsOf(search::ItemKind kind) const override;
    bool showFoundItem(search::ItemKind kind, qint64 id) override;

    // --- the handlers, callable as the events call them; each throws what the
    // database throws (the events run them under the program's guard) ---
    // The panel came to the front: lists the uncompleted tasks when the list holds no
    // row, best fitted; otherwise leaves the list as the user left it.
    void activate();
    // The jump from a reminder: lists just that task (none when it was deleted),
    // best fitted also when the list cannot be opened.
    void showTask(qint64 taskId);
    // "新增": a task started today, stored at once, with the focus in its subject.
    void addTask();
    // "刪除": after the question, the task shown then, with its attachments.
    void deleteShownTask();
    // "+": attaches a file chosen in the open-file dialog to the current task.
    void attachFile();
    // "-": removes the current attachment without a question (the file stays on disk).
    void removeAttachment();
    // A double click on an attachment: the shell opens its file.
    void openAttachment();
    // "显示已完成的任务": lists every task, or the uncompleted ones.
    void listTasksAsCompletedBoxSays();
    // "查找": lists the tasks whose chosen field contains the search text.
    void searchTasks();
    // The current task changed: the attachment list follows it.
    void showAttachmentsOfCurrentTask();

private:
    void buildLayout();
    void buildTaskGrid();
    void buildAttachmentGrid();
    void wireCommands();
    // Runs `list` (a listing of the task store); the attachments follow the task that
    // becomes current, and none are shown when the list is left closed or empty.
    void reloadTasks(const std::function<void()> &list);
    // Reloads with the controls stopped and best fits, also when the reload fails.
    void reloadBestFitted(const std::function<void()> &list);
    // Runs `reload` with the main window's data controls stopped, also when it fails.
    void withDataControlsStopped(const std::function<void()> &reload);
    // The id of the task the list shows as current, or none: an empty list, a row the
    // grid does not show, or a task whose insert has not been written.
    std::optional<qint64> shownTask() const;
    // Makes the task with `id` current again if the list still holds it; false if not.
    bool returnToTask(const data::Bookmark &task, qint64 id);
    void showAttachmentsOf(std::optional<qint64> task);
    // Runs a write of the attachment list; when it fails the list is read again, so
    // that it shows what the file holds and keeps no refused row.
    void writeAttachments(const std::function<void()> &write);
    void reportError(const QString &message);

    platform::MessageBoxes &boxes_;
    platform::FileDialog &fileDialog_;
    platform::Shell &shell_;
    platform::Clock &clock_;
    std::function<void()> pauseDataControls_;
    std::function<void()> resumeDataControls_;
    QWidget *owner_; // the main window: owner of the boxes
    store::TaskStore store_;

    QComboBox *searchField_ = nullptr;
    QLineEdit *searchText_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    QCheckBox *completedBox_ = nullptr;
    controls::DataGrid *taskGrid_ = nullptr;
    QToolButton *newTaskButton_ = nullptr;
    QToolButton *deleteTaskButton_ = nullptr;
    TaskEditor *editor_ = nullptr;
    controls::DataGrid *attachmentGrid_ = nullptr;
    QPushButton *attachButton_ = nullptr;
    QPushButton *detachButton_ = nullptr;
    QWidget *attachments_ = nullptr; // "+", "-" and the attachment grid: usable while a task's files are listed
};

} // namespace work
