// The memo panel gb_Memo: its toolbar across the top (group commands, new and delete
// memo, the search), on the left the month calendar above the memo group tree, and on
// the right the memo grid above the editor of the current memo. The list shows the
// memos of the selected group, of a calendar day or of a search; new memos, edits and
// deletes reach the database at once.
//
// The panel owns its widgets and the memo store (the memo list its grid and editor
// bind to); it uses (never owns) the connection, the message boxes, the clock and the tree's commands (the main window's),
// which must outlive it. Every user command runs under the program's guard: an error
// ends the command and is shown in the standard error box.
#pragma once

#include "common/ModulePanel.h"
#include "store/MemoStore.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QDate;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;

namespace common {
class GroupTreeCommands;
}
namespace controls {
class DataGrid;
class GroupTree;
class MonthCalendar;
}
namespace platform {
class Clock;
class MessageBoxes;
}

namespace memos {

class MemoEditor;

class MemoPanel : public QWidget, public common::ModulePanel {
    Q_OBJECT

public:
    // `parent` must already belong to the main window: the panel's boxes are owned by it.
    MemoPanel(data::Connection &connection, platform::MessageBoxes &boxes, const platform::Clock &clock,
              QWidget *parent);
    ~MemoPanel() override;

    // Hands the tree's commands (owned by the main window) the panel's parts: the
    // toolbar's group buttons, the selection reaction, "新增备忘录", and the write of
    // a pending memo edit before a group and its memos are deleted.
    void attachTreeCommands(common::GroupTreeCommands &commands);
    common::GroupTreeCommands *treeCommands() const { return treeCommands_; } // null until attached

    controls::GroupTree *tree() const { return groupTree_; }
    controls::MonthCalendar *calendar() const { return calendar_; }
    QToolBar *toolBar() const { return toolBar_; }
    QToolButton *newGroupButton() const { return newGroupButton_; }
    QToolButton *deleteGroupButton() const { return deleteGroupButton_; }
    QToolButton *newMemoButton() const { return newMemoButton_; }
    QToolButton *deleteMemoButton() const { return deleteMemoButton_; }
    QComboBox *searchField() const { return searchField_; }
    QLineEdit *searchText() const { return searchText_; }
    QPushButton *searchButton() const { return searchButton_; }
    controls::DataGrid *memoGrid() const { return memoGrid_; }
    MemoEditor *editor() const { return editor_; }

    data::Dataset &memoList() { return store_.memos(); }

    // The main window's questions: the close writes the memo list, whose controls never
    // stop; the group tree is loaded first, and built again after a restore; the panel
    // shows a memo by itself.
    std::vector<common::ClosingDataset> closingDatasets() override;
    void loadDatabase() override;
    void showDatabaseAgain() override;
    bool showsItemsOf(common::ItemKind kind) const override;
    void showItem(common::ItemKind kind, qint64 id) override;
    bool showsFoundItemsOf(search::ItemKind kind) const override;
    bool showFoundItem(search::ItemKind kind, qint64 id) override;

    // Writes what the memo list still holds: a memo being typed, or rows whose
    // earlier write failed. Throws data::DbError when the database refuses.
    void writePendingEdits();

    // --- the handlers, callable as the events call them; each throws what the
    // database throws (the events run them under the program's guard) ---
    // The panel came to the front: the tree takes the focus, and an empty list is
    // loaded with the selected group's memos.
    void activate();
    // Lists the memos filed directly in group `groupId`, best fitted.
    void showMemosOfGroup(qint64 groupId);
    // The jump from a reminder: lists just that memo (none when it was deleted).
    void showMemo(qint64 memoId);
    // "新备忘录" and the tree menu's "新增备忘录": a memo in the tree's selected group,
    // stored at once and shown at the end of the list.
    void addMemo();
    // "删除备忘录": deletes the memo the grid shows as current, at once, without a question.
    void deleteCurrentMemo();
    // Lists the memos whose reminder falls on `day`, at any time, from every group.
    void showMemosOfDay(const QDate &day);
    // "查找": lists the memos of every group whose chosen field contains the text.
    void searchMemos();
    // The "序号" cell of a row as displayed.
    QString rowNumberText(int displayRow) const;

private:
    void buildLayout(const platform::Clock &clock);
    void buildToolBar();
    void buildGridColumns();
    void wireCommands();
    // The group of the tree's selected node; none when no node is selected.
    std::optional<qint64> selectedGroupId() const;
    // Files a new memo under the tree's selected group, dated the day it is entered.
    void fileNewMemo();
    void reportError(const QString &message);

    data::Connection &connection_;
    platform::MessageBoxes &boxes_;
    const platform::Clock &clock_;
    QWidget *owner_;           // the main window: owner of the boxes
    common::GroupTreeCommands *treeCommands_ = nullptr; // the tree's commands, once attached
    store::MemoStore store_;

    QToolBar *toolBar_ = nullptr;
    QToolButton *newGroupButton_ = nullptr;
    QToolButton *deleteGroupButton_ = nullptr;
    QToolButton *newMemoButton_ = nullptr;
    QToolButton *deleteMemoButton_ = nullptr;
    QComboBox *searchField_ = nullptr;
    QLineEdit *searchText_ = nullptr;
    QPushButton *searchButton_ = nullptr;
    controls::MonthCalendar *calendar_ = nullptr;
    controls::GroupTree *groupTree_ = nullptr;
    controls::DataGrid *memoGrid_ = nullptr;
    MemoEditor *editor_ = nullptr;
};

} // namespace memos
