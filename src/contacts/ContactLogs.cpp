// The contact logs: three batch datasets that always hold the rows of one contact (or
// none), their write reactions, the three tab pages and the toolbar commands. Every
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
#include "data/OwnedRows.h"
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

namespace contacts {

using Boxes = platform::MessageBoxes;
using controls::ColumnKind;
using controls::DataGrid;
using data::Dataset;
using data::Reaction;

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
    : boxes_(boxes), fileDialog_(fileDialog), shell_(shell), clock_(clock), owner_(owner)
{
    calls_.dataset = std::make_unique<Dataset>(connection, data::WriteMode::Batch, QStringLiteral("CUSCAL_Quy"));
    visits_.dataset = std::make_unique<Dataset>(connection, data::WriteMode::Batch, QStringLiteral("CUSVST_Quy"));
    files_.dataset = std::make_unique<Dataset>(connection, data::WriteMode::Batch, QStringLiteral("CUSFLE_Quy"));
    setUpLog(calls_, QStringLiteral("CUSCAL_CDE"), QStringLiteral("SELECT * FROM CUSCAL WHERE CUSCAL_CDE="),
             QStringLiteral("select * from CUSCAL WHERE 1=0"));
    setUpLog(visits_, QStringLiteral("CUSVST_CDE"), QStringLiteral("SELECT * FROM CUSVST WHERE CUSVST_CDE="),
             QStringLiteral("select * from CUSVST WHERE 1=0"));
    setUpLog(files_, QStringLiteral("CUSFLE_CDE"), QStringLiteral("select * from CUSFLE WHERE CUSFLE_CDE="),
             QStringLiteral("select * from CUSFLE WHERE 1=0"));

    // Calls and visits reach the database as soon as a row is posted, and a row still
    // being edited (or one whose write failed) is written before the log closes.
    for (Log *log : {&calls_, &visits_}) {
        log->dataset->setReaction(Reaction::AfterPost, [](Dataset &d) { d.writePendingRows(); });
        log->dataset->setReaction(Reaction::BeforeClose, [](Dataset &d) {
            if (d.hasUnwrittenChanges())
                d.writePendingRows();
        });
    }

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

void ContactLogs::setUpLog(Log &log, const QString &codeField, const QString &contactStatement,
                           const QString &emptyStatement)
{
    log.codeField = codeField;
    log.contactStatement = contactStatement;
    log.emptyStatement = emptyStatement;
    // Every new row, from a command, an editor or the grid's keyboard, belongs to the
    // contact whose rows the log shows.
    log.dataset->setReaction(Reaction::NewRecord, [&log](Dataset &d) {
        if (log.contactCode)
            d.setValue(log.codeField, *log.contactCode);
    });
}

// --- reloading ---

void ContactLogs::reload(std::optional<qint64> contactCode)
{
    try {
        reloadLog(calls_, contactCode);
        reloadLog(visits_, contactCode);
        reloadLog(files_, contactCode);
    } catch (...) {
        updateEditability(); // as far as the logs were reloaded
        throw;
    }
    updateEditability();
}

void ContactLogs::reloadLog(Log &log, std::optional<qint64> contactCode)
{
    Dataset &d = *log.dataset;
    d.close(); // runs the write before close; its error keeps the old rows and contact
    log.contactCode.reset();
    d.clearSql();
    d.addSql(contactCode ? log.contactStatement + QString::number(*contactCode) : log.emptyStatement);
    d.open();
    log.contactCode = contactCode;
}

// The grids' own editing works only while their log belongs to a contact: a row typed
// into an empty log without one would be stored for nobody. (The editors need no such
// rule: without a contact the log is empty, and they have no row to edit.)
void ContactLogs::updateEditability()
{
    if (calls_.grid)
        calls_.grid->setEditable(calls_.contactCode.has_value());
    if (visits_.grid) {
        visits_.grid->setEditable(visits_.contactCode.has_value());
        visits_.grid->setKeyboardInsert(visits_.contactCode.has_value());
    }
}

// Whether the log's current row is one its grid shows; what the commands act on.
bool ContactLogs::showsRow(const Log &log)
{
    return log.grid ? log.grid->showsCurrentRow() : log.dataset->isOpen() && log.dataset->currentRow() >= 0;
}

// The editors show the row the grid shows as current, and nothing while it shows none.
void ContactLogs::bindEditors(const Log &log,
                              const std::vector<std::pair<controls::BoundEditor *, QString>> &editors)
{
    for (const auto &[editor, field] : editors) {
        editor->setErrorHandler([this](const QString &message) { reportError(message); });
        editor->bind(log.dataset.get(), field);
    }
}

// --- commands ---

void ContactLogs::BtnInsertRecordClick()
{
    addDatedRow(calls_, QStringLiteral("CUSCAL_DTE"));
}

void ContactLogs::BtnDeleteRecordClick()
{
    deleteCurrentRow(calls_);
}

void ContactLogs::RzToolButton1Click()
{
    addDatedRow(visits_, QStringLiteral("CUSVST_DTE"));
}

void ContactLogs::RzToolButton2Click()
{
    deleteCurrentRow(visits_);
}

void ContactLogs::RzToolButton4Click()
{
    if (!files_.contactCode)
        return;
    const std::optional<QString> chosen = common::chooseAttachment(fileDialog_, boxes_, owner_);
    if (!chosen || !files_.contactCode)
        return;
    Dataset &d = *files_.dataset;
    const data::OwnerRow contact{QStringLiteral("CUSHF"), QStringLiteral("CUSHF_CDE"), *files_.contactCode};
    try {
        data::addToOwnerRow(d.connection(), contact, [&] {
            d.append();
            d.setValue(QStringLiteral("CUSFLE_FILE_NAM"), *chosen);
            d.writePendingRows();
        });
    } catch (...) {
        reloadLog(files_, files_.contactCode); // shows what the file holds: the row was not added
        throw;
    }
}

void ContactLogs::RzToolButton5Click()
{
    deleteCurrentRow(files_); // the reference only: the file stays on disk
}

void ContactLogs::cxGridDBTableView5CellDblClick()
{
    const Dataset &d = *files_.dataset;
    if (!showsRow(files_))
        return;
    const QString path = d.asString(QStringLiteral("CUSFLE_FILE_NAM"));
    if (!path.isEmpty())
        shell_.open(owner_, path);
}

// A row dated today, without a time of day, stored at once with its other fields empty.
void ContactLogs::addDatedRow(Log &log, const QString &dateField)
{
    if (!log.contactCode)
        return;
    Dataset &d = *log.dataset;
    d.append();
    d.setValue(dateField, clock_.now().date());
    d.writePendingRows();
}

void ContactLogs::deleteCurrentRow(Log &log)
{
    Dataset &d = *log.dataset;
    if (!showsRow(log)) // an empty log, or one whose grid shows no row
        return;
    if (!confirmDelete(common::kRowDeleteQuestion))
        return;
    d.deleteRow();
    d.writePendingRows();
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

void ContactLogs::buildCallPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("CallLogPage"));
    callPage_ = page;

    auto *top = new QWidget;
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    QToolBar *bar = controls::makePanelToolBar(top);
    connectCommand(controls::addToolButton(bar, QStringLiteral("BtnInsertRecord"), controls::ToolPicture::New,
                                           QStringLiteral("新增")),
                   &ContactLogs::BtnInsertRecordClick);
    connectCommand(controls::addToolButton(bar, QStringLiteral("BtnDeleteRecord"), controls::ToolPicture::Delete,
                                           QStringLiteral("删除")),
                   &ContactLogs::BtnDeleteRecordClick);
    topLayout->addWidget(bar);

    auto *editors = new QWidget(top);
    auto *form = new QGridLayout(editors);
    form->setContentsMargins(6, 2, 6, 6);

    auto *date = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::Date, editors);
    date->setObjectName(QStringLiteral("de_CUSCAL_DTE"));
    date->setClock([this] { return clock_.now(); });
    date->setFixedWidth(120);
    auto *type = new controls::BoundComboBox(controls::BoundComboBox::ListStyle::Fixed, editors);
    type->setObjectName(QStringLiteral("cb_CUSCAL_TYP"));
    type->setItems({QStringLiteral("呼出"), QStringLiteral("呼入")});
    type->setFixedWidth(100);
    auto *note = new controls::BoundMemo(editors);
    note->setObjectName(QStringLiteral("me_CUSCAL_NOTE"));

    form->addWidget(captionFor(date, QStringLiteral("通话日期"), editors), 0, 0);
    form->addWidget(date, 0, 1);
    form->addWidget(captionFor(type, QStringLiteral("通话类型"), editors), 0, 2);
    form->addWidget(type, 0, 3);
    form->setColumnStretch(4, 1);
    form->addWidget(captionFor(note, QStringLiteral("通话摘要"), editors), 1, 0, Qt::AlignTop);
    form->addWidget(note, 1, 1, 1, 4);
    form->setRowStretch(1, 1);
    topLayout->addWidget(editors, 1);

    auto *grid = new DataGrid;
    calls_.grid = grid;
    grid->view()->setObjectName(QStringLiteral("GV_CUSCAL"));
    grid->addColumn({.caption = QStringLiteral("通话日期"), .fieldName = QStringLiteral("CUSCAL_DTE"), .width = 71,
                     .kind = ColumnKind::Date, .objectName = QStringLiteral("GV_CUSCALColumn1")});
    grid->addColumn({.caption = QStringLiteral("通话类型"), .fieldName = QStringLiteral("CUSCAL_TYP"), .width = 70,
                     .objectName = QStringLiteral("GV_CUSCALColumn2")});
    grid->addColumn({.caption = QStringLiteral("通话摘要"), .fieldName = QStringLiteral("CUSCAL_NOTE"), .width = 547,
                     .kind = ColumnKind::Memo, .objectName = QStringLiteral("GV_CUSCALColumn3")});
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    grid->setToday([this] { return clock_.now().date(); });
    grid->setDataset(calls_.dataset.get());
    bindEditors(calls_, {{date, QStringLiteral("CUSCAL_DTE")},
                         {type, QStringLiteral("CUSCAL_TYP")},
                         {note, QStringLiteral("CUSCAL_NOTE")}});

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editorsAboveGrid(top, grid, kCallEditorsHeight));
}

void ContactLogs::buildVisitPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("VisitLogPage"));
    visitPage_ = page;

    QToolBar *bar = controls::makePanelToolBar(page);
    connectCommand(controls::addToolButton(bar, QStringLiteral("RzToolButton1"), controls::ToolPicture::New,
                                           QStringLiteral("新增")),
                   &ContactLogs::RzToolButton1Click);
    connectCommand(controls::addToolButton(bar, QStringLiteral("RzToolButton2"), controls::ToolPicture::Delete,
                                           QStringLiteral("删除")),
                   &ContactLogs::RzToolButton2Click);

    auto *box = new QGroupBox;
    auto *form = new QGridLayout(box);
    form->setContentsMargins(6, 6, 6, 6);

    auto *date = new controls::BoundDateEdit(controls::BoundDateEdit::Kind::Date, box);
    date->setObjectName(QStringLiteral("de_CUSVST_DTE"));
    date->setClock([this] { return clock_.now(); });
    date->setFixedWidth(120);
    auto *time = new controls::BoundTimeEdit(box);
    time->setObjectName(QStringLiteral("te_CUSVST_TME"));
    time->setFixedWidth(90);
    auto *ours = new controls::BoundTextEdit(box);
    ours->setObjectName(QStringLiteral("te_CUSVST_ME"));
    auto *theirs = new controls::BoundTextEdit(box);
    theirs->setObjectName(QStringLiteral("te_CUSVST_HE"));
    auto *note = new controls::BoundMemo(box);
    note->setObjectName(QStringLiteral("me_CUSVST_NOTE"));

    form->addWidget(captionFor(date, QStringLiteral("拜访日期"), box), 0, 0);
    form->addWidget(date, 0, 1);
    form->addWidget(captionFor(time, QStringLiteral("时间"), box), 0, 2);
    form->addWidget(time, 0, 3);
    form->setColumnStretch(4, 1);
    form->addWidget(captionFor(ours, QStringLiteral("我方人员"), box), 1, 0);
    form->addWidget(ours, 1, 1, 1, 4);
    form->addWidget(captionFor(theirs, QStringLiteral("对方人员"), box), 2, 0);
    form->addWidget(theirs, 2, 1, 1, 4);
    form->addWidget(captionFor(note, QStringLiteral("拜访摘要"), box), 3, 0, Qt::AlignTop);
    form->addWidget(note, 3, 1, 1, 4);
    form->setRowStretch(3, 1);

    QWidget::setTabOrder(date, time);
    QWidget::setTabOrder(time, ours);
    QWidget::setTabOrder(ours, theirs);
    QWidget::setTabOrder(theirs, note);

    auto *grid = new DataGrid;
    visits_.grid = grid;
    grid->view()->setObjectName(QStringLiteral("GV_CUSVST"));
    grid->addColumn({.caption = QStringLiteral("拜访日期"), .fieldName = QStringLiteral("CUSVST_DTE"), .width = 71,
                     .kind = ColumnKind::Date, .objectName = QStringLiteral("GV_CUSVSTColumn1")});
    grid->addColumn({.caption = QStringLiteral("时间"), .fieldName = QStringLiteral("CUSVST_TME"), .width = 90,
                     .kind = ColumnKind::Time, .objectName = QStringLiteral("GV_CUSVSTColumn2")});
    grid->addColumn({.caption = QStringLiteral("我方人员"), .fieldName = QStringLiteral("CUSVST_ME"), .width = 90,
                     .objectName = QStringLiteral("GV_CUSVSTColumn3")});
    grid->addColumn({.caption = QStringLiteral("客户方人员"), .fieldName = QStringLiteral("CUSVST_HE"), .width = 110,
                     .objectName = QStringLiteral("GV_CUSVSTColumn4")});
    grid->addColumn({.caption = QStringLiteral("拜访摘要"), .fieldName = QStringLiteral("CUSVST_NOTE"), .width = 294,
                     .kind = ColumnKind::Memo, .objectName = QStringLiteral("GV_CUSVSTColumn5")});
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    grid->setToday([this] { return clock_.now().date(); });
    // The grid's own keyboard delete asks its own question and stores the deletion at once.
    grid->setKeyboardDelete(true);
    grid->setConfirmHandler([this](const QString &question) { return confirmDelete(question); });
    grid->setDataset(visits_.dataset.get());
    bindEditors(visits_, {{date, QStringLiteral("CUSVST_DTE")},
                          {time, QStringLiteral("CUSVST_TME")},
                          {ours, QStringLiteral("CUSVST_ME")},
                          {theirs, QStringLiteral("CUSVST_HE")},
                          {note, QStringLiteral("CUSVST_NOTE")}});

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

    QToolBar *bar = controls::makePanelToolBar(page);
    connectCommand(controls::addToolButton(bar, QStringLiteral("RzToolButton4"), controls::ToolPicture::New,
                                           QStringLiteral("新增")),
                   &ContactLogs::RzToolButton4Click);
    connectCommand(controls::addToolButton(bar, QStringLiteral("RzToolButton5"), controls::ToolPicture::Delete,
                                           QStringLiteral("删除")),
                   &ContactLogs::RzToolButton5Click);

    auto *grid = new DataGrid(page);
    files_.grid = grid;
    grid->view()->setObjectName(QStringLiteral("cxGridDBTableView5"));
    grid->addColumn({.caption = QStringLiteral("文件路径"), .fieldName = QStringLiteral("CUSFLE_FILE_NAM"), .width = 681,
                     .objectName = QStringLiteral("cxGridDBTableView5Column1")});
    grid->setErrorHandler([this](const QString &message) { reportError(message); });
    grid->setDataset(files_.dataset.get());
    connect(grid, &DataGrid::cellDoubleClicked, this,
            platform::guarded(boxes_, owner_, [this] { cxGridDBTableView5CellDblClick(); }));

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(grid, 1);
}

} // namespace contacts
