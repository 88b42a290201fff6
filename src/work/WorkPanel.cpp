// The work panel: the task list (batch writes after each post and before each close),
// the attachment list of the current task (immediate writes), the search, the
// completed filter and the commands of the toolbar and of "+" and "-".
#include "WorkPanel.h"

#include "TaskEditor.h"
#include "TaskFields.h"
#include "common/AttachmentChooser.h"
#include "common/RowDeleteQuestion.h"
#include "controls/BestFit.h"
#include "controls/BoundEditor.h"
#include "controls/DataGrid.h"
#include "controls/PanelToolBar.h"
#include "platform/Clock.h"
#include "desktop/FileDialog.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "desktop/Shell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace work {

using Boxes = platform::MessageBoxes;
using controls::ColumnKind;
using controls::DataGrid;

namespace {

constexpr int kTaskColumnWidth = 394; // the left column when the panel opens

} // namespace

// owner_ is read through window() after QWidget(parent) has set the parent, so it is the top-level
// window of `parent`.
WorkPanel::WorkPanel(data::Connection &connection, WorkServices services, QWidget *parent)
    : QWidget(parent), boxes_(services.boxes), fileDialog_(services.fileDialog), shell_(services.shell),
      clock_(services.clock), pauseDataControls_(services.pauseDataControls),
      resumeDataControls_(services.resumeDataControls), owner_(window()), store_(connection)
{
    setObjectName(QStringLiteral("gb_Work"));
    // Each time the task list's current row moves, the attachment list is listed again for the
    // task now current.
    store_.tasks().setReaction(data::Reaction::AfterScroll, [this](data::Dataset &) { showAttachmentsOfCurrentTask(); });

    buildLayout();
    wireCommands();
}

// Member destruction runs before the QWidget base deletes its children. Without this step the
// grids and editors would outlive store_, whose datasets they are bound to.
WorkPanel::~WorkPanel()
{
    // The bound controls go before the datasets they observe.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void WorkPanel::reportError(const QString &message)
{
    boxes_.showError(owner_, message);
}

// --- layout ---

void WorkPanel::buildLayout()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("WorkSplitter"));
    splitter->setChildrenCollapsible(false);

    // The left column: the search bar, the completed box and the task grid.
    auto *left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("TaskListPanel"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(4, 4, 2, 0);
    leftLayout->setSpacing(4);
    auto *search = new QGridLayout;
    search->setHorizontalSpacing(4);
    search->setVerticalSpacing(4);
    // The items come from taskSearchItems, so the box's index is the searchItem that
    // taskSearchField expects.
    searchField_ = controls::makeSearchFieldBox(QStringLiteral("cb_FieldWrk"), taskSearchItems(), left);
    auto *fieldLabel = new QLabel(QStringLiteral("查找字段"), left);
    fieldLabel->setBuddy(searchField_);
    searchText_ = controls::makeSearchTextEdit(QStringLiteral("te_Wrk"), left);
    auto *textLabel = new QLabel(QStringLiteral("查找内容"), left);
    textLabel->setBuddy(searchText_);
    searchButton_ = controls::makeSearchButton(QStringLiteral("RzBitBtn1"), left);
    search->addWidget(fieldLabel, 0, 0);
    search->addWidget(searchField_, 0, 1);
    search->addWidget(textLabel, 1, 0);
    search->addWidget(searchText_, 1, 1);
    search->addWidget(searchButton_, 1, 2);
    search->setColumnStretch(1, 1);
    leftLayout->addLayout(search);
    completedBox_ = new QCheckBox(QStringLiteral("显示已完成的任务"), left);
    completedBox_->setObjectName(QStringLiteral("rb_Cmp"));
    completedBox_->setAccessibleName(completedBox_->text());
    leftLayout->addWidget(completedBox_);
    taskGrid_ = new DataGrid(left);
    taskGrid_->setObjectName(QStringLiteral("TaskGrid"));
    buildTaskGrid();
    leftLayout->addWidget(taskGrid_, 1);

    // The right side: the toolbar, the editor and the attachments under it.
    auto *right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("TaskDetailPanel"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    QToolBar *bar = controls::makePanelToolBar(right);
    bar->setObjectName(QStringLiteral("WorkToolBar"));
    newTaskButton_ = controls::addToolButton(bar, QStringLiteral("RzToolButton16"), controls::ToolPicture::New,
                                              QStringLiteral("新增"));
    deleteTaskButton_ = controls::addToolButton(bar, QStringLiteral("RzToolButton17"), controls::ToolPicture::Delete,
                                              QStringLiteral("刪除"));
    rightLayout->addWidget(bar);
    // The editor reads clock_ on each call, so its today always follows the clock service.
    editor_ = new TaskEditor(store_.tasks(), [this] { return clock_.now(); }, right);
    editor_->setErrorHandler([this](const QString &message) { reportError(message); });
    rightLayout->addWidget(editor_, 1);

    // The caption and the attachment row are children of the editor and go into its grid's first
    // free row. The caption takes column 0 and the files span columns 1 to 4. The row's stretch of
    // 2 against the memo's 1 gives the attachments two thirds of any extra height.
    auto *filesLabel = new QLabel(QStringLiteral("相关附件"), editor_);
    auto *files = new QWidget(editor_);
    attachments_ = files;
    auto *filesLayout = new QHBoxLayout(files);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->setSpacing(4);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    QFont bold = font();
    bold.setBold(true);
    for (QPushButton **button : {&attachButton_, &detachButton_}) {
        // The loop runs over the addresses of the two members, so comparing the address tells "+"
        // from "-".
        const bool add = button == &attachButton_;
        *button = new QPushButton(add ? QStringLiteral("+") : QStringLiteral("-"), files);
        (*button)->setObjectName(add ? QStringLiteral("Button1") : QStringLiteral("Button2"));
        (*button)->setAccessibleName(add ? QStringLiteral("添加附件") : QStringLiteral("移除附件"));
        (*button)->setFont(bold);
        (*button)->setFixedSize(24, 24);
        buttons->addWidget(*button);
    }
    buttons->addStretch(1);
    attachmentGrid_ = new DataGrid(files);
    attachmentGrid_->setObjectName(QStringLiteral("AttachmentGrid"));
    buildAttachmentGrid();
    // The caption's buddy is the grid's view, so the caption's shortcut moves the focus into the
    // list.
    filesLabel->setBuddy(attachmentGrid_->view());
    filesLayout->addLayout(buttons);
    filesLayout->addWidget(attachmentGrid_, 1);
    QGridLayout *form = editor_->form();
    form->addWidget(filesLabel, editor_->nextRow(), 0, Qt::AlignLeft | Qt::AlignTop);
    form->addWidget(files, editor_->nextRow(), 1, 1, 4);
    form->setRowStretch(editor_->nextRow(), 2);

    // The right side's tab order goes on from the editors to the attachments.
    QList<QWidget *> chain = tabChain();
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // Opens with the left column 394 wide. The stretch factor means only the right side grows when
    // the panel is resized.
    splitter->setSizes({kTaskColumnWidth, 800});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    // Stays disabled until showAttachmentsOf enables it for a real task id.
    attachments_->setEnabled(false); // until a task is listed
}

QList<QWidget *> WorkPanel::tabChain() const
{
    QList<QWidget *> chain;
    for (controls::BoundEditor *editor : editor_->editors())
        chain << editor;
    chain << attachmentGrid_->view() << attachButton_ << detachButton_;
    return chain;
}

void WorkPanel::buildTaskGrid()
{
    DataGrid *grid = taskGrid_;
    grid->view()->setObjectName(QStringLiteral("cxGridDBTableView3"));
    grid->view()->setAccessibleName(QStringLiteral("任务列表"));
    for (const TaskField *field : taskGridFields()) {
        controls::GridColumn column;
        column.caption = QString::fromUtf16(field->caption);
        column.fieldName = QString::fromUtf16(field->field);
        column.objectName = QStringLiteral("cxGridDBTableView3") + column.fieldName;
        column.editable = false;
        // Grid columns are read-only. Check fields get a narrow unfilterable column, and date
        // fields a date column. The other kinds fall through to default text columns.
        switch (field->editor) {
        case TaskEditorKind::Check:
            column.kind = ColumnKind::Check;
            column.filterable = false;
            column.width = 40;
            break;
        case TaskEditorKind::Date:
            column.kind = ColumnKind::Date;
            break;
        default:
            break;
        }
        if (column.fieldName == kTaskSubjectField) {
            column.headerAlignment = Qt::AlignCenter;
            column.width = 160;
        }
        grid->addColumn(column);
    }
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    // The dataset is set only after every column has been added.
    grid->setDataset(&store_.tasks());
}

void WorkPanel::buildAttachmentGrid()
{
    DataGrid *grid = attachmentGrid_;
    grid->view()->setObjectName(QStringLiteral("cxGridDBTableView6"));
    grid->view()->setAccessibleName(QStringLiteral("相关附件"));
    grid->view()->setTabKeyNavigation(false); // Tab goes on to "+" and "-"; the arrows move in the list
    // The path takes the room the date leaves, so that both are in view on a small screen.
    grid->addColumn({.caption = QStringLiteral("文件路径"), .fieldName = store::kAttachmentPathField, .editable = false,
                     .fillsView = true, .objectName = QStringLiteral("cxGridDBTableView6Column1")});
    grid->addColumn({.caption = QStringLiteral("添加日期"), .fieldName = store::kAttachmentDateField, .width = 140,
                     .kind = ColumnKind::DateTime, .editable = false,
                     .objectName = QStringLiteral("cxGridDBTableView6Column2")});
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    grid->setDataset(&store_.attachments());
}

void WorkPanel::wireCommands()
{
    using platform::guarded;
    // Each command runs under guarded, so an exception ends the command and is shown in the main
    // window's error box.
    connect(newTaskButton_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { addTask(); }));
    connect(deleteTaskButton_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { deleteShownTask(); }));
    connect(attachButton_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { attachFile(); }));
    connect(detachButton_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { removeAttachment(); }));
    connect(attachmentGrid_, &DataGrid::cellDoubleClicked, this,
            guarded(boxes_, owner_, [this] { openAttachment(); }));
    connect(completedBox_, &QCheckBox::clicked, this, guarded(boxes_, owner_, [this] { listTasksAsCompletedBoxSays(); }));
    connect(searchButton_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { searchTasks(); }));
}

// --- the task list ---

void WorkPanel::reloadTasks(const std::function<void()> &list)
{
    // On failure, a list left closed would still show the previous task's files, so they are
    // refreshed. The error is then rethrown for the guard to report.
    try {
        list();
    } catch (...) {
        if (!taskList().isOpen())
            showAttachmentsOfCurrentTask(); // a list left closed shows no attachments either
        throw;
    }
    // A non-empty list moves its current row, which triggers the after-scroll reaction. An empty
    // one does not, so the attachments are refreshed by hand.
    if (taskList().rowCount() == 0) // opening an empty list runs no after-scroll
        showAttachmentsOfCurrentTask();
}

// Pause and resume always come in pairs: resume runs on both the normal and the exception path.
void WorkPanel::withDataControlsStopped(const std::function<void()> &reload)
{
    pauseDataControls_();
    try {
        reload();
    } catch (...) {
        resumeDataControls_();
        throw;
    }
    resumeDataControls_();
}

void WorkPanel::activate()
{
    // An open list with rows is left as it is, along with its current row and filter.
    if (taskList().isOpen() && taskList().rowCount() > 0)
        return;
    reloadBestFitted([this] { store_.listUncompletedTasks(); });
}

void WorkPanel::showTask(qint64 taskId)
{
    reloadBestFitted([this, taskId] { store_.listTask(taskId); });
}

std::vector<common::ClosingDataset> WorkPanel::closingDatasets()
{
    return {{&store_.tasks(), QStringLiteral("工作安排")}, {&store_.attachments(), QStringLiteral("相关附件")}};
}

std::vector<data::Dataset *> WorkPanel::datasetsPausedDuringLoads()
{
    return {&store_.tasks(), &store_.attachments()};
}

bool WorkPanel::showsItemsOf(common::ItemKind kind) const
{
    return kind == common::ItemKind::Task;
}

void WorkPanel::showItem(common::ItemKind /*kind*/, qint64 id)
{
    showTask(id);
}

bool WorkPanel::showsFoundItemsOf(search::ItemKind kind) const
{
    return kind == search::ItemKind::Task;
}

// A deleted task leaves the list empty, so no row matches the id and the result is false.
bool WorkPanel::showFoundItem(search::ItemKind /*kind*/, qint64 id)
{
    // As a reminder brings one up: the list holds just that task.
    showTask(id);
    if (!taskGrid_->goToRowWith(QStringLiteral("WRKHF_ID"), id))
        return false;
    taskGrid_->setFocus();
    return true;
}

void WorkPanel::reloadBestFitted(const std::function<void()> &list)
{
    // The nesting puts the best fit outermost, then the stopped data controls, then reloadTasks,
    // which does the listing.
    controls::bestFitAfter(*taskGrid_, [&] { withDataControlsStopped([&] { reloadTasks(list); }); });
}

void WorkPanel::listTasksAsCompletedBoxSays()
{
    // Lists again with the data controls stopped but without a best fit. The box's state decides
    // whether completed tasks are included.
    withDataControlsStopped([this] { reloadTasks([this] { store_.listTasks(completedBox_->isChecked()); }); });
}

void WorkPanel::searchTasks()
{
    const int item = searchField_->currentIndex();
    const QString field = taskSearchField(item);
    const QString text = searchText_->text();
    // Nothing is listed when the empty item is chosen, when the item maps to no field, or when the
    // search text is empty.
    if (searchField_->currentText().isEmpty() || field.isEmpty() || text.isEmpty())
        return;
    reloadTasks([&] { store_.listTasksContaining(field, text, completedBox_->isChecked()); });
}

std::optional<qint64> WorkPanel::shownTask() const
{
    // A grid with no current row gives none. Otherwise the store's id decides, and it is itself
    // none for a task not yet written.
    if (taskGrid_->currentRow() < 0)
        return std::nullopt;
    return store_.currentTaskId();
}

bool WorkPanel::returnToTask(const data::Bookmark &task, qint64 id)
{
    // A task still current needs no move.
    if (shownTask() == id)
        return true;
    if (!taskList().isOpen() || !taskList().bookmarkValid(task))
        return false;
    taskList().gotoBookmark(task);
    // The id is checked again after the move, so a bookmark that lands on another row still gives
    // false.
    return shownTask() == id;
}

void WorkPanel::addTask()
{
    if (!taskList().isOpen())
        return;
    // The new task starts on the clock's current date.
    store_.addTask(clock_.now().date());
    showAttachmentsOfCurrentTask(); // the new task has its id: its (empty) attachments follow it
    editor_->editor(kTaskSubjectField)->setFocus();
}

void WorkPanel::deleteShownTask()
{
    const std::optional<qint64> id = shownTask();
    if (!id)
        return;
    // The bookmark is taken before the question, because the question lets other events run and
    // change the current row.
    const data::Bookmark task = taskList().bookmark();
    if (!common::confirmRowDelete(boxes_, owner_))
        return;
    // The list may have been replaced while the question was open: only the task the
    // user confirmed goes, and only if it is still listed.
    if (!returnToTask(task, *id))
        return;
    store_.deleteTaskWithAttachments(*id);
}

// --- the attachments ---

void WorkPanel::showAttachmentsOfCurrentTask()
{
    // Only a task the list shows has its files listed (its editors follow the list by
    // themselves). A task not yet written has no attachments to show and none can be
    // added to it.
    showAttachmentsOf(taskGrid_->showsCurrentRow() ? store_.currentTaskId() : std::nullopt);
}

void WorkPanel::showAttachmentsOf(std::optional<qint64> task)
{
    // Disabled before listing: if the listing throws, "+", "-" and the grid stay disabled. They
    // are enabled again only for a real task id.
    attachments_->setEnabled(false);
    store_.listAttachmentsOf(task);
    attachments_->setEnabled(task.has_value());
}

void WorkPanel::writeAttachments(const std::function<void()> &write)
{
    try {
        write();
    } catch (...) {
        // Lists again the files of the task the attachment list belongs to, dropping any row the
        // write left behind.
        showAttachmentsOf(store_.attachmentsTask());
        throw;
    }
}

void WorkPanel::attachFile()
{
    const std::optional<qint64> id = shownTask();
    if (!id)
        return;
    // The bookmark is taken before the file dialog opens, for the same reason as with the delete
    // question.
    const data::Bookmark task = taskList().bookmark();
    const std::optional<QString> chosen = common::chooseAttachment(fileDialog_, boxes_, owner_);
    if (!chosen)
        return;
    // The file goes to the task that was current when "+" was pressed, if it is still
    // listed and still in the file.
    if (!returnToTask(task, *id))
        return;
    // If moving back made the attachment list belong to another task, the files are listed again
    // before the write. This way the new row joins the right task's list.
    if (store_.attachmentsTask() != id)
        showAttachmentsOf(id);
    writeAttachments([&] { store_.attachFile(*id, *chosen, clock_.now()); });
}

void WorkPanel::removeAttachment()
{
    // Needs a shown task, an open attachment list and a current attachment row. Otherwise nothing
    // happens.
    if (!shownTask() || !attachmentList().isOpen() || attachmentGrid_->currentRow() < 0)
        return;
    writeAttachments([this] { attachmentList().deleteRow(); }); // the reference only: the file stays on disk
}

void WorkPanel::openAttachment()
{
    if (!attachmentList().isOpen() || attachmentGrid_->currentRow() < 0)
        return;
    const QString path = attachmentList().asString(store::kAttachmentPathField);
    // A row with an empty path opens nothing.
    if (!path.isEmpty())
        shell_.open(owner_, path);
}

} // namespace work
