#include "MemoPanel.h"

#include "MemoEditor.h"
#include "MemoFields.h"
#include "common/GroupTreeCommands.h"
#include "controls/ControlPictures.h"
#include "controls/DataGrid.h"
#include "controls/GroupTree.h"
#include "controls/MonthCalendar.h"
#include "controls/PanelToolBar.h"
#include "data/DateText.h"
#include "data/SqlText.h"
#include "platform/Clock.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace memos {

namespace {

const QString kGroupField = QStringLiteral("NTE_GUP_ID");
const QString kInputDateField = QStringLiteral("NTE_INP_DTE");

} // namespace

MemoPanel::MemoPanel(data::Connection &connection, platform::MessageBoxes &boxes, const platform::Clock &clock,
                     QWidget *parent)
    : QWidget(parent), boxes_(boxes), clock_(clock), owner_(window()),
      NOTE_Quy_(connection, data::WriteMode::Batch, QStringLiteral("NOTE_Quy"))
{
    setObjectName(QStringLiteral("gb_Memo"));
    buildLayout(clock);
    NOTE_Quy_.setReaction(data::Reaction::AfterPost, [this](data::Dataset &) { NOTE_QuyAfterPost(); });
    NOTE_Quy_.setReaction(data::Reaction::BeforeClose, [this](data::Dataset &) { NOTE_QuyBeforeClose(); });
    NOTE_Quy_.setReaction(data::Reaction::NewRecord, [this](data::Dataset &) { NOTE_QuyNewRecord(); });
    wireCommands();
}

MemoPanel::~MemoPanel() = default;

void MemoPanel::reportError(const QString &message)
{
    boxes_.showError(owner_, message);
}

// --- layout ---

void MemoPanel::buildToolBar()
{
    using controls::ToolPicture;
    toolBar_ = controls::makePanelToolBar(this);
    toolBar_->setObjectName(QStringLiteral("MemoToolBar"));
    newGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton3"), ToolPicture::New,
                                        QStringLiteral("新组别"));
    deleteGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton6"), ToolPicture::Delete,
                                           QStringLiteral("刪除组别"));
    toolBar_->addSeparator();
    RzToolButton8_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton8"), ToolPicture::New,
                                             QStringLiteral("新备忘录"));
    RzToolButton9_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton9"), ToolPicture::Delete,
                                             QStringLiteral("删除备忘录"));
    toolBar_->addSeparator();
    const controls::ToolBarSearch search = controls::addSearchFields(toolBar_, QStringLiteral("cb_Memo"),
                                                                     memoSearchItems(), QStringLiteral("te_Memo"));
    cb_Memo_ = search.field;
    te_Memo_ = search.text;
    RzBitBtn2_ = controls::makeSearchButton(QStringLiteral("RzBitBtn2"), toolBar_);
    toolBar_->addWidget(RzBitBtn2_);
}

void MemoPanel::buildLayout(const platform::Clock &clock)
{
    buildToolBar();

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("MemoSplitter"));
    splitter->setChildrenCollapsible(false);
    auto *left = new QWidget(splitter);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    RzCalendar1_ = new controls::MonthCalendar(left);
    RzCalendar1_->setObjectName(QStringLiteral("RzCalendar1"));
    RzCalendar1_->setAccessibleName(QStringLiteral("提醒日期"));
    tvwMemo_ = new controls::GroupTree(left);
    tvwMemo_->setObjectName(QStringLiteral("tvwMemo"));
    tvwMemo_->setAccessibleName(QStringLiteral("备忘录分组"));
    leftLayout->addWidget(RzCalendar1_);
    leftLayout->addWidget(tvwMemo_, 1);

    // The grid above the editor, a splitter between them.
    auto *right = new QSplitter(Qt::Vertical, splitter);
    right->setObjectName(QStringLiteral("MemoListSplitter"));
    right->setChildrenCollapsible(false);
    GV_NTE_ = new controls::DataGrid(right);
    GV_NTE_->setObjectName(QStringLiteral("MemoGrid"));
    GV_NTE_->view()->setObjectName(QStringLiteral("GV_NTE"));
    GV_NTE_->view()->setAccessibleName(QStringLiteral("备忘录列表"));
    buildGridColumns();
    GV_NTE_->setDataset(&NOTE_Quy_);
    GV_NTE_->setToday([&clock] { return clock.now().date(); });
    GV_NTE_->setErrorHandler([this](const QString &message) { reportError(message); });
    editor_ = new MemoEditor(NOTE_Quy_, clock, right);
    editor_->setErrorHandler([this](const QString &message) { reportError(message); });
    right->addWidget(GV_NTE_);
    right->addWidget(editor_);
    right->setStretchFactor(1, 1);
    right->setSizes({260, 400});

    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({320, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(splitter, 1);
}

void MemoPanel::buildGridColumns()
{
    controls::GridColumn number;
    number.caption = QStringLiteral("序号");
    number.objectName = QStringLiteral("GV_NTEColumn1");
    number.editable = false;
    number.filterable = false;
    number.displayText = [this](const controls::DataGrid &, int displayRow) {
        return GV_NTEColumn1GetDisplayText(displayRow);
    };
    GV_NTE_->addColumn(number);
    for (const MemoField &field : memoGridFields()) {
        controls::GridColumn column;
        column.caption = field.caption;
        column.fieldName = field.name;
        column.objectName = QStringLiteral("GV_NTE") + field.name;
        column.kind = field.gridKind;
        column.editable = false;
        GV_NTE_->addColumn(column);
    }
}

void MemoPanel::wireCommands()
{
    using platform::guarded;
    connect(RzToolButton8_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { RzToolButton8Click(); }));
    connect(RzToolButton9_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { RzToolButton9Click(); }));
    connect(RzBitBtn2_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { RzBitBtn2Click(); }));
    connect(RzCalendar1_, &controls::MonthCalendar::dayChanged, this,
            guarded(boxes_, owner_, [this](const QDate &day) { RzCalendar1Change(day); }));
    tvwMemo_->setErrorHandler([this](const QString &message) { reportError(message); });
}

void MemoPanel::attachTreeCommands(common::GroupTreeCommands &commands)
{
    treeCommands_ = &commands;
    connect(newGroup_, &QToolButton::clicked, &commands, &common::GroupTreeCommands::addGroup);
    connect(deleteGroup_, &QToolButton::clicked, &commands, &common::GroupTreeCommands::deleteGroup);
    commands.setSelectionReaction([this](qint64 groupId) { tvwMemoChange(groupId); });
    // The tree's context menu adds a memo to the selected group as the new-memo button does.
    commands.setNewRowCommand([this] { RzToolButton8Click(); });
    // A memo being typed is written before the group's memos go, so the next reload
    // has no edit left for a memo that is gone.
    commands.setBeforeDelete([this] { writePendingEdits(); });
}

std::vector<common::ClosingDataset> MemoPanel::closingDatasets()
{
    return {{&NOTE_Quy_, QStringLiteral("备忘录")}};
}

void MemoPanel::loadDatabase()
{
    treeCommands_->load();
}

void MemoPanel::showDatabaseAgain()
{
    treeCommands_->reload();
}

bool MemoPanel::showsItemsOf(common::ItemKind kind) const
{
    return kind == common::ItemKind::Memo;
}

void MemoPanel::showItem(common::ItemKind /*kind*/, qint64 id)
{
    showMemo(id);
}

// --- the list ---

std::optional<qint64> MemoPanel::selectedGroupId() const
{
    if (const QModelIndex node = tvwMemo_->selectedNode(); node.isValid())
        return controls::GroupTree::groupId(node);
    return std::nullopt;
}

void MemoPanel::writePendingEdits()
{
    if (NOTE_Quy_.isOpen() && NOTE_Quy_.hasUnwrittenChanges())
        NOTE_Quy_.writePendingRows();
}

void MemoPanel::reload(const QString &statement)
{
    NOTE_Quy_.close();
    NOTE_Quy_.clearSql();
    NOTE_Quy_.addSql(statement);
    NOTE_Quy_.open();
}

void MemoPanel::activate()
{
    tvwMemo_->setFocus();
    if (NOTE_Quy_.isOpen() && !NOTE_Quy_.isEmpty())
        return;
    if (const std::optional<qint64> group = selectedGroupId())
        tvwMemoChange(*group);
}

void MemoPanel::tvwMemoChange(qint64 groupId)
{
    reload(QStringLiteral("SELECT * FROM NTE WHERE NTE_GUP_ID=") + QString::number(groupId));
    GV_NTE_->bestFit();
}

void MemoPanel::showMemo(qint64 memoId)
{
    // Best fitted also when the list cannot be opened.
    std::exception_ptr failure;
    try {
        reload(QStringLiteral("SELECT * FROM NTE WHERE NTE_ID=") + QString::number(memoId));
    } catch (...) {
        failure = std::current_exception();
    }
    GV_NTE_->bestFit();
    if (failure)
        std::rethrow_exception(failure);
}

void MemoPanel::RzToolButton8Click()
{
    // Without a selected group there is nothing to file the memo under.
    if (!selectedGroupId())
        return;
    if (!NOTE_Quy_.isOpen()) // a failed load left it closed: the new memo joins its group's list
        tvwMemoChange(*selectedGroupId());
    NOTE_Quy_.append(); // writes a memo being edited first; NOTE_QuyNewRecord files and dates the new one
    NOTE_Quy_.writePendingRows();
}

void MemoPanel::RzToolButton9Click()
{
    // Only the memo the grid shows as current: never one the user cannot see.
    if (!NOTE_Quy_.isOpen() || NOTE_Quy_.isEmpty() || GV_NTE_->currentRow() < 0)
        return;
    NOTE_Quy_.deleteRow();
    NOTE_Quy_.writePendingRows();
}

void MemoPanel::RzCalendar1Change(const QDate &day)
{
    reload(QStringLiteral("SELECT * FROM NTE WHERE format(NTE_NOT_DTE,'yyyy/mm/dd')='") + data::programDate(day)
           + QLatin1Char('\''));
    GV_NTE_->bestFit();
}

void MemoPanel::RzBitBtn2Click()
{
    const QString column = memoSearchColumn(cb_Memo_->currentIndex());
    const QString text = te_Memo_->text();
    if (column.isEmpty() || text.isEmpty())
        return;
    data::refuseNul(text, QStringLiteral("查找内容")); // before the list closes
    // The text is searched for as typed; % and _ keep their wildcard meaning.
    reload(QStringLiteral("SELECT * FROM NTE WHERE ") + column + QStringLiteral(" LIKE ")
           + data::sqlQuoted(QLatin1Char('%') + text + QLatin1Char('%')));
}

QString MemoPanel::GV_NTEColumn1GetDisplayText(int displayRow) const
{
    return controls::rowNumberText(*GV_NTE_, displayRow);
}

void MemoPanel::NOTE_QuyAfterPost()
{
    NOTE_Quy_.writePendingRows();
}

void MemoPanel::NOTE_QuyBeforeClose()
{
    // Whatever the list still holds is written, also a memo whose earlier write
    // failed: closing would drop it.
    writePendingEdits();
}

void MemoPanel::NOTE_QuyNewRecord()
{
    // Every new memo, whichever way it is started, carries the day it was entered.
    NOTE_Quy_.setValue(kInputDateField, clock_.now().date());
    if (const std::optional<qint64> group = selectedGroupId())
        NOTE_Quy_.setValue(kGroupField, *group);
}

} // namespace memos
