/*
 * Lays out the memo panel: a toolbar, a calendar and a group tree on the left, and a memo grid
 * above the editor on the right, all sharing the memo store's dataset. Choosing a group, a day or
 * a search lists memos through store_. A new row, however it is started, is filled by fileNewMemo
 * via the dataset's NewRecord reaction. Group commands arrive later through attachTreeCommands,
 * which must be called before loadDatabase or showDatabaseAgain, since those use treeCommands_
 * unchecked.
 */
#include "MemoPanel.h"

#include "MemoEditor.h"
#include "MemoFields.h"
#include "common/GroupTreeCommands.h"
#include "controls/ControlPictures.h"
#include "controls/DataGrid.h"
#include "controls/GroupTree.h"
#include "controls/MonthCalendar.h"
#include "controls/BestFit.h"
#include "controls/PanelToolBar.h"
#include "platform/Clock.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "store/ItemPlaces.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace memos {

namespace {

const QString kGroupField = QStringLiteral("NTE_GUP_ID");
const QString kInputDateField = QStringLiteral("NTE_INP_DTE");

} // namespace

MemoPanel::MemoPanel(data::Connection &connection, platform::MessageBoxes &boxes, const platform::Clock &clock,
                     QWidget *parent)
    : QWidget(parent), connection_(connection), boxes_(boxes), clock_(clock), owner_(window()), store_(connection)
{
    setObjectName(QStringLiteral("gb_Memo"));
    buildLayout(clock);
    // Set after buildLayout, so every record the dataset appends from now on, including those
    // started from the grid or the tree's menu, gets its date and group.
    store_.memos().setReaction(data::Reaction::NewRecord, [this](data::Dataset &) { fileNewMemo(); });
    wireCommands();
}

MemoPanel::~MemoPanel() = default;

// Errors go to a message box over the window the panel belonged to when it was built.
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
    newGroupButton_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton3"), ToolPicture::New,
                                        QStringLiteral("新组别"));
    deleteGroupButton_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton6"), ToolPicture::Delete,
                                           QStringLiteral("刪除组别"));
    toolBar_->addSeparator();
    newMemoButton_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton8"), ToolPicture::New,
                                             QStringLiteral("新备忘录"));
    deleteMemoButton_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton9"), ToolPicture::Delete,
                                             QStringLiteral("删除备忘录"));
    toolBar_->addSeparator();
    // The combo box is filled from memoSearchItems, so its current index can be passed straight to
    // memoSearchColumn in searchMemos.
    const controls::ToolBarSearch search = controls::addSearchFields(toolBar_, QStringLiteral("cb_Memo"),
                                                                     memoSearchItems(), QStringLiteral("te_Memo"));
    searchField_ = search.field;
    searchText_ = search.text;
    searchButton_ = controls::makeSearchButton(QStringLiteral("RzBitBtn2"), toolBar_);
    toolBar_->addWidget(searchButton_);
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
    calendar_ = new controls::MonthCalendar(left);
    calendar_->setObjectName(QStringLiteral("RzCalendar1"));
    calendar_->setAccessibleName(QStringLiteral("提醒日期"));
    groupTree_ = new controls::GroupTree(left);
    groupTree_->setObjectName(QStringLiteral("tvwMemo"));
    groupTree_->setAccessibleName(QStringLiteral("备忘录分组"));
    leftLayout->addWidget(calendar_);
    leftLayout->addWidget(groupTree_, 1);

    // The grid above the editor, a splitter between them.
    auto *right = new QSplitter(Qt::Vertical, splitter);
    right->setObjectName(QStringLiteral("MemoListSplitter"));
    right->setChildrenCollapsible(false);
    memoGrid_ = new controls::DataGrid(right);
    memoGrid_->setObjectName(QStringLiteral("MemoGrid"));
    memoGrid_->view()->setObjectName(QStringLiteral("GV_NTE"));
    memoGrid_->view()->setAccessibleName(QStringLiteral("备忘录列表"));
    buildGridColumns();
    memoGrid_->setDataset(&store_.memos());
    // The clock is captured by reference and must outlive the grid.
    memoGrid_->setToday([&clock] { return clock.now().date(); });
    memoGrid_->setErrorHandler([this](const QString &message) { reportError(message); });
    editor_ = new MemoEditor(store_.memos(), clock, right);
    editor_->setErrorHandler([this](const QString &message) { reportError(message); });
    right->addWidget(memoGrid_);
    right->addWidget(editor_);
    // Extra height goes to the editor, the second widget of the vertical splitter.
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
    // The row number is computed from the display row rather than read from a field, which is why
    // this column can be neither edited nor filtered.
    number.displayText = [this](const controls::DataGrid &, int displayRow) {
        return rowNumberText(displayRow);
    };
    memoGrid_->addColumn(number);
    for (const MemoField &field : memoGridFields()) {
        controls::GridColumn column;
        column.caption = field.caption;
        column.fieldName = field.name;
        // The object name is the field name with a "GV_NTE" prefix, e.g. "GV_NTENTE_TITLE".
        column.objectName = QStringLiteral("GV_NTE") + field.name;
        column.kind = field.gridKind;
        column.editable = false;
        memoGrid_->addColumn(column);
    }
}

void MemoPanel::wireCommands()
{
    using platform::guarded;
    // Each command runs through platform::guarded with the message boxes and owner window.
    connect(newMemoButton_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { addMemo(); }));
    connect(deleteMemoButton_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { deleteCurrentMemo(); }));
    connect(searchButton_, &QPushButton::clicked, this, guarded(boxes_, owner_, [this] { searchMemos(); }));
    connect(calendar_, &controls::MonthCalendar::dayChanged, this,
            guarded(boxes_, owner_, [this](const QDate &day) { showMemosOfDay(day); }));
    groupTree_->setErrorHandler([this](const QString &message) { reportError(message); });
}

void MemoPanel::attachTreeCommands(common::GroupTreeCommands &commands)
{
    treeCommands_ = &commands;
    // Until this is called, the group buttons are not connected and do nothing.
    connect(newGroupButton_, &QToolButton::clicked, &commands, &common::GroupTreeCommands::addGroup);
    connect(deleteGroupButton_, &QToolButton::clicked, &commands, &common::GroupTreeCommands::deleteGroup);
    commands.setSelectionReaction([this](qint64 groupId) { showMemosOfGroup(groupId); });
    // The tree's context menu adds a memo to the selected group as the new-memo button does.
    commands.setNewRowCommand([this] { addMemo(); });
    // A memo being typed is written before the group's memos go, so the next reload
    // has no edit left for a memo that is gone.
    commands.setBeforeDelete([this] { writePendingEdits(); });
}

std::vector<common::ClosingDataset> MemoPanel::closingDatasets()
{
    return {{&store_.memos(), QStringLiteral("备忘录")}};
}

void MemoPanel::loadDatabase()
{
    // treeCommands_ is used without a check, so attachTreeCommands must have been called first.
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

bool MemoPanel::showsFoundItemsOf(search::ItemKind kind) const
{
    return kind == search::ItemKind::Memo || kind == search::ItemKind::MemoGroup;
}

bool MemoPanel::showFoundItem(search::ItemKind kind, qint64 id)
{
    // Without tree commands, no group can be shown, so nothing can be found.
    if (!treeCommands_)
        return false;
    if (kind == search::ItemKind::MemoGroup) {
        if (!treeCommands_->showGroup(id))
            return false;
        groupTree_->setFocus();
        return true;
    }
    // A memo is shown by selecting its group, which lists the group's memos, and then moving the
    // grid to the row whose NTE_ID matches. If any step fails, the result is false and focus stays
    // where it was.
    const std::optional<qint64> group = store::groupOfMemo(connection_, id);
    if (!group || !treeCommands_->showGroup(*group) || !memoGrid_->goToRowWith(QStringLiteral("NTE_ID"), id))
        return false;
    memoGrid_->setFocus();
    return true;
}

// --- the list ---

std::optional<qint64> MemoPanel::selectedGroupId() const
{
    if (const QModelIndex node = groupTree_->selectedNode(); node.isValid())
        return controls::GroupTree::groupId(node);
    return std::nullopt;
}

void MemoPanel::writePendingEdits()
{
    store_.writePendingEdits();
}

// A list that is open and not empty is kept as it is; otherwise the selected group's memos are
// listed, if a group is selected.
void MemoPanel::activate()
{
    groupTree_->setFocus();
    if (memoList().isOpen() && !memoList().isEmpty())
        return;
    if (const std::optional<qint64> group = selectedGroupId())
        showMemosOfGroup(*group);
}

void MemoPanel::showMemosOfGroup(qint64 groupId)
{
    store_.listMemosOfGroup(groupId);
    memoGrid_->bestFit();
}

void MemoPanel::showMemo(qint64 memoId)
{
    // The memo is listed first and the columns are fitted afterwards.
    controls::bestFitAfter(*memoGrid_, [this, memoId] { store_.listMemo(memoId); });
}

void MemoPanel::addMemo()
{
    // Without a selected group there is nothing to file the memo under.
    if (!selectedGroupId())
        return;
    if (!memoList().isOpen()) // a failed load left it closed: the new memo joins its group's list
        showMemosOfGroup(*selectedGroupId());
    memoList().append(); // writes a memo being edited first; fileNewMemo files and dates the new one
    // The new memo is written right away, with the date and group that fileNewMemo set.
    memoList().writePendingRows();
}

void MemoPanel::deleteCurrentMemo()
{
    // Only the memo the grid shows as current: never one the user cannot see.
    if (!memoList().isOpen() || memoList().isEmpty() || memoGrid_->currentRow() < 0)
        return;
    store_.deleteCurrentMemo();
}

void MemoPanel::showMemosOfDay(const QDate &day)
{
    store_.listMemosOfDay(day);
    memoGrid_->bestFit();
}

void MemoPanel::searchMemos()
{
    // Index 0, the empty item, yields an empty column, so an empty field or empty text runs no
    // search.
    const QString column = memoSearchColumn(searchField_->currentIndex());
    const QString text = searchText_->text();
    if (column.isEmpty() || text.isEmpty())
        return;
    store_.listMemosContaining(column, text);
}

QString MemoPanel::rowNumberText(int displayRow) const
{
    return controls::rowNumberText(*memoGrid_, displayRow);
}

void MemoPanel::fileNewMemo()
{
    // Every new memo, whichever way it is started, carries the day it was entered.
    memoList().setValue(kInputDateField, clock_.now().date());
    // With no group selected, a new memo gets only its input date.
    if (const std::optional<qint64> group = selectedGroupId())
        memoList().setValue(kGroupField, *group);
}

} // namespace memos
