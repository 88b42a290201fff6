// The work panel: the task list (batch writes after each post and before each close),
// the attachment list of the current task (immediate writes), the search, the
// completed filter and the commands of the toolbar and of "+" and "-".
#include "WorkPanel.h"

#include "TaskEditor.h"
#include "TaskFields.h"
#include "common/AttachmentChooser.h"
#include "common/RowDeleteQuestion.h"
#include "controls/BoundEditor.h"
#include "controls/DataGrid.h"
#include "controls/PanelToolBar.h"
#include "data/Connection.h"
#include "data/OwnedRows.h"
#include "data/ScratchQuery.h"
#include "data/SqlText.h"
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

#include <exception>

namespace work {

using Boxes = platform::MessageBoxes;
using controls::ColumnKind;
using controls::DataGrid;
using data::Dataset;
using data::Reaction;

namespace {

const QString kUncompletedTasks = QStringLiteral("SELECT * FROM WRKHF where WRKHF_CMP=0");
const QString kAllTasks = QStringLiteral("SELECT * FROM WRKHF");
const QString kUncompletedFilter = QStringLiteral("SELECT * FROM WRKHF  WHERE WRKHF_CMP=0");
const QString kTaskAttachments = QStringLiteral("SELECT * FROM WRKFLE WHERE WRKFLE_CDE=");
// With no task shown, the attachment list shows nothing rather than every task's files.
const QString kNoAttachments = QStringLiteral("SELECT * FROM WRKFLE WHERE 1=0");
const QString kFileField = QStringLiteral("WRKFLE_FILE_NAM");

constexpr int kTaskColumnWidth = 394; // the left column when the panel opens

} // namespace

WorkPanel::WorkPanel(data::Connection &connection, data::ScratchQuery &scratch, WorkServices services, QWidget *parent)
    : QWidget(parent), connection_(connection), scratch_(scratch), boxes_(services.boxes),
      fileDialog_(services.fileDialog), shell_(services.shell), clock_(services.clock),
      disableDataControls_(services.disableDataControls), enableDataControls_(services.enableDataControls),
      owner_(window()), WRKHF_Tab_(connection, data::WriteMode::Batch, QStringLiteral("WRKHF_Tab")),
      WRKFLE_Quy_(connection, data::WriteMode::Immediate, QStringLiteral("WRKFLE_Quy"))
{
    setObjectName(QStringLiteral("gb_Work"));

    // An edited task is written as soon as it is posted; whatever the list still holds
    // unwritten (an edit, or rows whose write failed) is written before it closes.
    WRKHF_Tab_.setReaction(Reaction::AfterPost, [](Dataset &tasks) { tasks.writePendingRows(); });
    WRKHF_Tab_.setReaction(Reaction::BeforeClose, [](Dataset &tasks) {
        if (tasks.hasUnwrittenChanges())
            tasks.writePendingRows();
    });
    WRKHF_Tab_.setReaction(Reaction::AfterScroll, [this](Dataset &) { WRKHF_TabAfterScroll(); });
    // WRKFLE_QuyNewRecord: a new attachment belongs to the task whose files are listed.
    WRKFLE_Quy_.setReaction(Reaction::NewRecord, [this](Dataset &files) {
        if (attachmentsTask_)
            files.setValue(QStringLiteral("WRKFLE_CDE"), *attachmentsTask_);
    });

    buildLayout();
    wireCommands();
}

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
    cb_FieldWrk_ = controls::makeSearchFieldBox(QStringLiteral("cb_FieldWrk"), taskSearchItems(), left);
    auto *fieldLabel = new QLabel(QStringLiteral("查找字段"), left);
    fieldLabel->setBuddy(cb_FieldWrk_);
    te_Wrk_ = controls::makeSearchTextEdit(QStringLiteral("te_Wrk"), left);
    auto *textLabel = new QLabel(QStringLiteral("查找内容"), left);
    textLabel->setBuddy(te_Wrk_);
    RzBitBtn1_ = controls::makeSearchButton(QStringLiteral("RzBitBtn1"), left);
    search->addWidget(fieldLabel, 0, 0);
    search->addWidget(cb_FieldWrk_, 0, 1);
    search->addWidget(textLabel, 1, 0);
    search->addWidget(te_Wrk_, 1, 1);
    search->addWidget(RzBitBtn1_, 1, 2);
    search->setColumnStretch(1, 1);
    leftLayout->addLayout(search);
    rb_Cmp_ = new QCheckBox(QStringLiteral("显示已完成的任务"), left);
    rb_Cmp_->setObjectName(QStringLiteral("rb_Cmp"));
    rb_Cmp_->setAccessibleName(rb_Cmp_->text());
    leftLayout->addWidget(rb_Cmp_);
    cxGridDBTableView3_ = new DataGrid(left);
    cxGridDBTableView3_->setObjectName(QStringLiteral("TaskGrid"));
    buildTaskGrid();
    leftLayout->addWidget(cxGridDBTableView3_, 1);

    // The right side: the toolbar, the editor and the attachments under it.
    auto *right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("TaskDetailPanel"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    QToolBar *bar = controls::makePanelToolBar(right);
    bar->setObjectName(QStringLiteral("WorkToolBar"));
    RzToolButton16_ = controls::addToolButton(bar, QStringLiteral("RzToolButton16"), controls::ToolPicture::New,
                                              QStringLiteral("新增"));
    RzToolButton17_ = controls::addToolButton(bar, QStringLiteral("RzToolButton17"), controls::ToolPicture::Delete,
                                              QStringLiteral("刪除"));
    rightLayout->addWidget(bar);
    editor_ = new TaskEditor(WRKHF_Tab_, [this] { return clock_.now(); }, right);
    editor_->setErrorHandler([this](const QString &message) { reportError(message); });
    rightLayout->addWidget(editor_, 1);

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
    for (QPushButton **button : {&Button1_, &Button2_}) {
        const bool add = button == &Button1_;
        *button = new QPushButton(add ? QStringLiteral("+") : QStringLiteral("-"), files);
        (*button)->setObjectName(add ? QStringLiteral("Button1") : QStringLiteral("Button2"));
        (*button)->setAccessibleName(add ? QStringLiteral("添加附件") : QStringLiteral("移除附件"));
        (*button)->setFont(bold);
        (*button)->setFixedSize(24, 24);
        buttons->addWidget(*button);
    }
    buttons->addStretch(1);
    cxGridDBTableView6_ = new DataGrid(files);
    cxGridDBTableView6_->setObjectName(QStringLiteral("AttachmentGrid"));
    buildAttachmentGrid();
    filesLabel->setBuddy(cxGridDBTableView6_->view());
    filesLayout->addLayout(buttons);
    filesLayout->addWidget(cxGridDBTableView6_, 1);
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
    splitter->setSizes({kTaskColumnWidth, 800});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    attachments_->setEnabled(false); // until a task is listed
}

QList<QWidget *> WorkPanel::tabChain() const
{
    QList<QWidget *> chain;
    for (controls::BoundEditor *editor : editor_->editors())
        chain << editor;
    chain << cxGridDBTableView6_->view() << Button1_ << Button2_;
    return chain;
}

void WorkPanel::buildTaskGrid()
{
    DataGrid *grid = cxGridDBTableView3_;
    grid->view()->setObjectName(QStringLiteral("cxGridDBTableView3"));
    grid->view()->setAccessibleName(QStringLiteral("任务列表"));
    for (const TaskField *field : taskGridFields()) {
        controls::GridColumn column;
        column.caption = QString::fromUtf16(field->caption);
        column.fieldName = QString::fromUtf16(field->field);
        column.objectName = QStringLiteral("cxGridDBTableView3") + column.fieldName;
        column.editable = false;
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
    grid->setDataset(&WRKHF_Tab_);
}

void WorkPanel::buildAttachmentGrid()
{
    DataGrid *grid = cxGridDBTableView6_;
    grid->view()->setObjectName(QStringLiteral("cxGridDBTableView6"));
    grid->view()->setAccessibleName(QStringLiteral("相关附件"));
    grid->view()->setTabKeyNavigation(false); // Tab goes on to "+" and "-"; the arrows move in the list
    // The path takes the room the date leaves, so that both are in view on a small screen.
    grid->addColumn({.caption = QStringLiteral("文件路径"), .fieldName = kFileField, .editable = false,
                     .fillsView = true, .objectName = QStringLiteral("cxGridDBTableView6Column1")});
    grid->addColumn({.caption = QStringLiteral("添加日期"), .fieldName = QStringLiteral("WRKFLE_INP_DTE"), .width = 140,
                     .kind = ColumnKind::DateTime, .editable = false,
                     .objectName = QStringLiteral("cxGridDBTableView6Column2")});
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    grid->setDataset(&WRKFLE_Quy_);
}

void WorkPanel::wireCommands()
{
    using platform::guarded;
    connect(RzToolButton16_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { RzToolButton16Click(); }));
    connect(RzToolButton17_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { RzToolButton17Click(); }));
    connect(Button1_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { Button1Click(); }));
    connect(Button2_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { Button2Click(); }));
    connect(cxGridDBTableView6_, &DataGrid::cellDoubleClicked, this,
            guarded(boxes_, owner_, [this] { cxGridDBTableView6CellDblClick(); }));
    connect(rb_Cmp_, &QCheckBox::clicked, this, guarded(boxes_, owner_, [this] { rb_CmpClick(); }));
    connect(RzBitBtn1_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { RzBitBtn1Click(); }));
}

// --- the task list ---

void WorkPanel::openTaskList()
{
    try {
        WRKHF_Tab_.open();
    } catch (...) {
        WRKHF_TabAfterScroll(); // a list left closed shows no attachments either
        throw;
    }
    if (WRKHF_Tab_.rowCount() == 0) // opening an empty list runs no after-scroll
        WRKHF_TabAfterScroll();
}

void WorkPanel::reloadTasks(const QStringList &lines)
{
    WRKHF_Tab_.close(); // writes what the list holds first; its error keeps the list
    WRKHF_Tab_.clearSql();
    WRKHF_Tab_.setSql(lines);
    openTaskList();
}

void WorkPanel::withDataControlsStopped(const std::function<void()> &reload)
{
    disableDataControls_();
    try {
        reload();
    } catch (...) {
        enableDataControls_();
        throw;
    }
    enableDataControls_();
}

void WorkPanel::activate()
{
    if (WRKHF_Tab_.isOpen() && WRKHF_Tab_.rowCount() > 0)
        return;
    reloadBestFitted({kUncompletedTasks});
}

void WorkPanel::showTask(qint64 taskId)
{
    reloadBestFitted({QStringLiteral("SELECT * FROM WRKHF where WRKHF_ID=") + QString::number(taskId)});
}

std::vector<common::ClosingDataset> WorkPanel::closingDatasets()
{
    return {{&WRKHF_Tab_, QStringLiteral("工作安排")}, {&WRKFLE_Quy_, QStringLiteral("相关附件")}};
}

std::vector<data::Dataset *> WorkPanel::datasetsPausedDuringLoads()
{
    return {&WRKHF_Tab_, &WRKFLE_Quy_};
}

bool WorkPanel::showsItemsOf(common::ItemKind kind) const
{
    return kind == common::ItemKind::Task;
}

void WorkPanel::showItem(common::ItemKind /*kind*/, qint64 id)
{
    showTask(id);
}

void WorkPanel::reloadBestFitted(const QStringList &lines)
{
    std::exception_ptr failure;
    withDataControlsStopped([&] {
        try {
            reloadTasks(lines);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    cxGridDBTableView3_->bestFit();
    if (failure)
        std::rethrow_exception(failure);
}

void WorkPanel::rb_CmpClick()
{
    withDataControlsStopped([this] { reloadTasks({rb_Cmp_->isChecked() ? kAllTasks : kUncompletedFilter}); });
}

void WorkPanel::RzBitBtn1Click()
{
    const int item = cb_FieldWrk_->currentIndex();
    const QString field = taskSearchField(item);
    const QString text = te_Wrk_->text();
    if (cb_FieldWrk_->currentText().isEmpty() || field.isEmpty() || text.isEmpty())
        return;
    // The text is searched for as typed: an apostrophe is doubled, % and _ stay wildcards.
    QStringList lines{QStringLiteral("SELECT * FROM WRKHF WHERE ") + field + QStringLiteral(" LIKE ")
                      + data::sqlQuoted(QLatin1Char('%') + text + QLatin1Char('%'))};
    if (!rb_Cmp_->isChecked())
        lines << QStringLiteral("AND WRKHF_CMP=0");
    reloadTasks(lines);
}

std::optional<qint64> WorkPanel::shownTask() const
{
    if (!WRKHF_Tab_.isOpen() || WRKHF_Tab_.rowCount() == 0 || cxGridDBTableView3_->currentRow() < 0
        || WRKHF_Tab_.isNull(kTaskIdField))
        return std::nullopt;
    return WRKHF_Tab_.asInteger(kTaskIdField);
}

bool WorkPanel::returnToTask(const data::Bookmark &task, qint64 id)
{
    if (shownTask() == id)
        return true;
    if (!WRKHF_Tab_.isOpen() || !WRKHF_Tab_.bookmarkValid(task))
        return false;
    WRKHF_Tab_.gotoBookmark(task);
    return shownTask() == id;
}

void WorkPanel::RzToolButton16Click()
{
    if (!WRKHF_Tab_.isOpen())
        return;
    WRKHF_Tab_.append(); // posts (and so writes) a task still being edited
    WRKHF_Tab_.setValue(kTaskStartField, clock_.now().date());
    WRKHF_Tab_.writePendingRows();
    WRKHF_TabAfterScroll(); // the new task has its id: its (empty) attachments follow it
    editor_->editor(kTaskSubjectField)->setFocus();
}

void WorkPanel::RzToolButton17Click()
{
    const std::optional<qint64> id = shownTask();
    if (!id)
        return;
    const data::Bookmark task = WRKHF_Tab_.bookmark();
    if (!common::confirmRowDelete(boxes_, owner_))
        return;
    // The list may have been replaced while the question was open: only the task the
    // user confirmed goes, and only if it is still listed.
    if (!returnToTask(task, *id))
        return;
    if (WRKHF_Tab_.state() == data::DatasetState::Editing)
        WRKHF_Tab_.cancel(); // an edit of the task about to go is not worth writing
    // Other tasks' unwritten rows go in first, so the delete is the list's only pending work.
    if (WRKHF_Tab_.hasUnwrittenChanges())
        WRKHF_Tab_.writePendingRows();
    // The attachments and the task leave the file together or not at all; when the
    // file refuses, both stay listed as they are stored.
    {
        data::Transaction transaction(connection_);
        scratch_.execute(QStringLiteral("DELETE FROM WRKFLE WHERE WRKFLE_CDE=") + QString::number(*id));
        scratch_.execute(QStringLiteral("DELETE FROM WRKHF WHERE WRKHF_ID=") + QString::number(*id));
        transaction.commit();
    }
    // The list lets the task go as well (its delete finds the row already gone, so a
    // retry can never fail on it); the task that becomes current brings its attachments.
    WRKHF_Tab_.deleteRow();
    WRKHF_Tab_.writePendingRows();
}

// --- the attachments ---

void WorkPanel::WRKHF_TabAfterScroll()
{
    // Only a task the list shows has its files listed (its editors follow the list by
    // themselves). A task not yet written has no attachments to show and none can be
    // added to it.
    const bool hasTask = cxGridDBTableView3_->showsCurrentRow();
    showAttachmentsOf(hasTask && !WRKHF_Tab_.isNull(kTaskIdField) ? std::optional(WRKHF_Tab_.asInteger(kTaskIdField))
                                                                  : std::nullopt);
}

void WorkPanel::showAttachmentsOf(std::optional<qint64> task)
{
    WRKFLE_Quy_.close();
    attachmentsTask_.reset();
    attachments_->setEnabled(false);
    WRKFLE_Quy_.clearSql();
    WRKFLE_Quy_.addSql(task ? kTaskAttachments + QString::number(*task) : kNoAttachments);
    WRKFLE_Quy_.open();
    attachmentsTask_ = task;
    attachments_->setEnabled(task.has_value());
}

void WorkPanel::writeAttachments(const std::function<void()> &write)
{
    try {
        write();
    } catch (...) {
        showAttachmentsOf(attachmentsTask_);
        throw;
    }
}

void WorkPanel::Button1Click()
{
    const std::optional<qint64> id = shownTask();
    if (!id)
        return;
    const data::Bookmark task = WRKHF_Tab_.bookmark();
    const std::optional<QString> chosen = common::chooseAttachment(fileDialog_, boxes_, owner_);
    if (!chosen)
        return;
    // The file goes to the task that was current when "+" was pressed, if it is still
    // listed and still in the file.
    if (!returnToTask(task, *id))
        return;
    if (attachmentsTask_ != id)
        showAttachmentsOf(id);
    writeAttachments([&] {
        data::addToOwnerRow(connection_, {QStringLiteral("WRKHF"), kTaskIdField, *id}, [&] {
            WRKFLE_Quy_.append();
            WRKFLE_Quy_.setValue(kFileField, *chosen);
            WRKFLE_Quy_.setValue(QStringLiteral("WRKFLE_INP_DTE"), clock_.now());
            WRKFLE_Quy_.writePendingRows();
        });
    });
}

void WorkPanel::Button2Click()
{
    if (!shownTask() || !WRKFLE_Quy_.isOpen() || cxGridDBTableView6_->currentRow() < 0)
        return;
    writeAttachments([this] { WRKFLE_Quy_.deleteRow(); }); // the reference only: the file stays on disk
}

void WorkPanel::cxGridDBTableView6CellDblClick()
{
    if (!WRKFLE_Quy_.isOpen() || cxGridDBTableView6_->currentRow() < 0)
        return;
    const QString path = WRKFLE_Quy_.asString(kFileField);
    if (!path.isEmpty())
        shell_.open(owner_, path);
}

} // namespace work
