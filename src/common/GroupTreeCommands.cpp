// The commands of a group tree. Every read and statement goes through the group store;
// each command runs under the standard error box, so an engine error ends it at
// the failing step and leaves the tree as the database is: a failed insert adds no
// node, a failed rename keeps the old text, a failed delete keeps the node.
#include "GroupTreeCommands.h"

#include "GroupLoader.h"
#include "controls/ControlPictures.h"
#include "controls/GroupTree.h"
#include "data/Dataset.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"

#include <QMenu>
#include <QScopedValueRollback>

namespace common {

using Boxes = platform::MessageBoxes;
using controls::GroupTree;
using controls::TreePicture;

QString GroupTreeCommands::rootText()
{
    return QStringLiteral("分组");
}

QString GroupTreeCommands::newGroupText()
{
    return QStringLiteral("新组");
}

GroupTreeCommands::Settings GroupTreeCommands::contactSettings()
{
    return {store::GroupTables::contactGroups(),
            QStringLiteral("该分组下面还有客户资料，是否删除该分组及其下面所有客户资料？"), QStringLiteral("新增客户"),
            QStringLiteral("PopupMenu1")};
}

GroupTreeCommands::Settings GroupTreeCommands::memoSettings()
{
    return {store::GroupTables::memoGroups(),
            QStringLiteral("该分组下面还有备忘录资料，是否删除该分组及其下面所有备忘录资料？"), QStringLiteral("新增备忘录"),
            QStringLiteral("PopupMenu2")};
}

GroupTreeCommands::GroupTreeCommands(GroupTree &tree, data::ScratchQuery &scratch, Boxes &boxes, QWidget *owner,
                                     Settings settings)
    : tree_(tree), groups_(scratch, settings), boxes_(boxes), owner_(owner), settings_(std::move(settings))
{
    menu_ = new QMenu(&tree_);
    menu_->setObjectName(settings_.menuName);
    // A popup is a window of its own; it still takes the font of the window it belongs to.
    menu_->setAttribute(Qt::WA_WindowPropagation);
    connect(menu_->addAction(QStringLiteral("新增组别")), &QAction::triggered, this, &GroupTreeCommands::addGroup);
    newRow_ = menu_->addAction(settings_.newRowCaption);
    newRow_->setEnabled(false);
    connect(newRow_, &QAction::triggered, this, &GroupTreeCommands::runNewRowCommand);
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("重命名")), &QAction::triggered, this, &GroupTreeCommands::renameGroup);
    connect(menu_->addAction(QStringLiteral("删除选定项")), &QAction::triggered, this, &GroupTreeCommands::deleteGroup);
    tree_.setContextMenu(menu_);

    connect(&tree_, &GroupTree::selectedNodeChanged, this, &GroupTreeCommands::selectionChanged);
    connect(&tree_, &GroupTree::nodeEdited, this, &GroupTreeCommands::nodeEdited);
}

GroupTreeCommands::~GroupTreeCommands()
{
    delete menu_; // null when the tree, its parent, went first
}

QMenu *GroupTreeCommands::contextMenu() const
{
    return menu_;
}

QModelIndex GroupTreeCommands::buildNodes()
{
    const QString &table = settings_.groupTable;
    const QScopedValueRollback detached(reactionAttached_, false);
    // One reset of the tree's model, so the view takes the nodes in at once; the root
    // stays (with whatever was added) also when the read fails.
    tree_.rebuild([&] {
        const QModelIndex root = tree_.addNode({}, rootText(), kRootGroupId, int(TreePicture::Root));
        const data::Dataset &groups = groups_.allGroups();
        addGroupSubtrees(kRootGroupId, root, tree_, table, groups);
    });
    tree_.expandAll();
    return tree_.nodes().index(0, 0);
}

void GroupTreeCommands::load()
{
    tree_.selectNode(buildNodes());
}

bool GroupTreeCommands::reload()
{
    const qint64 selected = controls::GroupTree::groupId(tree_.selectedNode());
    const QModelIndex root = buildNodes();
    const QModelIndexList found = tree_.nodes().match(root, controls::GroupTree::GroupIdRole, selected, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    const QScopedValueRollback detached(reactionAttached_, false);
    tree_.selectNode(found.isEmpty() ? root : found.front());
    return !found.isEmpty();
}

void GroupTreeCommands::setSelectionReaction(SelectionReaction reaction)
{
    selectionReaction_ = std::move(reaction);
}

void GroupTreeCommands::setNewRowCommand(std::function<void()> command)
{
    newRowCommand_ = std::move(command);
    newRow_->setEnabled(bool(newRowCommand_));
}

void GroupTreeCommands::setBeforeDelete(std::function<void()> action)
{
    beforeDelete_ = std::move(action);
}

void GroupTreeCommands::addGroup()
{
    guarded([this] {
        const QModelIndex parent = tree_.selectedNode();
        if (!parent.isValid())
            return;
        // The id is read back before the node is made, so no node ever lacks its group.
        const qint64 id = groups_.addGroup(GroupTree::groupId(parent), newGroupText());
        const QModelIndex node = tree_.addNode(parent, newGroupText(), id, int(TreePicture::ClosedFolder));
        tree_.selectNode(node);
        tree_.expandAll();
    });
}

void GroupTreeCommands::renameGroup()
{
    guarded([this] {
        const QModelIndex node = tree_.selectedNode();
        if (!node.isValid())
            return;
        tree_.setEditingEnabled(true);
        tree_.editNode(node);
    });
}

void GroupTreeCommands::deleteGroup()
{
    guarded([this] {
        const QModelIndex node = tree_.selectedNode();
        if (!node.isValid())
            return;
        if (tree_.nodes().hasChildren(node)) {
            boxes_.ask(owner_.data(), QStringLiteral("不能删除"), QStringLiteral("该分组还有子目录，不能删除！"), Boxes::Ok,
                       Boxes::Icon::Exclamation);
            return;
        }
        const qint64 id = GroupTree::groupId(node);
        const int rows = groups_.itemCount(id);
        const QString question = rows == 0 ? QStringLiteral("确定要删除该分组吗？") : settings_.rowsQuestion;
        if (boxes_.ask(owner_.data(), QStringLiteral("删除确认"), question, Boxes::OkCancel, Boxes::Icon::Exclamation)
            != Boxes::Button::Ok)
            return;
        if (beforeDelete_)
            beforeDelete_();
        groups_.deleteGroupWithItems(id, rows);
        tree_.removeNode(node);
    });
}

bool GroupTreeCommands::showGroup(qint64 groupId)
{
    const QModelIndex node = tree_.nodeOfGroup(groupId);
    if (!node.isValid())
        return false;
    if (tree_.selectedNode() == node)
        selectionChanged(node);
    else
        tree_.selectNode(node);
    tree_.scrollTo(node);
    return true;
}

void GroupTreeCommands::selectionChanged(const QModelIndex &node)
{
    if (!reactionAttached_ || !selectionReaction_)
        return;
    const SelectionReaction reaction = selectionReaction_; // may be replaced while it runs
    guarded([&] { reaction(GroupTree::groupId(node)); });
}

void GroupTreeCommands::nodeEdited(const QModelIndex &node, const QString &newText)
{
    const bool stored = guarded([&] { groups_.renameGroup(GroupTree::groupId(node), newText); });
    if (!stored)
        tree_.rejectEdit();
}

void GroupTreeCommands::runNewRowCommand()
{
    guarded([this] {
        if (newRowCommand_)
            newRowCommand_();
    });
}

bool GroupTreeCommands::guarded(const std::function<void()> &action)
{
    return platform::runGuarded(boxes_, owner_.data(), action);
}

} // namespace common
