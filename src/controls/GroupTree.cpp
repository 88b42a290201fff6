// The group tree. The pictures are chosen while painting (the delegate looks at the
// node's selection state and image index), so nothing has to be updated when the
// selection moves. Committed edits pass through the tree's nodeEdited() before the node
// takes the text; the right mouse button never reaches the selection.
#include "GroupTree.h"

#include "ControlPictures.h"
#include "DatasetTableModel.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMetaProperty>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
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

    // The tree measures every row in view whenever its geometry changes (showing,
    // expanding, scrolling); a name is laid out once for as long as the font and the
    // style stay.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QStyle *style = option.widget ? option.widget->style() : nullptr;
        if (option.font != measuredFont_ || style != measuredStyle_ || sizes_.size() > kMeasuresKept) {
            sizes_.clear();
            measuredFont_ = option.font;
            measuredStyle_ = style;
        }
        QString key = index.data(Qt::DisplayRole).toString();
        key.append(QChar(u'0' + (index.data(GroupTree::ImageIndexRole).toInt() >= 0 ? 1 : 0)));
        const auto found = sizes_.constFind(key);
        if (found != sizes_.cend())
            return *found;
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        sizes_.insert(key, size);
        return size;
    }

    // The style lays a row's name out twice to paint it (once to place it, once to draw
    // it); a name on one line beside its picture is drawn here with one layout instead,
    // where the style puts it. A row with the focus frame, or being edited, is left to
    // the style.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QWidget *widget = row.widget;
        if (!widget || (row.state & (QStyle::State_HasFocus | QStyle::State_Editing)) || row.direction != Qt::LeftToRight
            || row.decorationPosition != QStyleOptionViewItem::Left || row.text.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QStyle *style = widget->style();
        const bool fits = row.rect.width() >= sizeHint(option, index).width();
        const QString text = row.text;
        row.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget); // the background and the picture
        // Where the style begins the name: its left edge does not depend on the name.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget);
        const QRect textRect(area.left() + margin, row.rect.top(), row.rect.right() - margin - (area.left() + margin) + 1,
                             row.rect.height());
        QPalette::ColorGroup group = (row.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(row.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setClipRect(row.rect);
        painter->setFont(row.font);
        painter->setPen(row.palette.color(group, (row.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, int(row.displayAlignment) | Qt::TextSingleLine,
                          fits ? text : row.fontMetrics.elidedText(text, row.textElideMode, textRect.width()));
        painter->restore();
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
    static constexpr qsizetype kMeasuresKept = 20000;
    GroupTree *tree_; // owns this delegate
    mutable QHash<QString, QSize> sizes_; // by name and whether a picture stands beside it
    mutable QFont measuredFont_;
    mutable const QStyle *measuredStyle_ = nullptr;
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
    : QTreeView(parent), nodes_(new GroupTreeModel(this)), errorHandler_(warn)
{
    setModel(nodes_);
    setHeaderHidden(true);
    setUniformRowHeights(true); // every row is one line beside a picture: no row needs measuring
    setIndentation(kIndent);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setIconSize(QSize(kTreePictureSize, kTreePictureSize));
    setItemDelegate(new GroupTreeDelegate(this));
    setDragDropMode(DropOnly);
    // The column's width is the tree's own (fitColumnToRowsInView), not the viewport's.
    header()->setStretchLastSection(false);

    // The selected node keeps its full highlight when the window is not the active one.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setBrush(QPalette::Inactive, role, colours.brush(QPalette::Active, role));
    setPalette(colours);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (reportSelection_)
            emit selectedNodeChanged(selectedNode());
    });
}

QModelIndex GroupTree::addNode(const QModelIndex &parent, const QString &text, qint64 groupId, int imageIndex)
{
    return nodes_->addNode(parent, text, groupId, imageIndex);
}

void GroupTree::removeNode(const QModelIndex &node)
{
    if (!node.isValid())
        return;
    // The change is reported once the rows are out, so the receiver gets an index that
    // stays valid; the rows shifting below the selection is no change of node.
    bool moved = false;
    {
        const QScopedValueRollback quiet(reportSelection_, false);
        for (QModelIndex above = selectedNode(); above.isValid() && !moved; above = above.parent()) {
            if (above != node)
                continue;
            const QModelIndex next = node.siblingAtRow(node.row() + 1);
            selectNode(next.isValid() ? next : node.parent());
            moved = true;
        }
        nodes_->removeRow(node.row(), node.parent());
    }
    if (moved)
        emit selectedNodeChanged(selectedNode());
}

qint64 GroupTree::groupId(const QModelIndex &node)
{
    return node.isValid() ? node.data(GroupIdRole).toLongLong() : 0;
}

void GroupTree::setGroupId(const QModelIndex &node, qint64 groupId)
{
    nodes_->setData(node, groupId, GroupIdRole);
}

int GroupTree::imageIndex(const QModelIndex &node)
{
    return node.isValid() ? node.data(ImageIndexRole).toInt() : -1;
}

void GroupTree::setImageIndex(const QModelIndex &node, int imageIndex)
{
    nodes_->setData(node, imageIndex, ImageIndexRole);
}

QModelIndex GroupTree::selectedNode() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void GroupTree::selectNode(const QModelIndex &node)
{
    if (node.isValid()) {
        setCurrentIndex(node);
        return;
    }
    setCurrentIndex({});
    clearSelection();
}

QModelIndex GroupTree::nodeOfGroup(qint64 groupId) const
{
    const QModelIndexList found = nodes_->match(nodes_->index(0, 0), GroupIdRole, groupId, 1,
                                                Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}

QModelIndex GroupTree::nodeAt(const QPoint &pos) const
{
    return indexAt(pos);
}

void GroupTree::setEditingEnabled(bool enabled)
{
    editingEnabled_ = enabled;
    setEditTriggers(enabled ? EditTriggers(SelectedClicked | EditKeyPressed) : EditTriggers(NoEditTriggers));
}

bool GroupTree::editNode(const QModelIndex &node)
{
    if (!editingEnabled_ || !node.isValid())
        return false;
    scrollTo(node);
    edit(node);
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

void GroupTree::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // The tree view would also scroll back to the column's left edge, which leaves a deep
    // node out of view on the right.
    QScrollBar *across = horizontalScrollBar();
    const int kept = across->value();
    QTreeView::scrollTo(index, hint);
    fitColumnToRowsInView();
    across->setValue(kept);
    const QRect node = visualRect(index);
    const int left = node.left() - indentation(); // from the expand arrow
    const int right = qMin(rowWidth(index) - horizontalOffset(), left + viewport()->width()); // to the text's end
    if (left < 0)
        across->setValue(across->value() + left);
    else if (right > viewport()->width())
        across->setValue(across->value() + right - viewport()->width());
}

QRect GroupTree::visualRect(const QModelIndex &index) const
{
    QRect rect = QTreeView::visualRect(index);
    if (!rect.isNull())
        rect.setRight(qMin(rect.right(), qMax(viewport()->width(), rowWidth(index) - horizontalOffset()) - 1));
    return rect;
}

void GroupTree::updateGeometries()
{
    fitColumnToRowsInView();
    QTreeView::updateGeometries();
}

void GroupTree::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    if (dy != 0)
        fitColumnToRowsInView();
}

void GroupTree::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    fitColumnToRowsInView();
}

int GroupTree::rowWidth(const QModelIndex &node) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return QTreeView::visualRect(node).left() + horizontalOffset() + itemDelegate()->sizeHint(option, node).width();
}

void GroupTree::fitColumnToRowsInView()
{
    // Also the rows behind the horizontal scroll bar: the bar that a wide row brings may
    // not take that row out of the measure, or the width would go back and forth.
    const QScrollBar *across = horizontalScrollBar();
    const int reach = viewport()->height() + (across->isVisible() ? across->height() : 0);
    int widest = viewport()->width();
    for (QModelIndex row = indexAt(QPoint(0, 0)); row.isValid() && QTreeView::visualRect(row).top() < reach; row = indexBelow(row))
        widest = qMax(widest, rowWidth(row) + 2);
    if (header()->sectionSize(0) == widest)
        return;
    header()->resizeSection(0, widest);
    QTreeView::updateGeometries(); // the scroll bar's range now, not once the view has caught up
}

QItemSelectionModel::SelectionFlags GroupTree::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // A click on blank space, or Ctrl with a click or Space on the selected node, would
    // leave the tree without a selected node, and every command without a group.
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    if (!index.isValid() || (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

bool GroupTree::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    return editingEnabled_ && QTreeView::edit(index, trigger, event);
}

void GroupTree::mousePressEvent(QMouseEvent *event)
{
    // The context menu event follows on its own; the right button selects nothing.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void GroupTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void GroupTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A right double click would otherwise expand or collapse the node under it.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void GroupTree::contextMenuEvent(QContextMenuEvent *event)
{
    QPoint pos = event->pos();
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: at the selected node, else at the tree's top left corner.
        const QModelIndex selected = selectedNode();
        pos = selected.isValid() ? visualRect(selected).center() : QPoint(0, 0);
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
    QTreeView::dragMoveEvent(event); // scrolls when the pointer nears an edge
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
    if (!index.isValid())
        return false;
    const QPersistentModelIndex edited(index);
    editRejected_ = false;
    emit nodeEdited(index, text);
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
