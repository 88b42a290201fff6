// A tree of groups. Every node carries its group's id and an image index into the four
// tree pictures; the selected node always shows the open folder (picture 0). The
// selection stays highlighted when the tree has no focus, in-place editing is off
// until the window switches it on, a right click asks for the context menu without
// moving the selection, and a grid row dropped onto the tree is reported when the
// window's decision allows it. No click or key clears the selection: a tree with nodes
// keeps one selected (only selectNode() with no node, rebuild() and removing nodes can
// leave none). However deep a node lies, it can be reached: the column is as wide as the
// widest row in view (so a deep node is drawn and a horizontal scroll bar reaches it),
// and the node that becomes current is scrolled into view sideways as well. A node is
// the index of its row in the tree's own GroupTreeModel, which the tree owns.
#pragma once

#include "GroupTreeModel.h"

#include <QPointer>
#include <QTreeView>

#include <functional>

class QMenu;

namespace controls {

class GroupTree : public QTreeView {
    Q_OBJECT

public:
    static constexpr int GroupIdRole = GroupTreeModel::GroupIdRole;
    static constexpr int ImageIndexRole = GroupTreeModel::ImageIndexRole;
    static constexpr int kIndent = 19;

    explicit GroupTree(QWidget *parent = nullptr);

    GroupTreeModel &nodes() const { return *nodes_; }

    // Adds a node as the last child of `parent`, or at the top level when it is no node.
    QModelIndex addNode(const QModelIndex &parent, const QString &text, qint64 groupId, int imageIndex);
    // Replaces every node by those `addNodes` adds (through addNode()) in one reset of
    // the model; no node is selected afterwards. When it throws, the nodes added until
    // then stay and the error goes on.
    template <typename AddNodes>
    void rebuild(AddNodes &&addNodes)
    {
        const bool hadSelection = selectedNode().isValid();
        nodes_->rebuild(std::forward<AddNodes>(addNodes));
        if (hadSelection)
            emit selectedNodeChanged({});
    }
    // Removes `node` with its subtree. When it was selected, the selection first moves
    // to its next sibling, or to its parent when it has none (to no node when it has
    // neither), and selectedNodeChanged() reports that node once the subtree is gone.
    void removeNode(const QModelIndex &node);

    // A node's group id; 0 for no node.
    static qint64 groupId(const QModelIndex &node);
    void setGroupId(const QModelIndex &node, qint64 groupId);
    // A node's image index; -1 for no node.
    static int imageIndex(const QModelIndex &node);
    void setImageIndex(const QModelIndex &node, int imageIndex);

    // The selected node, or an invalid index when none is.
    QModelIndex selectedNode() const;
    // Selects `node` and makes it current; no node clears the selection.
    void selectNode(const QModelIndex &node);
    // The node whose row holds `pos` (viewport coordinates, as the signals give them).
    QModelIndex nodeAt(const QPoint &pos) const;
    // The node of group `groupId`; invalid when the tree has none.
    QModelIndex nodeOfGroup(qint64 groupId) const;

    // In-place editing of the node texts: off, no gesture and no call opens an editor;
    // on, a click on the selected node's text, F2 or editNode() does.
    bool isEditingEnabled() const { return editingEnabled_; }
    void setEditingEnabled(bool enabled);
    // Opens the editor on `node`; false when editing is off or no editor opened.
    bool editNode(const QModelIndex &node);
    using QTreeView::edit; // the view's edit(index) stays callable (and is refused while off)
    // Called by a receiver of nodeEdited() that could not keep the new text (storing it
    // failed): the node keeps its old text.
    void rejectEdit();

    // The menu shown at a right click (after contextMenuRequested()); not owned.
    void setContextMenu(QMenu *menu);
    // Decides whether a dragged grid row (kGridRowMimeType) may be dropped here; it is
    // asked while the drag moves and again at the drop. Without one no drop is taken;
    // when it throws, the drop is refused and the error reported once per drag.
    void setAcceptDrop(std::function<bool()> decision);
    // Where the tree reports an error of the drop decision; qWarning until set.
    void setErrorHandler(std::function<void(const QString &)> handler);

    // Scrolls the rows as the tree view does, and sideways so that the node's expand
    // arrow, picture and as much of its text as fits are in view.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // A node's row from its picture to the viewport's right edge, or to the end of its
    // text where that lies further right: not on to the end of a column made wide by a
    // deeper node (screen readers and their users click at its middle).
    QRect visualRect(const QModelIndex &index) const override;

signals:
    // The selected node changed; no node (an invalid index) when none is selected any more.
    void selectedNodeChanged(const QModelIndex &node);
    // An in-place edit was committed (Enter, or the focus went elsewhere), also with an
    // unchanged text; never when cancelled with Escape. The node still shows its old
    // text while this is delivered and takes `newText` afterwards unless a receiver
    // called rejectEdit(). Receivers catch their own errors (Qt cannot carry them).
    void nodeEdited(const QModelIndex &node, const QString &newText);
    // A right click (or the menu key) at `pos`, in viewport coordinates; the selection
    // does not move.
    void contextMenuRequested(const QPoint &pos);
    // A grid row was dropped at `pos`, in viewport coordinates, possibly off any node.
    void rowDropped(const QPoint &pos);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = {}) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class GroupTreeDelegate;

    // From the delegate when an edit is committed: tells the window, and says whether
    // the node takes the new text.
    bool commitEdit(const QModelIndex &index, const QString &text);
    // Makes the column as wide as the widest row in view needs, and at least as wide as
    // the viewport; only the rows in view are measured, so a tree of any size costs the same.
    void fitColumnToRowsInView();
    int rowWidth(const QModelIndex &node) const; // from the column's left edge to the end of the text
    bool dropAllowed(const QMimeData *mime);

    GroupTreeModel *nodes_;                                // the tree's nodes, owned as child
    bool editingEnabled_ = false;                          // in-place editing switched on
    bool editRejected_ = false;                            // set by rejectEdit() during nodeEdited()
    QPointer<QMenu> contextMenu_;                          // shown at a right click, not owned
    std::function<bool()> acceptDrop_;                     // the window's drop decision
    std::function<void(const QString &)> errorHandler_;    // where a failing decision is reported
    bool dropErrorShown_ = false;                          // one report per drag, not one per move
    bool reportSelection_ = true;                          // off while removeNode() takes rows out
};

} // namespace controls
