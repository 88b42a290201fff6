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
#include "data/ScratchQuery.h"
#include "data/SqlText.h"
#include "data/Transaction.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"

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

namespace {

const QString kCodeField = QStringLiteral("CUSHF_CDE");

// Writes what a dataset still holds: a row being edited, or rows whose write failed.
void writeOutstanding(data::Dataset &dataset)
{
    if (dataset.isOpen() && dataset.hasUnwrittenChanges())
        dataset.writePendingRows();
}

} // namespace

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
    : QWidget(parent), scratch_(scratch), boxes_(services.boxes), owner_(window()),
      Cushf_Quy_(connection, data::WriteMode::Batch, QStringLiteral("Cushf_Quy"))
{
    setObjectName(QStringLiteral("gb_Cus"));
    logs_ = std::make_unique<ContactLogs>(connection, services.boxes, services.fileDialog, services.shell,
                                          services.clock, owner_);
    buildLayout(services);
    treeCommands_ = std::make_unique<common::GroupTreeCommands>(*tvwFolders_, scratch_, boxes_, owner_,
                                                                common::GroupTreeCommands::contactSettings());
    opener_ = std::make_unique<ContactRecordOpener>(
        Cushf_Quy_, *tvwFolders_,
        [this] { tvwFoldersChange(controls::GroupTree::groupId(tvwFolders_->selectedNode())); }, boxes_,
        services.clock, owner_);

    // A record-tab edit is written as soon as it is posted (moving to another contact
    // posts), and before the list closes for a reload, so no edit is dropped.
    Cushf_Quy_.setReaction(data::Reaction::AfterPost, [](data::Dataset &list) { list.writePendingRows(); });
    Cushf_Quy_.setReaction(data::Reaction::BeforeClose, [](data::Dataset &list) { writeOutstanding(list); });
    Cushf_Quy_.setReaction(data::Reaction::AfterScroll, [this](data::Dataset &) { Cushf_QuyAfterScroll(); });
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
    BtnNew_ = controls::addToolButton(toolBar_, QStringLiteral("BtnNew"), controls::ToolPicture::New,
                                      QStringLiteral("新客户"));
    BtnDelete_ = controls::addToolButton(toolBar_, QStringLiteral("BtnDelete"), controls::ToolPicture::Delete,
                                         QStringLiteral("删除客户"));
    QStringList searchItems{QString()}; // item 0 chooses no field
    for (const ContactField *field : contactFieldsBy(&ContactField::searchItem))
        searchItems << field->captionText();
    const controls::ToolBarSearch search =
        controls::addSearchFields(toolBar_, QStringLiteral("cb_Field"), searchItems, QStringLiteral("te_Search"));
    cb_Field_ = search.field;
    te_Search_ = search.text;
    btn_Found_ = controls::addToolButton(toolBar_, QStringLiteral("btn_Found"), controls::ToolPicture::Search,
                                         QStringLiteral("查找"));

    auto *treeSplitter = new QSplitter(Qt::Horizontal, this);
    treeSplitter->setObjectName(QStringLiteral("TreeSplitter"));
    treeSplitter->setChildrenCollapsible(false);
    tvwFolders_ = new controls::GroupTree(treeSplitter);
    tvwFolders_->setObjectName(QStringLiteral("tvwFolders"));
    tvwFolders_->setAccessibleName(QStringLiteral("客户分组"));

    auto *listSplitter = new QSplitter(Qt::Vertical, treeSplitter);
    listSplitter->setObjectName(QStringLiteral("ListSplitter"));
    listSplitter->setChildrenCollapsible(false);
    GV_CUSHF_ = new controls::DataGrid(listSplitter);
    GV_CUSHF_->setObjectName(QStringLiteral("ContactGrid"));
    GV_CUSHF_->view()->setObjectName(QStringLiteral("GV_CUSHF"));
    GV_CUSHF_->view()->setAccessibleName(QStringLiteral("客户列表"));
    buildGridColumns();
    GV_CUSHF_->setDataset(&Cushf_Quy_);
    GV_CUSHF_->setRowDragEnabled(true);
    GV_CUSHF_->setErrorHandler([this](const QString &message) { reportError(message); });

    cxPageControl1_ = new QTabWidget(listSplitter);
    cxPageControl1_->setObjectName(QStringLiteral("cxPageControl1"));
    recordTab_ = new RecordTab(Cushf_Quy_, services.shell, boxes_, services.clock, cxPageControl1_);
    recordTab_->setErrorHandler([this](const QString &message) { reportError(message); });
    recordTab_->setEnabled(false); // until a contact is listed
    cxPageControl1_->addTab(recordTab_, QStringLiteral("客户资料"));
    cxPageControl1_->addTab(logs_->callPage(), QStringLiteral("通话记录"));
    cxPageControl1_->addTab(logs_->visitPage(), QStringLiteral("拜访记录"));
    cxPageControl1_->addTab(logs_->filePage(), QStringLiteral("文件资料"));
    cxPageControl1_->setCurrentWidget(recordTab_);

    listSplitter->addWidget(GV_CUSHF_);
    listSplitter->addWidget(cxPageControl1_);
    listSplitter->setStretchFactor(1, 1);
    listSplitter->setSizes({144, 600});

    treeSplitter->addWidget(tvwFolders_);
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
        return GV_CUSHFColumn1GetDisplayText(displayRow);
    };
    GV_CUSHF_->addColumn(number);

    for (const ContactField *field : contactFieldsBy(&ContactField::gridColumn)) {
        controls::GridColumn column;
        column.caption = field->captionText();
        column.fieldName = field->columnName();
        column.objectName = QStringLiteral("GV_CUSHF") + column.fieldName;
        column.editable = false;
        GV_CUSHF_->addColumn(column);
    }
}

void ContactsPanel::wireCommands()
{
    using platform::guarded;
    connect(newGroup_, &QToolButton::clicked, treeCommands_.get(), &common::GroupTreeCommands::addGroup);
    connect(deleteGroup_, &QToolButton::clicked, treeCommands_.get(), &common::GroupTreeCommands::deleteGroup);
    treeCommands_->setSelectionReaction([this](qint64 groupId) { tvwFoldersChange(groupId); });
    treeCommands_->setNewRowCommand([this] { N2Click(); });
    treeCommands_->setBeforeDelete([this] { writePendingEdits(); });
    connect(BtnNew_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { BtnNewClick(); }));
    connect(GV_CUSHF_, &controls::DataGrid::cellDoubleClicked, this,
            guarded(boxes_, owner_, [this] { GV_CUSHFCellDblClick(); }));
    // Queued: the grid tells of its rows from inside the list's own work.
    connect(GV_CUSHF_, &controls::DataGrid::currentRowChanged, this,
            guarded(boxes_, owner_, [this] { followContactGrid(); }), Qt::QueuedConnection);
    connect(BtnDelete_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { BtnDeleteClick(); }));
    connect(btn_Found_, &QToolButton::clicked, this, guarded(boxes_, owner_, [this] { btn_FoundClick(); }));
    tvwFolders_->setAcceptDrop([this] { return tvwFoldersDragOver(); });
    tvwFolders_->setErrorHandler([this](const QString &message) { reportError(message); });
    connect(tvwFolders_, &controls::GroupTree::rowDropped, this,
            guarded(boxes_, owner_, [this](const QPoint &pos) { tvwFoldersDragDrop(pos); }));
}

// --- the list ---

void ContactsPanel::writePendingEdits()
{
    writeOutstanding(logs_->callLog());
    writeOutstanding(logs_->visitLog());
    writeOutstanding(logs_->fileLog());
    writeOutstanding(Cushf_Quy_);
}

void ContactsPanel::openContactList()
{
    Cushf_Quy_.open();
    if (Cushf_Quy_.isEmpty())
        Cushf_QuyAfterScroll();
}

void ContactsPanel::tvwFoldersChange(qint64 groupId)
{
    {
        const data::ReactionDetached detached(Cushf_Quy_, data::Reaction::AfterScroll);
        Cushf_Quy_.close();
        Cushf_Quy_.clearSql();
        Cushf_Quy_.addSql(QStringLiteral("SELECT * FROM CUSHF WHERE CUSHF_GUP_ID=") + QString::number(groupId));
        Cushf_Quy_.open();
        if (Cushf_Quy_.controlsDisabled()) // the grid shows the rows once the window enables it again
            QTimer::singleShot(0, GV_CUSHF_, &controls::DataGrid::bestFit);
        else
            GV_CUSHF_->bestFit();
    }
    Cushf_Quy_.runReaction(data::Reaction::AfterScroll);
}

QString ContactsPanel::GV_CUSHFColumn1GetDisplayText(int displayRow) const
{
    return controls::rowNumberText(*GV_CUSHF_, displayRow);
}

void ContactsPanel::Cushf_QuyAfterScroll()
{
    // Only a contact the list shows: one its filter hides is neither shown nor changed.
    // Without one the editors show nothing by themselves, and the tab's buttons, which
    // act on the contact, are off with them.
    const bool hasContact = GV_CUSHF_->showsCurrentRow();
    showingContact_ = hasContact;
    recordTab_->setEnabled(hasContact);
    logs_->reload(hasContact ? std::optional<qint64>(Cushf_Quy_.asInteger(kCodeField)) : std::nullopt);
}

void ContactsPanel::followContactGrid()
{
    // A closed list (the connection was closed meanwhile) has nothing to follow.
    if (Cushf_Quy_.isOpen() && GV_CUSHF_->showsCurrentRow() != showingContact_)
        Cushf_Quy_.runReaction(data::Reaction::AfterScroll);
}

void ContactsPanel::btn_FoundClick()
{
    const int item = cb_Field_->currentIndex();
    const QString text = te_Search_->text();
    if (item <= 0 || text.isEmpty())
        return;
    data::refuseNul(text, QStringLiteral("查找内容")); // before the list closes
    Cushf_Quy_.close();
    Cushf_Quy_.clearSql();
    Cushf_Quy_.addSql(QStringLiteral("SELECT * FROM CUSHF WHERE 1=1 and"));
    Cushf_Quy_.addSql(searchFields().at(item) + QStringLiteral(" LIKE ")
                      + data::sqlQuoted(QLatin1Char('%') + text + QLatin1Char('%')));
    openContactList();
}

void ContactsPanel::BtnDeleteClick()
{
    if (!GV_CUSHF_->showsCurrentRow()) // an empty list, or one whose filter hides every contact
        return;
    if (boxes_.ask(owner_, QStringLiteral("删除确认"), QStringLiteral("确定要删除该客户所有资料吗？"),
                   platform::MessageBoxes::OkCancel, platform::MessageBoxes::Icon::Question)
        != platform::MessageBoxes::Button::Ok)
        return;
    // A log row still being edited is written first, so the statements below remove
    // it too instead of the next reload writing it back for a contact that is gone.
    writePendingEdits();
    const data::Bookmark contact = Cushf_Quy_.bookmark();
    const QString code = QString::number(Cushf_Quy_.asInteger(kCodeField));
    // The contact goes only together with its logs: one transaction, all or nothing.
    try {
        data::Transaction transaction(Cushf_Quy_.connection());
        scratch_.execute(QStringLiteral("DELETE FROM CUSCAL WHERE CUSCAL_CDE=") + code);
        scratch_.execute(QStringLiteral("DELETE FROM CUSFLE WHERE CUSFLE_CDE=") + code);
        scratch_.execute(QStringLiteral("DELETE FROM CUSVST WHERE CUSVST_CDE=") + code);
        Cushf_Quy_.deleteRow();
        Cushf_Quy_.writePendingRows();
        transaction.commit();
    } catch (...) {
        showStoredContactsAt(contact);
        throw;
    }
}

void ContactsPanel::showStoredContactsAt(const data::Bookmark &contact)
{
    // The list may still hold the delete, or show it as done though the file was rolled
    // back; it holds nothing else, the edits having been written first. It is read
    // again without writing, so no later write removes the contact without its logs.
    {
        const data::ReactionDetached noWrite(Cushf_Quy_, data::Reaction::BeforeClose);
        const data::ReactionDetached noScroll(Cushf_Quy_, data::Reaction::AfterScroll);
        Cushf_Quy_.close();
        Cushf_Quy_.open();
    }
    if (Cushf_Quy_.bookmarkValid(contact))
        Cushf_Quy_.gotoBookmark(contact);
    else
        Cushf_Quy_.runReaction(data::Reaction::AfterScroll);
}

void ContactsPanel::BtnNewClick()
{
    opener_->BtnNewClick();
}

void ContactsPanel::N2Click()
{
    BtnNewClick();
}

void ContactsPanel::GV_CUSHFCellDblClick()
{
    if (!GV_CUSHF_->showsCurrentRow())
        return;
    opener_->GV_CUSHFCellDblClick();
}

bool ContactsPanel::tvwFoldersDragOver() const
{
    return tvwFolders_->nodes().rowCount() > 0 && tvwFolders_->selectedNode().isValid();
}

void ContactsPanel::tvwFoldersDragDrop(const QPoint &pos)
{
    const QModelIndex node = tvwFolders_->nodeAt(pos);
    if (!node.isValid() || !GV_CUSHF_->showsCurrentRow())
        return;
    // A record-tab edit goes in before the move, which reopens the list.
    writeOutstanding(Cushf_Quy_);
    scratch_.execute(QStringLiteral("UPDATE CUSHF SET CUSHF_GUP_ID=") + QString::number(controls::GroupTree::groupId(node))
                     + QStringLiteral(" WHERE CUSHF_CDE=") + QString::number(Cushf_Quy_.asInteger(kCodeField)));
    Cushf_Quy_.close();
    openContactList();
}

} // namespace contacts
