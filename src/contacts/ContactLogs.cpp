// The contact logs: the three tab pages over the log store and the toolbar commands. Every
// command a button or a double click starts runs under the standard error box, so an
// engine error ends it at the failing step.
#include "ContactLogs.h"

#include "common/AttachmentChooser.h"
#include "common/RowDeleteQuestion.h"
#include "controls/BoundComboBox.h"
#include "controls/BoundDateEdit.h"
#include "controls/BoundMemo.h"
#include "controls/BoundTextEdit.h"
#include "controls/BoundTimeEdit.h"
#include "controls/DataGrid.h"
#include "controls/PanelToolBar.h"
#include "data/Dataset.h"
#include "platform/Clock.h"
#include "desktop/FileDialog.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "desktop/Shell.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace contacts {

using Boxes = platform::MessageBoxes;
using controls::DataGrid;
using data::Dataset;
using store::ContactLog;

namespace {

// Heights of the editor areas above the call and visit grids when the pages open.
constexpr int kCallEditorsHeight = 153;
constexpr int kVisitEditorsHeight = 216;

// A caption beside an editor; it names the editor for screen readers too.
QLabel *captionFor(controls::BoundEditor *editor, const QString &caption, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(editor);
    editor->setLabel(caption);
    return label;
}

// A page of a fixed editor area above a grid, the two parted by a splitter; the grid
// takes whatever height the page gains.
QSplitter *editorsAboveGrid(QWidget *editors, DataGrid *grid, int editorsHeight)
{
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(editors);
    splitter->addWidget(grid);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({editorsHeight, grid->sizeHint().height()});
    return splitter;
}

} // namespace

ContactLogs::ContactLogs(data::Connection &connection, Boxes &boxes, platform::FileDialog &fileDialog,
                         platform::Shell &shell, platform::Clock &clock, QWidget *owner)
    : boxes_(boxes), fileDialog_(fileDialog), shell_(shell), clock_(clock), owner_(owner), store_(connection)
{
    buildCallPage();
    buildVisitPage();
    buildFilePage();
    updateEditability();
}

ContactLogs::~ContactLogs()
{
    // The bound controls go before the datasets they observe.
    delete callPage_.data();
    delete visitPage_.data();
    delete filePage_.data();
}

// --- reloading ---

void ContactLogs::reload(std::optional<qint64> contactCode)
{
    try {
        store_.showContact(contactCode);
    } catch (...) {
        updateEditability(); // as far as the logs were reloaded
        throw;
    }
    updateEditability();
}

// The grids' own editing works only while their log belongs to a contact: a row typed
// into an empty log without one would be stored for nobody. (The editors need no such
// rule: without a contact the log is empty, and they have no row to edit.)
void ContactLogs::updateEditability()
{
    if (callGrid_)
        callGrid_->setEditable(store_.contactOf(ContactLog::Calls).has_value());
    if (visitGrid_) {
        visitGrid_->setEditable(store_.contactOf(ContactLog::Visits).has_value());
        visitGrid_->setKeyboardInsert(store_.contactOf(ContactLog::Visits).has_value());
    }
}

QWidget *ContactLogs::pageOf(ContactLog log) const
{
    switch (log) {
    case ContactLog::Calls:
        return callPage_;
    case ContactLog::Visits:
        return visitPage_;
    case ContactLog::Files:
        break;
    }
    return filePage_;
}

bool ContactLogs::goToRow(ContactLog log, qint64 id)
{
    static const QString idFields[] = {QStringLiteral("CUSCAL_ID"), QStringLiteral("CUSVST_ID"), QStringLiteral("CUSFLE_ID")};
    DataGrid *grid = gridOf(log);
    if (!grid || !grid->goToRowWith(idFields[int(log)], id))
        return false;
    grid->setFocus();
    return true;
}

controls::DataGrid *ContactLogs::gridOf(ContactLog log) const
{
    switch (log) {
    case ContactLog::Calls:
        return callGrid_;
    case ContactLog::Visits:
        return visitGrid_;
    case ContactLog::Files:
        return fileGrid_;
    }
    return nullptr;
}

bool ContactLogs::showsRow(ContactLog log)
{
    const DataGrid *grid = gridOf(log);
    const Dataset &d = store_.log(log);
    return grid ? grid->showsCurrentRow() : d.isOpen() && d.currentRow() >= 0;
}

// --- commands ---

void ContactLogs::addCall()
{
    addDatedRow(ContactLog::Calls);
}

void ContactLogs::deleteCall()
{
    deleteCurrentRow(ContactLog::Calls);
}

void ContactLogs::addVisit()
{
    addDatedRow(ContactLog::Visits);
}

void ContactLogs::deleteVisit()
{
    deleteCurrentRow(ContactLog::Visits);
}

void ContactLogs::addFile()
{
    if (!store_.contactOf(ContactLog::Files))
        return;
    const std::optional<QString> chosen = common::chooseAttachment(fileDialog_, boxes_, owner_);
    if (chosen)
        store_.addFile(*chosen); // nothing when the logs lost their contact meanwhile
}

void ContactLogs::deleteFile()
{
    deleteCurrentRow(ContactLog::Files); // the reference only: the file stays on disk
}

void ContactLogs::openCurrentFile()
{
    const Dataset &d = store_.log(ContactLog::Files);
    if (!showsRow(ContactLog::Files))
        return;
    const QString path = d.asString(QStringLiteral("CUSFLE_FILE_NAM"));
    if (!path.isEmpty())
        shell_.open(owner_, path);
}

// A row dated today, without a time of day, stored at once with its other fields empty.
void ContactLogs::addDatedRow(ContactLog log)
{
    store_.addDatedRow(log, clock_.now().date());
}

void ContactLogs::deleteCurrentRow(ContactLog log)
{
    if (!showsRow(log)) // an empty log, or one whose grid shows no row
        return;
    if (!confirmDelete(common::kRowDeleteQuestion))
        return;
    store_.deleteCurrentRow(log);
}

bool ContactLogs::confirmDelete(const QString &question)
{
    return common::confirmRowDelete(boxes_, owner_, question);
}

void ContactLogs::reportError(const QString &message) const
{
    boxes_.showError(owner_, message);
}

void ContactLogs::connectCommand(QToolButton *button, void (ContactLogs::*command)())
{
    connect(button, &QToolButton::clicked, this,
            platform::guarded(boxes_, owner_, [this, command] { (this->*command)(); }));
}

// --- pages ---

QToolBar *ContactLogs::makeCommandBar(QWidget *parent, const QString &addName, void (ContactLogs::*add)(),
                                      const QString &deleteName, void (ContactLogs::*remove)())
{
    QToolBar *bar = controls::makePanelToolBar(parent);
    connectCommand(controls::addToolButton(bar, addName, controls::ToolPicture::New, QStringLiteral("新增")), add);
    connectCommand(controls::addToolButton(bar, deleteName, controls::ToolPicture::Delete, QStringLiteral("删除")),
                   remove);
    return bar;
}

// Each field not beside the one before it starts a row: its caption, then its editor,
// across the row unless the next field shares it. A memo's row takes the height left.
// The editors show the row the grid shows as current, and nothing while it shows none.
void ContactLogs::addEditors(ContactLog log, std::span<const LogField> fields, QWidget *area, QGridLayout &form)
{
    // Made in the table's order, which is their tab order, before their captions.
    std::vector<controls::BoundEditor *> editors;
    for (const LogField &field : fields) {
        controls::BoundEditor *editor = makeEditor(field, area);
        editor->setObjectName(QString::fromUtf16(field.editorName));
        if (field.editorWidth > 0)
            editor->setFixedWidth(field.editorWidth);
        if (!editors.empty())
            QWidget::setTabOrder(editors.back(), editor);
        editors.push_back(editor);
    }
    int row = -1;
    for (size_t index = 0; index < fields.size(); ++index) {
        const LogField &field = fields[index];
        controls::BoundEditor *editor = editors[index];
        QLabel *caption = captionFor(editor, field.captionText(), area);
        if (field.besidePrevious) {
            form.addWidget(caption, row, 2);
            form.addWidget(editor, row, 3);
            continue;
        }
        ++row;
        const bool memo = field.editor == LogEditorKind::Memo;
        form.addWidget(caption, row, 0, memo ? Qt::AlignTop : Qt::Alignment());
        const bool sharesRow = index + 1 < fields.size() && fields[index + 1].besidePrevious;
        form.addWidget(editor, row, 1, 1, sharesRow ? 1 : 4);
        if (memo)
            form.setRowStretch(row, 1);
    }
    form.setColumnStretch(4, 1);
    for (size_t index = 0; index < fields.size(); ++index) {
        editors[index]->setErrorHandler([this](const QString &message) { reportError(message); });
        editors[index]->bind(&store_.log(log), fields[index].columnName());
    }
}

controls::BoundEditor *ContactLogs::makeEditor(const LogField &field, QWidget *parent)
{
    switch (field.editor) {
    case LogEditorKind::Date: {
        auto *date = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::Date, parent);
        date->setClock([this] { return clock_.now(); });
        return date;
    }
    case LogEditorKind::Time:
        return new controls::BoundTimeEdit(parent);
    case LogEditorKind::List: {
        auto *list = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::Fixed, parent);
        list->setItems(field.items);
        return list;
    }
    case LogEditorKind::Memo:
        return new controls::BoundMemo(parent);
    case LogEditorKind::Text:
    case LogEditorKind::None:
        break;
    }
    return new controls::BoundTextEdit(parent);
}

DataGrid *ContactLogs::makeGrid(std::span<const LogField> fields, const QString &name, QWidget *parent)
{
    auto *grid = new DataGrid(parent);
    grid->view()->setObjectName(name);
    for (const LogField &field : fields)
        grid->addColumn({.caption = field.gridCaptionText(), .fieldName = field.columnName(), .width = field.gridWidth,
                         .kind = field.gridKind, .objectName = QString::fromUtf16(field.gridName)});
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    return grid;
}

void ContactLogs::buildCallPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("CallLogPage"));
    callPage_ = page;

    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(makeCommandBar(top, QStringLiteral("BtnInsertRecord"), &ContactLogs::addCall,
                                        QStringLiteral("BtnDeleteRecord"), &ContactLogs::deleteCall));

    auto *editors = new QWidget(top);
    auto *form = new QGridLayout(editors);
    form->setContentsMargins(6, 2, 6, 6);
    addEditors(ContactLog::Calls, callLogFields(), editors, *form);
    topLayout->addWidget(editors, 1);

    DataGrid *grid = makeGrid(callLogFields(), QStringLiteral("GV_CUSCAL"), nullptr);
    callGrid_ = grid;
    grid->setToday([this] { return clock_.now().date(); });
    grid->setDataset(&store_.log(ContactLog::Calls));

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editorsAboveGrid(top, grid, kCallEditorsHeight));
}

void ContactLogs::buildVisitPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("VisitLogPage"));
    visitPage_ = page;

    QToolBar *bar = makeCommandBar(page, QStringLiteral("RzToolButton1"), &ContactLogs::addVisit,
                                   QStringLiteral("RzToolButton2"), &ContactLogs::deleteVisit);

    auto *box = new QGroupBox;
    auto *form = new QGridLayout(box);
    form->setContentsMargins(6, 6, 6, 6);
    addEditors(ContactLog::Visits, visitLogFields(), box, *form);

    DataGrid *grid = makeGrid(visitLogFields(), QStringLiteral("GV_CUSVST"), nullptr);
    visitGrid_ = grid;
    grid->setToday([this] { return clock_.now().date(); });
    // The grid's own keyboard delete asks its own question and stores the deletion at once.
    grid->setKeyboardDelete(true);
    grid->setConfirmHandler([this](const QString &question) { return confirmDelete(question); });
    grid->setDataset(&store_.log(ContactLog::Visits));

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(editorsAboveGrid(box, grid, kVisitEditorsHeight), 1);
}

void ContactLogs::buildFilePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("FileLogPage"));
    filePage_ = page;

    QToolBar *bar = makeCommandBar(page, QStringLiteral("RzToolButton4"), &ContactLogs::addFile,
                                   QStringLiteral("RzToolButton5"), &ContactLogs::deleteFile);

    DataGrid *grid = makeGrid(fileLogFields(), QStringLiteral("cxGridDBTableView5"), page);
    fileGrid_ = grid;
    grid->setDataset(&store_.log(ContactLog::Files));
    connect(grid, &DataGrid::cellDoubleClicked, this, platform::guarded(boxes_, owner_, [this] { openCurrentFile(); }));

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grid, 1);
}

} // namespace contacts
