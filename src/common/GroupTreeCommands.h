// The behaviour of one group tree: building it from its group table, the commands add,
// rename and delete group with their questions (the store sends the statements), the
// context menu, and the reaction the tree's module attaches to a change of the selected
// group. One object per tree, owned by the main window; it uses (never owns) the tree,
// the scratch query and the message boxes, and owns the context menu it installs on the
// tree and the tree's group store.
#pragma once

#include "store/GroupStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QModelIndex;
class QWidget;

namespace controls {
class GroupTree;
}
namespace data {
class ScratchQuery;
}
namespace platform {
class MessageBoxes;
}

namespace common {

// What tells the contact tree from the memo tree: its tables and its texts.
struct GroupTreeSettings : store::GroupTables {
    QString rowsQuestion;    // asked before deleting a group that still holds rows
    QString newRowCaption;   // the context menu's second item
    QString menuName;        // the context menu's objectName
};

class GroupTreeCommands : public QObject {
    Q_OBJECT

public:
    using Settings = GroupTreeSettings;
    using SelectionReaction = std::function<void(qint64 groupId)>;

    // The root node: not a row of the group table.
    static constexpr qint64 kRootGroupId = 1;
    static QString rootText();     // "分组"
    static QString newGroupText(); // the name a new group starts with: "新组"

    static Settings contactSettings(); // tvwFolders: CUSGUP, contacts in CUSHF, PopupMenu1
    static Settings memoSettings();    // tvwMemo: NTEGUP, memos in NTE, PopupMenu2

    // Installs the context menu on `tree` and listens to its selection and its in-place
    // edits. Boxes are owned by `owner`; the error box of a failing command too.
    GroupTreeCommands(controls::GroupTree &tree, data::ScratchQuery &scratch, platform::MessageBoxes &boxes,
                      QWidget *owner, Settings settings);
    ~GroupTreeCommands() override;

    // The context menu: "新增组别", the new-row item, a separator, "重命名", "删除选定项".
    QMenu *contextMenu() const;
    QAction *newRowAction() const { return newRow_; }

    // Builds the tree: the root "分组" (group 1, image 2) holding every group of one
    // read of the whole group table, everything expanded, then selects the root so
    // the selection reaction lists group 1 once. The reaction is detached while the
    // nodes are added. Replaces whatever the tree held. Throws data::DbError when the
    // read fails; the caller shows it.
    void load();
    // Builds the tree again from the group table (the file may have been replaced) and
    // selects the group that was selected when it is still there, else the root, with
    // the selection reaction detached: no list is loaded. Returns whether the group was
    // still there. Throws data::DbError when the read fails.
    bool reload();
    // Selects the node of group `groupId` and lists its rows through the selection
    // reaction, also when it was selected already; false when the tree has no such
    // group.
    bool showGroup(qint64 groupId);

    // What the module does when another group is selected: list its rows. Runs with
    // the selected node's group id, or 0 (no group has it) when no node is left
    // selected; an error it throws is shown in the standard error box.
    void setSelectionReaction(SelectionReaction reaction);
    // What the context menu's second item runs (a new contact or memo in the selected
    // group); the item is disabled while there is none.
    void setNewRowCommand(std::function<void()> command);
    // What runs after the delete question is answered OK and before anything is
    // deleted: the module writes the edits its lists still hold. An error it throws
    // ends the delete with nothing deleted.
    void setBeforeDelete(std::function<void()> action);

public slots:
    // "新增组别" and the toolbar's "新组别": a child "新组" of the selected group,
    // stored, selected and shown with the whole tree expanded.
    void addGroup();
    // "重命名": switches in-place editing on for good and opens the editor on the
    // selected node; the committed text is stored by the tree's edited reaction.
    void renameGroup();
    // "删除选定项" and the toolbar's "刪除组别": deletes the selected group when it has
    // no subgroups, after a question, together with the rows filed in it.
    void deleteGroup();

private:
    // Replaces the nodes by the root holding every group of one read of the table, all
    // expanded, with the selection reaction detached; returns the root.
    QModelIndex buildNodes();
    void selectionChanged(const QModelIndex &node);
    void nodeEdited(const QModelIndex &node, const QString &newText);
    void runNewRowCommand();
    // Runs `action` under the standard error box; false when it failed.
    bool guarded(const std::function<void()> &action);

    controls::GroupTree &tree_;
    store::GroupStore groups_;
    platform::MessageBoxes &boxes_;
    QPointer<QWidget> owner_;             // owns the boxes; may go first
    Settings settings_;
    SelectionReaction selectionReaction_; // the module's, or none
    bool reactionAttached_ = true;        // off while load() adds the nodes
    std::function<void()> newRowCommand_; // the module's, or none
    std::function<void()> beforeDelete_;  // the module's, or none
    QPointer<QMenu> menu_;                // child of the tree; deleted with this object
    QAction *newRow_ = nullptr;           // the menu's second item
};

} // namespace common
