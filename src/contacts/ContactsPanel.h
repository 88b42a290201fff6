// The contacts panel gb_Cus: its toolbar across the top, the contact group tree on the
// left and, on the right, the contact list of the selected group (or of a search over
// every group) above the detail pages: the record tab and the call, visit and file logs
// of the current contact. A contact row dragged onto a tree node moves it to that group.
//
// The panel owns its widgets, the contact store (the list Cushf_Quy and its commands),
// the logs and the tree's commands; it uses (never owns) the connection, the scratch
// query and the platform services, which must outlive it. Every user command runs under the program's guard:
// an error ends the command and is shown in the standard error box.
#pragma once

#include "common/ModulePanel.h"
#include "store/ContactStore.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace common {
class GroupTreeCommands;
}
namespace controls {
class DataGrid;
class GroupTree;
}
namespace data {
class ScratchQuery;
}
namespace platform {
class Clock;
class FileDialog;
class MessageBoxes;
class Shell;
}

namespace contacts {

class ContactLogs;
class ContactRecordOpener;
class RecordTab;

// The platform services the panel hands on to its parts.
struct ContactServices {
    platform::MessageBoxes &boxes;
    platform::FileDialog &fileDialog;
    platform::Shell &shell;
    platform::Clock &clock;
};

class ContactsPanel : public QWidget, public common::ModulePanel {
    Q_OBJECT

public:
    // The fields that the search box's items choose, by index; item 0 chooses none.
    static const QStringList &searchFields();

    // `parent` must already belong to the main window: the panel's boxes are owned by it.
    ContactsPanel(data::Connection &connection, data::ScratchQuery &scratch, ContactServices services,
                  QWidget *parent);
    ~ContactsPanel() override;

    controls::GroupTree *tree() const { return groupTree_; }
    common::GroupTreeCommands &treeCommands() const { return *treeCommands_; }
    QToolBar *toolBar() const { return toolBar_; }
    QToolButton *newGroupButton() const { return newGroup_; }
    QToolButton *deleteGroupButton() const { return deleteGroup_; }
    QToolButton *newContactButton() const { return newContact_; }
    QToolButton *deleteContactButton() const { return deleteContact_; }
    QComboBox *searchField() const { return searchField_; }
    QLineEdit *searchText() const { return searchText_; }
    QToolButton *searchButton() const { return searchButton_; }
    controls::DataGrid *contactGrid() const { return contactGrid_; }
    QTabWidget *pages() const { return pages_; }
    RecordTab *recordTab() const { return recordTab_; }

    data::Dataset &contactList() { return contacts_.contacts(); }
    ContactLogs &logs() const { return *logs_; }

    // Writes what the logs and the contact list still hold: a row being typed, or rows
    // whose earlier write failed. A command that deletes rows runs it first, so no
    // edit is left to be written later against a row that is gone. Throws
    // data::DbError when the database refuses.
    void writePendingEdits();

    // Opens the list again with its statement after it was closed (a move, a restore);
    // an empty result also empties the logs (opening an empty list runs no after-scroll).
    void openContactList();

    // The main window's questions: at the close the logs are written, then an edit on
    // the record tab; the list and the logs stop while lists load; the group tree is
    // loaded first, and after a restore it is built again with the list.
    std::vector<common::ClosingDataset> closingDatasets() override;
    std::vector<data::Dataset *> datasetsPausedDuringLoads() override;
    void loadDatabase() override;
    void showDatabaseAgain() override;
    bool showsFoundItemsOf(search::ItemKind kind) const override;
    bool showFoundItem(search::ItemKind kind, qint64 id) override;

    // --- the commands, callable as the buttons, the tree and the grid call them; each
    // throws what the database throws (those run them under the program's guard) ---
    // Lists the contacts filed directly in group `groupId`, best fitted, with the logs
    // of the first one.
    void listGroup(qint64 groupId);
    // The "序号" cell of a row as displayed.
    QString rowNumberText(int displayRow) const;
    // Shows the current contact on the record tab and its logs; nothing at all when the
    // list shows no row (it is empty, or its filter hides every contact).
    void showCurrentContact();
    // Lists the contacts of every group whose chosen field contains the search text.
    void search();
    // After the question, deletes the current contact with its calls, visits and files.
    void deleteContact();
    // "新客户": the record dialog for a new contact in the tree's selected group.
    void addContact();
    // A double click on a list row: the record dialog for the contact the list is on.
    void editCurrentContact();
    // Whether a contact row may be dropped on the tree.
    bool acceptsContactDrop() const;
    // Moves the current contact into the group of the node at `pos` (the tree's
    // viewport coordinates) and reopens the list with its statement.
    void moveContactToGroupAt(const QPoint &pos);

private:
    void buildLayout(ContactServices services);
    void buildGridColumns();
    void wireCommands();
    // The grid's filter showed or hid the current contact without moving the list:
    // the record tab and the logs follow.
    void followContactGrid();
    void showStoredContactsAt(const data::Bookmark &contact); // after a failed delete
    // The list was opened: an empty one also empties the logs (opening an empty list
    // runs no after-scroll).
    void followOpenedList();
    void reportError(const QString &message);

    data::Connection &connection_;
    platform::MessageBoxes &boxes_;
    QWidget *owner_;               // the main window: owner of the boxes
    store::ContactStore contacts_; // the contact list and its commands
    std::unique_ptr<ContactLogs> logs_;
    std::unique_ptr<common::GroupTreeCommands> treeCommands_;
    std::unique_ptr<ContactRecordOpener> opener_;
    bool showingContact_ = false;  // the record tab and the logs show the current contact

    QToolBar *toolBar_ = nullptr;
    QToolButton *newGroup_ = nullptr;
    QToolButton *deleteGroup_ = nullptr;
    QToolButton *newContact_ = nullptr;
    QToolButton *deleteContact_ = nullptr;
    QComboBox *searchField_ = nullptr;
    QLineEdit *searchText_ = nullptr;
    QToolButton *searchButton_ = nullptr;
    controls::GroupTree *groupTree_ = nullptr;
    controls::DataGrid *contactGrid_ = nullptr;
    QTabWidget *pages_ = nullptr;
    RecordTab *recordTab_ = nullptr;
};

} // namespace contacts
