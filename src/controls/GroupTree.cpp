// The group tree. The pictures are chosen while painting (the delegate looks at the
// node's selection state and image index), so nothing has to be updated when the
// selection moves. Committed edits pass through the tree's nodeEdited() before the node
// takes the text; the right mouse button never reaches the selection.
#include "GroupTree.h"

#include "ControlPictures.h"
#include "DatasetTableModel.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMetaProperty>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

#include <exception>

namespace controls {

// Paints each node with its picture and hands committed edits to the tree.
class GroupTreeDelegate : public QStyledItemDelegate {
public:
    explicit GroupTreeDelegate(GroupTree *tree)
        : QStyledItemDelegate(tree), tree_(tree)
    {
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = editor->metaObject()->userProperty().read(editor).toString();
        if (tree_->commitEdit(index, text))
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant own = index.data(GroupTree::ImageIndexRole);
        const bool selected = option->state & QStyle::State_Selected;
        option->icon = treeIcon(selected ? int(TreePicture::OpenFolder) : (own.isValid() ? own.toInt() : -1));
        option->decorationSize = QSize(kTreePictureSize, kTreePictureSize);
        if (option->icon.isNull())
            option->features &= ~QStyleOptionViewItem::HasDecoration;
        else
            option->features |= QStyleOptionViewItem::HasDecoration;
    }

private:
    GroupTree *tree_; // owns this delegate
};

namespace {

void warn(const QString &message)
{
    qWarning("%s", qUtf8Printable(message));
}

// The tree only reports a drop: the dragged row is copied, never moved away from its grid.
void takeAsCopy(QDropEvent *event)
{
    if (event->possibleActions() & Qt::CopyAction) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

GroupTree::GroupTree(QWidget *parent)
    : QTreeWidget(parent), errorHandler_(warn)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(kIndent);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setIconSize(QSize(kTreePictureSize, kTreePictureSize));
    setItemDelegate(new GroupTreeDelegate(this));
    setDragDropMode(DropOnly);

    // The selected node keeps its full highlight when the window is not the active one.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setBrush(QPalette::Inactive, role, colours.brush(QPalette::Active, role));
    setPalette(colours);

    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (reportSelection_)
            emit selectedNodeChanged(selectedNode());
    });
}

QTreeWidgetItem *GroupTree::addNode(QTreeWidgetItem *parent, const QString &text, qint64 groupId, int imageIndex)
{
    auto *node = new QTreeWidgetItem;
    node->setText(0, text);
    node->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
    setGroupId(node, groupId);
    setImageIndex(node, imageIndex);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

void GroupTree::removeNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    for (const QTreeWidgetItem *above = selectedNode(); above; above = above->parent()) {
        if (above != node)
            continue;
        QTreeWidgetItem *parent = node->parent();
        QTreeWidgetItem *next = parent ? parent->child(parent->indexOfChild(node) + 1)
                                       : topLevelItem(indexOfTopLevelItem(node) + 1);
        selectNode(next ? next : parent);
        break;
    }
    // Taking the rows out can shift the remaining selection; that is no change of node.
    QTreeWidgetItem *const selected = selectedNode();
    {
        const QScopedValueRollback quiet(reportSelection_, false);
        delete node;
    }
    if (selectedNode() != selected)
        emit selectedNodeChanged(selectedNode());
}

qint64 GroupTree::groupId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, GroupIdRole).toLongLong() : 0;
}

void GroupTree::setGroupId(QTreeWidgetItem *node, qint64 groupId)
{
    node->setData(0, GroupIdRole, groupId);
}

int GroupTree::imageIndex(const QTreeWidgetItem *node)
{
    return node ? node->data(0, ImageIndexRole).toInt() : -1;
}

void GroupTree::setImageIndex(QTreeWidgetItem *node, int imageIndex)
{
    node->setData(0, ImageIndexRole, imageIndex);
}

QTreeWidgetItem *GroupTree::selectedNode() const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void GroupTree::selectNode(QTreeWidgetItem *node)
{
    if (node) {
        setCurrentItem(node);
        return;
    }
    setCurrentItem(nullptr);
    clearSelection();
}

QTreeWidgetItem *GroupTree::nodeAt(const QPoint &pos) const
{
    return itemAt(pos);
}

void GroupTree::setEditingEnabled(bool enabled)
{
    editingEnabled_ = enabled;
    setEditTriggers(enabled ? EditTriggers(SelectedClicked | EditKeyPressed) : EditTriggers(NoEditTriggers));
}

bool GroupTree::editNode(QTreeWidgetItem *node)
{
    if (!editingEnabled_ || !node)
        return false;
    scrollToItem(node);
    editItem(node);
    return state() == EditingState;
}

void GroupTree::rejectEdit()
{
    editRejected_ = true;
}

void GroupTree::setContextMenu(QMenu *menu)
{
    contextMenu_ = menu;
}

void GroupTree::setAcceptDrop(std::function<bool()> decision)
{
    acceptDrop_ = std::move(decision);
}

void GroupTree::setErrorHandler(std::function<void(const QString &)> handler)
{
    errorHandler_ = handler ? std::move(handler) : warn;
}

QItemSelectionModel::SelectionFlags GroupTree::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // A click on blank space, or Ctrl with a click or Space on the selected node, would
    // leave the tree without a selected node, and every command without a group.
    const QItemSelectionModel::SelectionFlags command = QTreeWidget::selectionCommand(index, event);
    if (!index.isValid() || (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

bool GroupTree::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    return editingEnabled_ && QTreeWidget::edit(index, trigger, event);
}

void GroupTree::mousePressEvent(QMouseEvent *event)
{
    // The context menu event follows on its own; the right button selects nothing.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void GroupTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void GroupTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A right double click would otherwise expand or collapse the node under it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void GroupTree::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint pos = event->pos();
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: at the selected node, else at the tree's top left corner.
        const QTreeWidgetItem *selected = selectedNode();
        pos = selected ? visualItemRect(selected).center() : QPoint(0, 0);
        globalPos = viewport()->mapToGlobal(pos);
    }
    event->accept();
    emit contextMenuRequested(pos);
    if (contextMenu_)
        contextMenu_->exec(globalPos);
}

void GroupTree::dragEnterEvent(QDragEnterEvent *event)
{
    dropErrorShown_ = false;
    if (dropAllowed(event->mimeData()))
        takeAsCopy(event);
    else
        event->ignore();
}

void GroupTree::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event); // scrolls when the pointer nears an edge
    if (dropAllowed(event->mimeData()))
        takeAsCopy(event);
    else
        event->ignore();
}

void GroupTree::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    if (!dropAllowed(event->mimeData())) {
        event->ignore();
        return;
    }
    takeAsCopy(event);
    emit rowDropped(event->position().toPoint());
}

bool GroupTree::commitEdit(const QModelIndex &index, const QString &text)
{
    QTreeWidgetItem *node = itemFromIndex(index);
    if (!node)
        return false;
    const QPersistentModelIndex edited(index);
    editRejected_ = false;
    emit nodeEdited(node, text);
    const bool keep = !editRejected_ && edited.isValid();
    editRejected_ = false;
    return keep;
}

bool GroupTree::dropAllowed(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kGridRowMimeType)) || !acceptDrop_)
        return false;
    try {
        return acceptDrop_();
    } catch (const std::exception &error) {
        if (!dropErrorShown_) {
            dropErrorShown_ = true;
            errorHandler_(QString::fromUtf8(error.what()));
        }
        return false;
    }
}

} // namespace controls
