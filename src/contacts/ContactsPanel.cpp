#include "ContactsPanel.h"

#include "ContactFields.h"
#include "ContactLogs.h"
#include "ContactRecordOpener.h"
#include "RecordTab.h"
#include "common/GroupTreeCommands.h"
#include "controls/ControlPictures.h"
#include "controls/DataGrid.h"
#include "controls/GroupTree.h"
#include "controls/PanelToolBar.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "store/ItemPlaces.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace contacts {

const QStringList &ContactsPanel::searchFields()
{
    static const QStringList fields = [] {
        QStringList list{QString()};
        for (const ContactField *field : contactFieldsBy(&ContactField::searchItem))
            list << field->columnName();
        return list;
    }();
    return fields;
}

ContactsPanel::ContactsPanel(data::Connection &connection, data::ScratchQuery &scratch, ContactServices services,
                             QWidget *parent)
    : QWidget(parent), connection_(connection), boxes_(services.boxes), owner_(window()), contacts_(connection, scratch)
{
    setObjectName(QStringLiteral("gb_Cus"));
    logs_ = std::make_unique<ContactLogs>(connection, services.boxes, services.fileDialog, services.shell,
                                          services.clock, owner_);
    buildLayout(services);
    treeCommands_ = std::make_unique<common::GroupTreeCommands>(*groupTree_, scratch, boxes_, owner_,
                                                                common::GroupTreeCommands::contactSettings());
    opener_ = std::make_unique<ContactRecordOpener>(
        contacts_.contacts(), *groupTree_,
        [this] { listGroup(controls::GroupTree::groupId(groupTree_->selectedNode())); }, boxes_,
        services.clock, owner_);

    contacts_.contacts().setReaction(data::Reaction::AfterScroll, [this](data::Dataset &) { showCurrentContact(); });
    wireCommands();
}

ContactsPanel::~ContactsPanel() = default;

void ContactsPanel::reportError(const QString &message)
{
    boxes_.showError(owner_, message);
}

// --- layout ---

void ContactsPanel::buildLayout(ContactServices services)
{
    toolBar_ = controls::makePanelToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ContactToolBar"));
    newGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton11"), controls::ToolPicture::New,
                                        QStringLiteral("新组别"));
    deleteGroup_ = controls::addToolButton(toolBar_, QStringLiteral("RzToolButton12"), controls::ToolPicture::Delete,
                                           QStringLiteral("刪除组别"));
    toolBar_->addSeparator();
    newContact_ = controls::addToolButton(toolBar_, QStringLiteral("BtnNew"), controls::ToolPicture::New,
                                      QStringLiteral("新客户"));
    deleteContact_ = controls::addToolButton(toolBar_, QStringLiteral("BtnDelete"), controls::ToolPicture::Delete,
                                         QStringLiteral("删除客户"));
    QStringList searchItems{QString()}; // item 0 chooses no field
    for (const ContactField *field : contactFieldsBy(&ContactField::searchItem))
        searchItems << field->captionText();
    const controls::ToolBarSearch search =
        controls::addSearchFields(toolBar_, QStringLiteral("cb_Field"), searchItems, QStringLiteral("te_Search"));
    searchField_ = search.field;
    searchText_ = search.text;
    searchButton_ = controls::addToolButton(toolBar_, QStringLiteral("btn_Found"), controls::ToolPicture::Search,
                                         QStringLiteral("查找"));

    auto *treeSplitter = new QSplitter(Qt::Horizontal, this);
    treeSplitter->setObjectName(QStringLiteral("TreeSplitter"));
    treeSplitter->setChildrenCollapsible(false);
    groupTree_ = new controls::GroupTree(treeSplitter);
    groupTree_->setObjectName(QStringLiteral("tvwFolders"));
    groupTree_->setAccessibleName(QStringLiteral("客户分组"));

    auto *listSplitter = new QSplitter(Qt::Vertical, treeSplitter);
    listSplitter->setObjectName(QStringLiteral("ListSplitter"));
    listSplitter->setChildrenCollapsible(false);
    contactGrid_ = new controls::DataGrid(listSplitter);
    contactGrid_->setObjectName(QStringLiteral("ContactGrid"));
    contactGrid_->view()->setObjectName(QStringLiteral("GV_CUSHF"));
    contactGrid_->view()->setAccessibleName(QStringLiteral("客户列表"));
    buildGridColumns();
    contactGrid_->setDataset(&contacts_.contacts());
    contactGrid_->setRowDragEnabled(true);
    contactGrid_->setErrorHandler([this](const QString &message) { reportError(message); });

    pages_ = new QTabWidget(listSplitter);
    pages_->setObjectName(QStringLiteral("cxPageControl1"));
    recordTab_ = new RecordTab(contacts_.contacts(), services.shell, boxes_, services.clock, pages_);
    recordTab_->setErrorHandler([this](const QString &message) { reportError(message); });
    recordTab_->setEnabled(false); // until a contact is listed
    pages_->addTab(recordTab_, QStringLiteral("客户资料"));
    pages_->addTab(logs_->callPage(), QStringLiteral("通话记录"));
    pages_->addTab(logs_->visitPage(), QStringLiteral("拜访记录"));
    pages_->addTab(logs_->filePage(), QStringLiteral("文件资料"));
    pages_->setCurrentWidget(recordTab_);

    listSplitter->addWidget(contactGrid_);
    listSplitter->addWidget(pages_);
    listSplitter->setStretchFactor(1, 1);
    listSplitter->setSizes({144, 600});

    treeSplitter->addWidget(groupTree_);
    treeSplitter->addWidget(listSplitter);
    treeSplitter->setStretchFactor(1, 1);
    treeSplitter->setSizes({200, 1000});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar_);
    layout->addWidget(treeSplitter, 1);
}

void ContactsPanel::buildGridColumns()
{
    controls::GridColumn number;
    number.caption = QStringLiteral("序号");
    number.objectName = QStringLiteral("GV_CUSHFColumn1");
    number.editable = false;
    number.filterable = false;
    number.displayText = [this](const controls::DataGrid &, int displayRow) {
        return rowNumberText(displayRow);
    };
    contactGrid_->addColumn(number);

    for (const ContactField *field : contactFieldsBy(&ContactField::gridColumn)) {
        controls::GridColumn column;
        column.caption = field->captionText();
        column.fieldName = field->columnName();
        column.objectName = QStringLiteral("GV_CUSHF") + column.fieldName;
        column.editable = false;
        contactGrid_->addColumn(column);
    }
}

void ContactsPanel::wireCommands()
{
    using platform::guarded;
    connect(newGroup_, &QToolButton::clicked, treeCommands_.get(), &common::GroupTreeCommands::addGroup);
    connect(deleteGroup_, &QToolButton::clicked, treeCommands_.get(), &common::GroupTreeCommands::deleteGroup);
    treeCommands_->setSelectionReaction([this](qint64 groupId) { listGroup(groupId); });
    treeCommands_->setNewRowCommand([this] { addContact(); }); // the tree menu's "新增客户"
    treeCommands_->setBeforeDelete([this] { writePendingEdits(); });
    connect(newContact_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { addContact(); }));
    connect(contactGrid_, &controls::DataGrid::cellDoubleClicked, this,
            guarded(boxes_, owner_, [this] { editCurrentContact(); }));
    // Queued: the grid tells of its rows from inside the list's own work.
    connect(contactGrid_, &controls::DataGrid::currentRowChanged, this,
            guarded(boxes_, owner_, [this] { followContactGrid(); }), Qt::QueuedConnection);
    connect(deleteContact_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { deleteContact(); }));
    connect(searchButton_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { search(); }));
    groupTree_->setAcceptDrop([this] { return acceptsContactDrop(); });
    groupTree_->setErrorHandler([this](const QString &message) { reportError(message); });
    connect(groupTree_, &controls::GroupTree::rowDropped, this,
            guarded(boxes_, owner_, [this](const QPoint &pos) { moveContactToGroupAt(pos); }));
}

// --- the list ---

void ContactsPanel::writePendingEdits()
{
    logs_->store().writeUnwritten();
    store::writeUnwritten(contacts_.contacts());
}

void ContactsPanel::openContactList()
{
    contacts_.contacts().open();
    followOpenedList();
}

void ContactsPanel::followOpenedList()
{
    if (contacts_.contacts().isEmpty())
        showCurrentContact();
}

std::vector<common::ClosingDataset> ContactsPanel::closingDatasets()
{
    return {{&logs_->fileLog(), QStringLiteral("文件资料")},
            {&logs_->visitLog(), QStringLiteral("拜访记录")},
            {&logs_->callLog(), QStringLiteral("通话记录")},
            {&contacts_.contacts(), QStringLiteral("客户资料")}};
}

std::vector<data::Dataset *> ContactsPanel::datasetsPausedDuringLoads()
{
    return {&contacts_.contacts(), &logs_->callLog(), &logs_->fileLog(), &logs_->visitLog()};
}

void ContactsPanel::loadDatabase()
{
    treeCommands_->load();
}

void ContactsPanel::showDatabaseAgain()
{
    // The list's own statement (a group or a search) when its group is still there;
    // else the root the tree now shows.
    if (treeCommands_->reload())
        openContactList();
    else
        listGroup(common::GroupTreeCommands::kRootGroupId);
}

bool ContactsPanel::showsFoundItemsOf(search::ItemKind kind) const
{
    using search::ItemKind;
    return kind == ItemKind::Contact || kind == ItemKind::Call || kind == ItemKind::Visit || kind == ItemKind::File
        || kind == ItemKind::ContactGroup;
}

bool ContactsPanel::showFoundItem(search::ItemKind kind, qint64 id)
{
    using search::ItemKind;
    if (kind == ItemKind::ContactGroup) {
        if (!treeCommands_->showGroup(id))
            return false;
        groupTree_->setFocus();
        return true;
    }
    std::optional<store::ContactLog> log;
    if (kind == ItemKind::Call)
        log = store::ContactLog::Calls;
    else if (kind == ItemKind::Visit)
        log = store::ContactLog::Visits;
    else if (kind == ItemKind::File)
        log = store::ContactLog::Files;
    const std::optional<qint64> contact = log ? store::contactOfLogRow(connection_, *log, id) : id;
    const std::optional<qint64> group = contact ? store::groupOfContact(connection_, *contact) : std::nullopt;
    if (!group || !treeCommands_->showGroup(*group) || !contactGrid_->goToRowWith(store::ContactStore::kCodeField, *contact))
        return false;
    if (!log) {
        pages_->setCurrentWidget(recordTab_);
        contactGrid_->setFocus();
        return true;
    }
    pages_->setCurrentWidget(logs_->pageOf(*log));
    return logs_->goToRow(*log, id);
}

void ContactsPanel::listGroup(qint64 groupId)
{
    {
        const data::ReactionDetached detached(contacts_.contacts(), data::Reaction::AfterScroll);
        contacts_.listGroup(groupId);
        if (contacts_.contacts().controlsDisabled()) // the grid shows the rows once the window enables it again
            QTimer::singleShot(0, contactGrid_, &controls::DataGrid::bestFit);
        else
            contactGrid_->bestFit();
    }
    contacts_.contacts().runReaction(data::Reaction::AfterScroll);
}

QString ContactsPanel::rowNumberText(int displayRow) const
{
    return controls::rowNumberText(*contactGrid_, displayRow);
}

void ContactsPanel::showCurrentContact()
{
    // Only a contact the list shows: one its filter hides is neither shown nor changed.
    // Without one the editors show nothing by themselves, and the tab's buttons, which
    // act on the contact, are off with them.
    const bool hasContact = contactGrid_->showsCurrentRow();
    showingContact_ = hasContact;
    recordTab_->setEnabled(hasContact);
    logs_->reload(hasContact ? std::optional<qint64>(contacts_.currentCode()) : std::nullopt);
}

void ContactsPanel::followContactGrid()
{
    // A closed list (the connection was closed meanwhile) has nothing to follow.
    if (contacts_.contacts().isOpen() && contactGrid_->showsCurrentRow() != showingContact_)
        contacts_.contacts().runReaction(data::Reaction::AfterScroll);
}

void ContactsPanel::search()
{
    const int item = searchField_->currentIndex();
    const QString text = searchText_->text();
    if (item <= 0 || text.isEmpty())
        return;
    contacts_.search(searchFields().at(item), text);
    followOpenedList();
}

void ContactsPanel::deleteContact()
{
    if (!contactGrid_->showsCurrentRow()) // an empty list, or one whose filter hides every contact
        return;
    if (boxes_.ask(owner_, QStringLiteral("删除确认"), QStringLiteral("确定要删除该客户所有资料吗？"),
                   platform::MessageBoxes::OkCancel, platform::MessageBoxes::Icon::Question)
        != platform::MessageBoxes::Button::Ok)
        return;
    // A log row still being edited is written first, so the store's delete removes
    // it too instead of the next reload writing it back for a contact that is gone.
    writePendingEdits();
    const data::Bookmark contact = contacts_.contacts().bookmark();
    try {
        contacts_.deleteCurrentWithLogs();
    } catch (...) {
        showStoredContactsAt(contact);
        throw;
    }
}

void ContactsPanel::showStoredContactsAt(const data::Bookmark &contact)
{
    // The list may still hold the delete, or show it as done though the file was rolled
    // back; it holds nothing else, the edits having been written first.
    data::Dataset &list = contacts_.contacts();
    {
        const data::ReactionDetached noScroll(list, data::Reaction::AfterScroll);
        contacts_.rereadDroppingChanges();
    }
    if (list.bookmarkValid(contact))
        list.gotoBookmark(contact);
    else
        list.runReaction(data::Reaction::AfterScroll);
}

void ContactsPanel::addContact()
{
    opener_->openForNewContact();
}

void ContactsPanel::editCurrentContact()
{
    if (!contactGrid_->showsCurrentRow())
        return;
    opener_->openForCurrentContact();
}

bool ContactsPanel::acceptsContactDrop() const
{
    return groupTree_->nodes().rowCount() > 0 && groupTree_->selectedNode().isValid();
}

void ContactsPanel::moveContactToGroupAt(const QPoint &pos)
{
    const QModelIndex node = groupTree_->nodeAt(pos);
    if (!node.isValid() || !contactGrid_->showsCurrentRow())
        return;
    // A record-tab edit goes in before the move, which reopens the list.
    contacts_.moveCurrentTo(controls::GroupTree::groupId(node));
    followOpenedList();
}

} // namespace contacts
