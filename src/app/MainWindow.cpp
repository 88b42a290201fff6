#include "MainWindow.h"

#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "backup/Leftovers.h"
#include "backup/BackupSettings.h"
#include "common/GroupTreeCommands.h"
#include "common/ChineseTexts.h"
#include "contacts/ContactLogs.h"
#include "contacts/ContactsPanel.h"
#include "controls/ControlPictures.h"
#include "controls/EnterKeyRule.h"
#include "controls/GroupTree.h"
#include "controls/LargeToolButton.h"
#include "controls/LedBanner.h"
#include "controls/PanedStatusBar.h"
#include "data/ConnectionString.h"
#include "memos/MemoPanel.h"
#include "platform/BackgroundWork.h"
#include "platform/ExecutableFolder.h"
#include "platform/Guard.h"
#include "platform/MessageBoxes.h"
#include "platform/RunningCopies.h"
#include "platform/Shell.h"
#include "platform/Termination.h"
#include "reminders/ReminderWindow.h"
#include "work/WorkPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace {

const QString kWaitForBackupText = QStringLiteral("正在等待自动备份完成…");
// How long after the window is on the screen the start's backup begins: its first work
// (the last paints, the first reminder check a second after the start) is done by then,
// and a busy second processor would slow it.
constexpr int kStartBackupDelayMs = 2000;

const QString kBannerText = QStringLiteral("欢迎使用 Quorix客户管理系统：人脉资料、工作安排、备忘录与提醒，尽在一处。");

} // namespace

TFrm_Main::TFrm_Main(Services services, QWidget *parent)
    : QMainWindow(parent), services_(services),
      automaticBackups_(services.backupSettings, services.clock, services.folder, connection_)
{
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(kTitle);
    QFont font;
    font.setFamilies(controls::songFamilies());
    font.setPointSize(9);
    setFont(font);
    buildLayout();
    FormCreate();
    controls::EnterKeyRule::follow(this);
}

TFrm_Main::~TFrm_Main() = default;

void TFrm_Main::guarded(const std::function<void()> &action)
{
    platform::runGuarded(services_.boxes, this, action);
}

// --- layout ---

void TFrm_Main::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The banner along the top: the LED display with the moving label over it.
    rzPanel11_ = new controls::LedBanner(central);
    rzPanel11_->setObjectName(QStringLiteral("RzPanel11"));
    rzPanel11_->setFixedHeight(31);
    label36_ = rzPanel11_->label();
    label36_->setObjectName(QStringLiteral("Label36"));
    label36_->setText(kBannerText);
    label36_->adjustSize();
    label36_->setMouseTracking(true);
    label36_->installEventFilter(this);
    outer->addWidget(rzPanel11_);

    // The left toolbar, its splitter and the stacked module panels.
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("RzSplitter1"));
    splitter->setHandleWidth(8);
    splitter->setChildrenCollapsible(false);
    auto *rzPanel1 = new QWidget(splitter);
    rzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    rzPanel1->setAutoFillBackground(true);
    QPalette toolbarPalette = rzPanel1->palette();
    toolbarPalette.setColor(QPalette::Window, rzPanel1->palette().color(QPalette::Dark)); // button-shadow grey
    rzPanel1->setPalette(toolbarPalette);
    const struct {
        controls::ModulePicture picture;
        const char16_t *caption;
    } buttons[] = {
        {controls::ModulePicture::Contacts, u"人脉资料"},
        {controls::ModulePicture::Work, u"工作安排"},
        {controls::ModulePicture::Memos, u"备忘录"},
        {controls::ModulePicture::Backup, u"备份还原"},
    };
    for (int i = 0; i < 4; ++i) {
        auto *button = new controls::LargeToolButton(controls::modulePicture(buttons[i].picture),
                                                     QString::fromUtf16(buttons[i].caption), rzPanel1);
        button->setObjectName(QStringLiteral("RzToolbarButton%1").arg(i + 1));
        button->setAccessibleName(button->text());
        button->move(4, 24 + 90 * i);
        toolbarButtons_[i] = button;
    }
    void (TFrm_Main::*const handlers[])() = {&TFrm_Main::RzToolbarButton1Click, &TFrm_Main::RzToolbarButton2Click,
                                             &TFrm_Main::RzToolbarButton3Click, &TFrm_Main::RzToolbarButton4Click};
    for (int i = 0; i < 4; ++i) {
        connect(toolbarButtons_[i], &QToolButton::clicked, this, [this, handler = handlers[i]] {
            // Assistive tools can press a button of a window that a modal dialog blocks:
            // the dialog comes first (a second backup dialog would restore under the first).
            if (!QApplication::activeModalWidget())
                guarded([this, handler] { (this->*handler)(); });
        });
    }

    stack_ = new QStackedWidget(splitter);
    stack_->setObjectName(QStringLiteral("ModulePanels"));
    splitter->addWidget(rzPanel1);
    splitter->addWidget(stack_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({94, 1200});
    outer->addWidget(splitter, 1);
    setCentralWidget(central);

    // The status bar along the bottom.
    auto *status = new controls::PanedStatusBar(this);
    status->setObjectName(QStringLiteral("RzStatusBar1"));
    status->addPane(QStringLiteral("RzStatusPane1"), 201, QStringLiteral("Orchidvale 开发组 版权所有"));
    status->addPane(QStringLiteral("RzStatusPane2"), 80, QStringLiteral("版本号：3.3"));
    auto *link = status->addLinkPane(QStringLiteral("RzStatusPane3"), 240, QStringLiteral("www.example.com"));
    status->addPane(QStringLiteral("RzStatusPane4"), 248, QStringLiteral("地址：示例市示例路 1 号"));
    status->addPane(QStringLiteral("RzStatusPane5"), 448,
                    QStringLiteral("电话：010-00000000  传真：010-00000000  邮件：info@example.com"));
    lastBackupPane_ = status->addPane(QStringLiteral("LastBackupPane"), 240, QString());
    showBackupStatus();
    connect(link, &controls::StatusLinkPane::clicked, this, [this] { guarded([this] { RzStatusPane3Click(); }); });
    outer->addWidget(status);

    timer2_.setInterval(100);
    connect(&timer2_, &QTimer::timeout, this, [this] { guarded([this] { Timer2Timer(); }); });
    timer2_.start();
}

void TFrm_Main::buildNoDatabaseNotice(const QString &message)
{
    auto *notice = new QLabel(stack_);
    notice->setObjectName(QStringLiteral("NoDatabaseNotice"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setTextFormat(Qt::PlainText);
    notice->setText(QStringLiteral("没有打开数据库，不能使用人脉资料、工作安排和备忘录。\n\n%1\n\n%2")
                        .arg(message, restoreAdvice()));
    stack_->addWidget(notice);
    stack_->setCurrentWidget(notice);
    // A restore is the one command that can help: it puts a backup in the file's place.
    for (QToolButton *button : toolbarButtons_)
        button->setEnabled(button == toolbarButtons_[3]);
    setWindowTitle(kTitle + QStringLiteral("（没有打开数据库）"));
}

QString TFrm_Main::restoreAdvice() const
{
    const QString bak = backup::backupFolderIn(services_.folder.executableFolder());
    const QString database = QLatin1String(data::kDatabaseFileName);
    const QStringList newest = backup::newestBackups(bak, 3);
    if (newest.isEmpty())
        return QStringLiteral("备份文件夹“%1”中没有找到备份。如果别处有 %2 的备份，请点击左边的“备份还原”，"
                              "选择它还原数据库；也可以把正确的数据库文件 %2 放进程序文件夹，然后重新启动程序。")
            .arg(QDir::toNativeSeparators(bak), database);
    QStringList lines;
    for (const QString &name : newest) {
        lines << QStringLiteral("%1（%2）").arg(name, backup::backupMomentOf(name).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    return QStringLiteral("备份文件夹“%1”中最新的备份：\n%2\n\n请点击左边的“备份还原”，选择其中一个备份还原数据库。")
        .arg(QDir::toNativeSeparators(bak), lines.join(QLatin1Char('\n')));
}

// --- creation, show, close ---

void TFrm_Main::FormCreate()
{
    // 0. What interrupted backups and restores left, unless another copy still works here.
    removeLeftovers();
    // 1. The connection to the database file beside the executable.
    QString failure;
    databaseOpen_ = platform::runGuarded(services_.boxes, this, [&] {
        try {
            connection_.open(data::buildConnectionString(services_.folder.executableFolder()));
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
            throw;
        }
    });
    if (!databaseOpen_) {
        // Nothing but a restore can work without the file: the window says so and
        // offers no command that would only fail again.
        buildNoDatabaseNotice(failure);
        return;
    }
    buildDatabaseScreens();
}

void TFrm_Main::removeLeftovers()
{
    const QString folder = services_.folder.executableFolder();
    runningCopy_ = backup::markRunningCopy(folder);
    QStringList stays;
    if (!platform::runGuarded(services_.boxes, this, [&] { stays = backup::removeLeftovers(folder, *runningCopy_); })
        || stays.isEmpty())
        return;
    services_.boxes.ask(this, QStringLiteral("提示"),
                        QStringLiteral("以前中断的备份或还原留下的临时文件无法删除，它们仍然占用磁盘空间：\n\n%1\n\n"
                                       "可以在程序关闭后手动删除它们。")
                            .arg(stays.join(QLatin1Char('\n'))),
                        platform::MessageBoxes::Ok, platform::MessageBoxes::Icon::Exclamation);
}

void TFrm_Main::buildDatabaseScreens()
{
    scratch_ = std::make_unique<data::ScratchQuery>(connection_);
    // A change that has nothing left to be saved to is dropped with a word to the user,
    // given once the data call that dropped it has returned to the event loop.
    connection_.setNoticesWaitingHandler([this] {
        QMetaObject::invokeMethod(this, &TFrm_Main::showWaitingNotices, Qt::QueuedConnection);
    });
    // Told now rather than at the first write that fails.
    if (const QString reason = connection_.readOnlyReason(); !reason.isEmpty())
        services_.boxes.ask(this, QStringLiteral("提示"),
                            reason + QStringLiteral("\n\n可以查看资料，但所做的修改都不能保存。"),
                            platform::MessageBoxes::Ok, platform::MessageBoxes::Icon::Exclamation);

    // 2. and 3. The three panels over one area, the contacts panel in front.
    gb_Cus_ = new contacts::ContactsPanel(
        connection_, *scratch_,
        contacts::ContactServices{services_.boxes, services_.fileDialog, services_.shell, services_.clock},
        stack_);
    gb_Work_ = new work::WorkPanel(connection_,
                                   work::WorkServices{services_.boxes, services_.fileDialog, services_.shell,
                                                      services_.clock, [this] { DisableDataControls(); },
                                                      [this] { EnableDataControls(); }},
                                   stack_);
    gb_Memo_ = new memos::MemoPanel(connection_, services_.boxes, services_.clock, stack_);
    stack_->addWidget(gb_Cus_);
    stack_->addWidget(gb_Work_);
    stack_->addWidget(gb_Memo_);
    bringToFront(gb_Cus_);

    memoTree_ = std::make_unique<common::GroupTreeCommands>(*gb_Memo_->tree(), *scratch_, services_.boxes, this,
                                                            common::GroupTreeCommands::memoSettings());
    gb_Memo_->attachTreeCommands(*memoTree_);

    // The contact and work datasets join the window's lists; the contact list itself is
    // written at the close after every other dataset.
    contacts::ContactLogs &logs = gb_Cus_->logs();
    for (data::Dataset *dataset : {&gb_Cus_->contactList(), &logs.callLog(), &logs.fileLog(), &logs.visitLog(),
                                   &gb_Work_->taskList(), &gb_Work_->attachmentList()})
        addDataControlDataset(dataset);
    addClosingDataset(&gb_Work_->taskList(), QStringLiteral("工作安排"));
    addClosingDataset(&logs.fileLog(), QStringLiteral("文件资料"));
    addClosingDataset(&logs.visitLog(), QStringLiteral("拜访记录"));
    addClosingDataset(&logs.callLog(), QStringLiteral("通话记录"));
    addClosingDataset(&gb_Work_->attachmentList(), QStringLiteral("相关附件"));
    addClosingDataset(&gb_Memo_->memoList(), QStringLiteral("备忘录"));
    addClosingDataset(&gb_Cus_->contactList(), QStringLiteral("客户资料"));

    // 4. The Chinese texts of the grid, filter and date controls.
    common::SetChineseTexts();
}

void TFrm_Main::startWithRestoredDatabase()
{
    // The notice goes; the window becomes what a start on this file makes it.
    QWidget *notice = stack_->findChild<QLabel *>(QStringLiteral("NoDatabaseNotice"));
    delete notice;
    for (QToolButton *button : toolbarButtons_)
        button->setEnabled(true);
    setWindowTitle(kTitle);
    databaseOpen_ = true;
    buildDatabaseScreens();
    if (shown_)
        loadDatabaseScreens();
}

void TFrm_Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
        // The start's backup waits until the window is on the screen.
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
    }
}

void TFrm_Main::FormShow()
{
    label36_->move(rzPanel11_->width() - label36_->width(), controls::LedBanner::kLabelTop);
    if (databaseOpen_)
        loadDatabaseScreens();
}

void TFrm_Main::loadDatabaseScreens()
{
    gb_Cus_->tree()->setFocus();
    DisableDataControls();
    guarded([this] { LoadGroupTrees(); });
    EnableDataControls();
}

void TFrm_Main::LoadGroupTrees()
{
    gb_Cus_->treeCommands().load();
    memoTree_->load();
}

void TFrm_Main::DisableDataControls()
{
    for (data::Dataset *dataset : dataControlDatasets_)
        dataset->disableControls();
}

void TFrm_Main::EnableDataControls()
{
    for (data::Dataset *dataset : dataControlDatasets_)
        dataset->enableControls();
}

void TFrm_Main::writeClosingDatasets(std::vector<RefusedEntry> &refused, QStringList &unsaved)
{
    for (const ClosingDataset &closing : closingDatasets_) {
        if (!closing.dataset->hasUnwrittenChanges())
            continue;
        QString reason;
        const bool written = platform::runCaught([&] {
            try {
                closing.dataset->writePendingRows();
            } catch (const controls::EntryRefused &entry) {
                refused.push_back({&closing, entry});
            }
        }, &reason);
        if (!written)
            unsaved << closing.description + QStringLiteral("：") + reason;
    }
}

bool TFrm_Main::closeWithoutRefusedEntries(const std::vector<RefusedEntry> &refused)
{
    QStringList entries;
    for (const RefusedEntry &r : refused) {
        const QString caption = r.entry.caption();
        entries << r.closing->description + QStringLiteral("：") + (caption.isEmpty() ? QString() : caption + QStringLiteral("："))
                       + r.entry.message();
    }
    if (platform::terminationRequested()) {
        qCritical().noquote() << QStringLiteral("程序结束，下列输入无效，没有保存：\n") + entries.join(QLatin1Char('\n'));
        return true;
    }
    // The refusing editor has taken the focus back: staying is the way to mend it.
    return services_.boxes.ask(this, QStringLiteral("提示"),
                               QStringLiteral("下列输入无效，不能保存：\n\n%1\n\n是否不保存这些输入而关闭程序？\n"
                                              "选择“是”关闭程序，记录的其余修改照常保存；选择“否”留在程序中改正。")
                                   .arg(entries.join(QLatin1Char('\n'))),
                               platform::MessageBoxes::YesNo, platform::MessageBoxes::Icon::Question)
        == platform::MessageBoxes::Button::Yes;
}

bool TFrm_Main::FormClose()
{
    // Rows still being edited are written before the program ends, and so is a row
    // whose earlier write failed. Every dataset is tried: one that fails keeps no
    // other's rows from being written.
    std::vector<RefusedEntry> refused;
    QStringList unsaved; // what cannot be written, each with the reason
    writeClosingDatasets(refused, unsaved);
    // A text an editor refuses holds its row back until the user chooses: stay and
    // mend it, or close without it and have the rest of the row written.
    if (!refused.empty()) {
        if (!closeWithoutRefusedEntries(refused))
            return false;
        for (const RefusedEntry &r : refused)
            r.entry.drop();
        std::vector<RefusedEntry> refusedAgain; // none: every refused text was dropped
        writeClosingDatasets(refusedAgain, unsaved);
    }
    showWaitingNotices();
    if (unsaved.isEmpty())
        return true;
    const QString list = unsaved.join(QLatin1Char('\n'));
    if (platform::terminationRequested()) {
        // The system is ending the program and nobody may be there to answer: it says
        // what is lost and goes.
        qCritical().noquote() << QStringLiteral("程序结束，下列修改没有保存：\n") + list;
        return true;
    }
    // No failed write may keep the user from leaving: they choose.
    return services_.boxes.ask(this, QStringLiteral("提示"),
                               QStringLiteral("下列修改不能保存：\n\n%1\n\n是否仍然关闭程序？\n选择“是”关闭程序，"
                                              "这些修改将丢失；选择“否”留在程序中。")
                                   .arg(list),
                               platform::MessageBoxes::YesNo, platform::MessageBoxes::Icon::Question)
        == platform::MessageBoxes::Button::Yes;
}

void TFrm_Main::showWaitingNotices()
{
    for (const QString &message : connection_.takeNotices()) {
        if (platform::terminationRequested()) // nobody may be there to close a box
            qWarning().noquote() << message;
        else
            services_.boxes.ask(this, QStringLiteral("提示"), message, platform::MessageBoxes::Ok,
                                platform::MessageBoxes::Icon::Information);
    }
}

void TFrm_Main::closeEvent(QCloseEvent *event)
{
    if (finishingBackups_) { // a request to end while the close waits for a backup
        event->ignore();
        return;
    }
    if (FormClose()) {
        finishAutomaticBackups();
        timer2_.stop();
        event->accept();
    } else {
        event->ignore();
    }
}

// --- panels and toolbar ---

QWidget *TFrm_Main::frontPanel() const
{
    return stack_->currentWidget();
}

void TFrm_Main::bringToFront(QWidget *panel)
{
    if (panel && stack_->indexOf(panel) >= 0)
        stack_->setCurrentWidget(panel);
}

void TFrm_Main::RzToolbarButton1Click()
{
    bringToFront(gb_Cus_);
}

void TFrm_Main::RzToolbarButton2Click()
{
    bringToFront(gb_Work_);
    if (gb_Work_)
        gb_Work_->activate();
}

void TFrm_Main::RzToolbarButton3Click()
{
    bringToFront(gb_Memo_);
    gb_Memo_->activate();
}

void TFrm_Main::RzToolbarButton4Click()
{
    // Never two backups at once, nor a restore under a backup.
    startBackup_.wait(this, kWaitForBackupText);
    backupDialogOpen_ = true;
    const auto closed = qScopeGuard([this] {
        backupDialogOpen_ = false;
        if (std::exchange(startBackupWaiting_, false))
            QTimer::singleShot(0, this, [this] { guarded([this] { startAutomaticBackup(); }); });
    });
    backup::TFRM_TOOL FRM_TOOL({services_.boxes, services_.fileDialog, services_.clock, services_.folder, connection_,
                                reminderWindow_ ? &reminderWindow_->Timer1() : nullptr, nullptr,
                                [this] {
                                    // The reminder rows listed so far belong to the old file.
                                    if (reminderWindow_)
                                        reminderWindow_->databaseReplaced();
                                },
                                &automaticBackups_},
                               this);
    FRM_TOOL.exec();
    showBackupStatus();
    if (!databaseOpen_) {
        // Restored over a file that did not open at the start.
        if (connection_.isOpen())
            startWithRestoredDatabase();
        return;
    }
    if (FRM_TOOL.closedLists())
        showDatabaseAgain();
}

void TFrm_Main::showDatabaseAgain()
{
    bringToFront(gb_Cus_);
    if (!connection_.isOpen())
        return; // the dialog said why; the lists stay closed
    DisableDataControls();
    guarded([this] {
        const bool groupKept = gb_Cus_->treeCommands().reload();
        memoTree_->reload();
        // The list's own statement (a group or a search) when its group is still
        // there; else the root the tree now shows.
        if (groupKept)
            gb_Cus_->openContactList();
        else
            gb_Cus_->tvwFoldersChange(common::GroupTreeCommands::kRootGroupId);
    });
    EnableDataControls();
}

// --- automatic backups ---

void TFrm_Main::startAutomaticBackup()
{
    automaticBackups_.tellUntoldFailure([this](const QString &message) {
        services_.boxes.ask(this, QStringLiteral("错误"), message, platform::MessageBoxes::Ok,
                            platform::MessageBoxes::Icon::Stop);
    });
    if (backupDialogOpen_) {
        startBackupWaiting_ = true;
        return;
    }
    if (platform::terminationRequested() || !automaticBackups_.dueAtStart())
        return;
    const backup::AutomaticBackupRun run = automaticBackups_.prepare();
    startBackup_.start(run, [this, run](const QString &failure, bool cancelled) {
        automaticBackupEnded(run, failure, cancelled);
    });
}

void TFrm_Main::automaticBackupEnded(const backup::AutomaticBackupRun &run, const QString &failure, bool cancelled)
{
    // A backup stopped on request (the user's, or the system ending the program) is no
    // failure: the next start makes it.
    guarded([&] {
        if (cancelled)
            automaticBackups_.leaveForNextStart();
        else
            automaticBackups_.finished(run, failure);
    });
    showBackupStatus();
}

void TFrm_Main::finishAutomaticBackups()
{
    finishingBackups_ = true;
    const auto finished = qScopeGuard([this] { finishingBackups_ = false; });
    startBackup_.wait(this, kWaitForBackupText);
    guarded([this] {
        if (!automaticBackups_.dueAtClose())
            return;
        if (platform::terminationRequested()) {
            automaticBackups_.leaveForNextStart(); // a long backup now would hold the end up
            return;
        }
        const backup::AutomaticBackupRun run = automaticBackups_.prepare();
        QString failure;
        platform::runCaught(
            [&] {
                try {
                    platform::runInBackground(this, QStringLiteral("正在自动备份数据库…"), run);
                } catch (const platform::Cancelled &) {
                    automaticBackups_.leaveForNextStart();
                    return;
                }
                automaticBackups_.finished(run, QString());
            },
            &failure);
        if (!failure.isEmpty())
            automaticBackups_.finished(run, failure);
    });
}

void TFrm_Main::showBackupStatus()
{
    lastBackupPane_->setText(automaticBackups_.statusText());
    lastBackupPane_->setToolTip(lastBackupPane_->text()); // on a narrow screen the pane is cut off
}

// --- banner and status bar ---

void TFrm_Main::Timer2Timer()
{
    int left = label36_->x() - 1;
    if (left < -900)
        left = rzPanel11_->width();
    label36_->move(left, label36_->y());
}

void TFrm_Main::Label36MouseMove()
{
    timer2_.stop();
}

void TFrm_Main::Label36MouseLeave()
{
    timer2_.start();
}

void TFrm_Main::RzStatusPane3Click()
{
    services_.shell.open(this, kWebAddress);
}

// --- events ---

bool TFrm_Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(kStartBackupDelayMs, this, [this] { guarded([this] { startAutomaticBackup(); }); });
        return false;
    }
    if (watched == label36_) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            Label36MouseMove();
        else if (event->type() == QEvent::Leave)
            Label36MouseLeave();
        else if (event->type() == QEvent::MouseButtonRelease)
            guarded([this] { RzStatusPane3Click(); });
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
