#include "MainWindow.h"

#include "backup/BackupDialog.h"
#include "backup/BackupFiles.h"
#include "backup/Leftovers.h"
#include "backup/BackupSettings.h"
#include "common/GroupTreeCommands.h"
#include "common/ChineseTexts.h"
#include "contacts/ContactsPanel.h"
#include "controls/ControlPictures.h"
#include "controls/EnterKeyRule.h"
#include "controls/GroupTree.h"
#include "controls/LargeToolButton.h"
#include "controls/LedBanner.h"
#include "controls/PanedStatusBar.h"
#include "data/ConnectionString.h"
#include "memos/MemoPanel.h"
#include "desktop/BackgroundWork.h"
#include "platform/ExecutableFolder.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "platform/RunningCopies.h"
#include "desktop/Shell.h"
#include "platform/Termination.h"
#include "quicksearch/FoundList.h"
#include "quicksearch/QuickSearchBox.h"
#include "transfer/ImportExportDialog.h"
#include "search/QuickSearch.h"
#include "reminders/ReminderWindow.h"
#include "work/WorkPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QShortcut>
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

MainWindow::MainWindow(Services services, QWidget *parent)
    : QMainWindow(parent), services_(services),
      automaticBackups_(services.backupSettings, services.clock, services.folder, connection_)
{
    setObjectName(QStringLiteral("Frm_Main"));
    setWindowTitle(kTitle);
    QFont font;
    font.setFamilies(controls::songFamilies());
    font.setPointSize(9);
    setFont(font);
    quickSearch_ = std::make_unique<search::QuickSearch>(connection_);
    buildLayout();
    openDatabaseAndBuildScreens();
    controls::EnterKeyRule::follow(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::guarded(const std::function<void()> &action)
{
    platform::runGuarded(services_.boxes, this, action);
}

// --- layout ---

void MainWindow::buildLayout()
{
    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The banner along the top: the LED display with the moving label over it.
    banner_ = new controls::LedBanner(central);
    banner_->setObjectName(QStringLiteral("RzPanel11"));
    banner_->setFixedHeight(31);
    bannerLabel_ = banner_->label();
    bannerLabel_->setObjectName(QStringLiteral("Label36"));
    bannerLabel_->setText(kBannerText);
    bannerLabel_->adjustSize();
    bannerLabel_->setMouseTracking(true);
    bannerLabel_->installEventFilter(this);
    outer->addWidget(banner_);

    // The left toolbar, its splitter and the stacked module panels.
    auto *splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("RzSplitter1"));
    splitter->setHandleWidth(8);
    splitter->setChildrenCollapsible(false);
    auto *toolbar = new QWidget(splitter);
    toolbar->setObjectName(QStringLiteral("RzPanel1"));
    toolbar->setAutoFillBackground(true);
    QPalette toolbarPalette = toolbar->palette();
    toolbarPalette.setColor(QPalette::Window, toolbar->palette().color(QPalette::Dark)); // button-shadow grey
    toolbar->setPalette(toolbarPalette);
    const struct {
        controls::ModulePicture picture;
        const char16_t *caption;
    } buttons[] = {
        {controls::ModulePicture::Contacts, u"人脉资料"},
        {controls::ModulePicture::Work, u"工作安排"},
        {controls::ModulePicture::Memos, u"备忘录"},
        {controls::ModulePicture::Backup, u"备份还原"},
        {controls::ModulePicture::Exchange, u"导入/导出"},
    };
    for (int i = 0; i < 5; ++i) {
        auto *button = new controls::LargeToolButton(controls::modulePicture(buttons[i].picture),
                                                     QString::fromUtf16(buttons[i].caption), toolbar);
        button->setObjectName(QStringLiteral("RzToolbarButton%1").arg(i + 1));
        button->setAccessibleName(button->text());
        button->move(4, 24 + 90 * i);
        toolbarButtons_[i] = button;
    }
    void (MainWindow::*const handlers[])() = {&MainWindow::showContacts, &MainWindow::showWork, &MainWindow::showMemos,
                                              &MainWindow::openBackupDialog, &MainWindow::openImportExportDialog};
    for (int i = 0; i < 5; ++i) {
        connect(toolbarButtons_[i], &QToolButton::clicked, this, [this, handler = handlers[i]] {
            // Assistive tools can press a button of a window that a modal dialog blocks:
            // the dialog comes first (a second backup dialog would restore under the first).
            if (!QApplication::activeModalWidget())
                guarded([this, handler] { (this->*handler)(); });
        });
    }

    // The quick search over the top of the toolbar, above its buttons.
    quickSearchBox_ = new quicksearch::QuickSearchBox(
        *quickSearch_, services_.boxes, [this](const search::SearchHit &hit) { return showFoundItem(hit.kind, hit.id); },
        toolbar);
    quickSearchBox_->setGeometry(4, 1, 86, 21);
    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        if (quickSearchBox_->isEnabled())
            quickSearchBox_->takeFocus();
    });

    stack_ = new QStackedWidget(splitter);
    stack_->setObjectName(QStringLiteral("ModulePanels"));
    splitter->addWidget(toolbar);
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
    connect(link, &controls::StatusLinkPane::clicked, this, [this] { guarded([this] { openWebAddress(); }); });
    outer->addWidget(status);

    bannerTimer_.setInterval(100);
    connect(&bannerTimer_, &QTimer::timeout, this, [this] { guarded([this] { scrollBanner(); }); });
    bannerTimer_.start();
}

void MainWindow::buildNoDatabaseNotice(const QString &message)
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
    quickSearchBox_->setEnabled(false);
    setWindowTitle(kTitle + QStringLiteral("（没有打开数据库）"));
}

QString MainWindow::restoreAdvice() const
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

void MainWindow::openDatabaseAndBuildScreens()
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

void MainWindow::removeLeftovers()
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

void MainWindow::buildDatabaseScreens()
{
    scratch_ = std::make_unique<data::ScratchQuery>(connection_);
    // A change that has nothing left to be saved to is dropped with a word to the user,
    // given once the data call that dropped it has returned to the event loop.
    connection_.setNoticesWaitingHandler([this] {
        QMetaObject::invokeMethod(this, &MainWindow::showWaitingNotices, Qt::QueuedConnection);
    });
    // Told now rather than at the first write that fails.
    if (const QString reason = connection_.readOnlyReason(); !reason.isEmpty())
        services_.boxes.ask(this, QStringLiteral("提示"),
                            reason + QStringLiteral("\n\n可以查看资料，但所做的修改都不能保存。"),
                            platform::MessageBoxes::Ok, platform::MessageBoxes::Icon::Exclamation);

    // 2. and 3. The three panels over one area, the contacts panel in front.
    contactsPanel_ = new contacts::ContactsPanel(
        connection_, *scratch_,
        contacts::ContactServices{services_.boxes, services_.fileDialog, services_.shell, services_.clock},
        stack_);
    workPanel_ = new work::WorkPanel(connection_,
                                     work::WorkServices{services_.boxes, services_.fileDialog, services_.shell,
                                                        services_.clock, [this] { pauseDataControls(); },
                                                        [this] { resumeDataControls(); }},
                                     stack_);
    memoPanel_ = new memos::MemoPanel(connection_, services_.boxes, services_.clock, stack_);
    addModule(contactsPanel_, *contactsPanel_);
    addModule(workPanel_, *workPanel_);
    addModule(memoPanel_, *memoPanel_);
    bringToFront(contactsPanel_);

    memoTree_ = std::make_unique<common::GroupTreeCommands>(*memoPanel_->tree(), *scratch_, services_.boxes, this,
                                                            common::GroupTreeCommands::memoSettings());
    memoPanel_->attachTreeCommands(*memoTree_);

    // 4. The Chinese texts of the grid, filter and date controls.
    common::installChineseTexts();
}

void MainWindow::startWithRestoredDatabase()
{
    // The notice goes; the window becomes what a start on this file makes it.
    QWidget *notice = stack_->findChild<QLabel *>(QStringLiteral("NoDatabaseNotice"));
    delete notice;
    for (QToolButton *button : toolbarButtons_)
        button->setEnabled(true);
    quickSearchBox_->setEnabled(true);
    setWindowTitle(kTitle);
    databaseOpen_ = true;
    buildDatabaseScreens();
    if (shown_)
        loadDatabaseScreens();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        showFirstTime();
        // The start's backup waits until the window is on the screen.
        if (QWindow *window = windowHandle())
            window->installEventFilter(this);
    }
}

void MainWindow::showFirstTime()
{
    bannerLabel_->move(banner_->width() - bannerLabel_->width(), controls::LedBanner::kLabelTop);
    if (databaseOpen_)
        loadDatabaseScreens();
}

void MainWindow::loadDatabaseScreens()
{
    contactsPanel_->tree()->setFocus();
    pauseDataControls();
    guarded([this] {
        for (const Module &module : modules_)
            module.module->loadDatabase();
    });
    resumeDataControls();
    // The quick search reads the file once the panels show it, off this thread.
    quickSearch_->start();
}

void MainWindow::addModule(QWidget *panel, common::ModulePanel &module)
{
    stack_->addWidget(panel);
    modules_.push_back({panel, &module});
}

void MainWindow::showItem(common::ItemKind kind, qint64 id)
{
    for (const Module &module : modules_) {
        if (module.module->showsItemsOf(kind)) {
            bringToFront(module.panel);
            module.module->showItem(kind, id);
            return;
        }
    }
}

bool MainWindow::showFoundItem(search::ItemKind kind, qint64 id)
{
    for (const Module &module : modules_) {
        if (module.module->showsFoundItemsOf(kind)) {
            bringToFront(module.panel);
            return module.module->showFoundItem(kind, id);
        }
    }
    return false;
}

void MainWindow::pauseDataControls()
{
    for (const Module &module : modules_)
        for (data::Dataset *dataset : module.module->datasetsPausedDuringLoads())
            dataset->disableControls();
}

void MainWindow::resumeDataControls()
{
    for (const Module &module : modules_)
        for (data::Dataset *dataset : module.module->datasetsPausedDuringLoads())
            dataset->enableControls();
}

void MainWindow::writeClosingDatasets(const std::vector<common::ClosingDataset> &closingDatasets,
                                      std::vector<RefusedEntry> &refused, QStringList &unsaved)
{
    for (const common::ClosingDataset &closing : closingDatasets) {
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

bool MainWindow::closeWithoutRefusedEntries(const std::vector<RefusedEntry> &refused)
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

bool MainWindow::writeBeforeClosing()
{
    // Rows still being edited are written before the program ends, and so is a row
    // whose earlier write failed. Every dataset is tried: one that fails keeps no
    // other's rows from being written.
    std::vector<common::ClosingDataset> closing;
    for (const Module &module : modules_)
        for (common::ClosingDataset &dataset : module.module->closingDatasets())
            closing.push_back(std::move(dataset));
    std::vector<RefusedEntry> refused;
    QStringList unsaved; // what cannot be written, each with the reason
    writeClosingDatasets(closing, refused, unsaved);
    // A text an editor refuses holds its row back until the user chooses: stay and
    // mend it, or close without it and have the rest of the row written.
    if (!refused.empty()) {
        if (!closeWithoutRefusedEntries(refused))
            return false;
        for (const RefusedEntry &r : refused)
            r.entry.drop();
        std::vector<RefusedEntry> refusedAgain; // none: every refused text was dropped
        writeClosingDatasets(closing, refusedAgain, unsaved);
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

void MainWindow::showWaitingNotices()
{
    for (const QString &message : connection_.takeNotices()) {
        if (platform::terminationRequested()) // nobody may be there to close a box
            qWarning().noquote() << message;
        else
            services_.boxes.ask(this, QStringLiteral("提示"), message, platform::MessageBoxes::Ok,
                                platform::MessageBoxes::Icon::Information);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (finishingBackups_) { // a request to end while the close waits for a backup
        event->ignore();
        return;
    }
    if (writeBeforeClosing()) {
        finishAutomaticBackups();
        bannerTimer_.stop();
        event->accept();
    } else {
        event->ignore();
    }
}

// --- panels and toolbar ---

QWidget *MainWindow::frontPanel() const
{
    return stack_->currentWidget();
}

void MainWindow::bringToFront(QWidget *panel)
{
    if (panel && stack_->indexOf(panel) >= 0)
        stack_->setCurrentWidget(panel);
}

void MainWindow::showContacts()
{
    bringToFront(contactsPanel_);
}

void MainWindow::showWork()
{
    bringToFront(workPanel_);
    if (workPanel_)
        workPanel_->activate();
}

void MainWindow::showMemos()
{
    bringToFront(memoPanel_);
    memoPanel_->activate();
}

void MainWindow::openBackupDialog()
{
    // Never two backups at once, nor a restore under a backup.
    startBackup_.wait(this, kWaitForBackupText);
    backupDialogOpen_ = true;
    const auto closed = qScopeGuard([this] {
        backupDialogOpen_ = false;
        if (std::exchange(startBackupWaiting_, false))
            QTimer::singleShot(0, this, [this] { guarded([this] { startAutomaticBackup(); }); });
    });
    // The search's own connection must not hold the file a restore replaces.
    quickSearchBox_->foundList()->hide();
    quickSearch_->stop();
    const auto searchAgain = qScopeGuard([this] {
        if (connection_.isOpen() && databaseOpen_)
            quickSearch_->start();
    });
    backup::BackupDialog dialog({services_.boxes, services_.fileDialog, services_.clock, services_.folder, connection_,
                              reminderWindow_, nullptr,
                              [this] {
                                  // The reminder rows listed so far belong to the old file.
                                  if (reminderWindow_)
                                      reminderWindow_->databaseReplaced();
                              },
                              &automaticBackups_},
                             this);
    dialog.exec();
    showBackupStatus();
    if (!databaseOpen_) {
        // Restored over a file that did not open at the start.
        if (connection_.isOpen())
            startWithRestoredDatabase();
        return;
    }
    if (dialog.closedLists())
        showDatabaseAgain();
}

void MainWindow::openImportExportDialog()
{
    if (!databaseOpen_ || !connection_.isOpen())
        return;
    // What the contacts panel shows: its group, and the contacts of its list.
    std::optional<qint64> selectedGroup;
    if (const QModelIndex node = contactsPanel_->tree()->selectedNode(); node.isValid())
        selectedGroup = controls::GroupTree::groupId(node);
    std::vector<qint64> listed;
    data::Dataset &contacts = contactsPanel_->contactList();
    if (contacts.isOpen()) {
        const int code = contacts.requireField(QStringLiteral("CUSHF_CDE"));
        for (int row = 0; row < contacts.recordCount(); ++row)
            listed.push_back(contacts.valueAt(row, code).toLongLong());
    }
    contactsPanel_->writePendingEdits(); // an export takes what is stored
    transfer::ImportExportDialog dialog(
        {services_.boxes, services_.fileDialog, services_.clock, connection_, selectedGroup, listed}, this);
    dialog.exec();
    if (dialog.imported()) {
        // The rows came through a connection of the import's own: the lists, which hold
        // what they read before, close with the file and are read again as after a
        // restore; the quick search reads its index anew.
        guarded([this] {
            connection_.disconnect();
            connection_.connect();
        });
        showDatabaseAgain();
        quickSearch_->start();
    }
}

void MainWindow::showDatabaseAgain()
{
    bringToFront(contactsPanel_);
    if (!connection_.isOpen())
        return; // the dialog said why; the lists stay closed
    pauseDataControls();
    guarded([this] {
        for (const Module &module : modules_)
            module.module->showDatabaseAgain();
    });
    resumeDataControls();
}

// --- automatic backups ---

void MainWindow::startAutomaticBackup()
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

void MainWindow::automaticBackupEnded(const backup::AutomaticBackupRun &run, const QString &failure, bool cancelled)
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

void MainWindow::finishAutomaticBackups()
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

void MainWindow::showBackupStatus()
{
    lastBackupPane_->setText(automaticBackups_.statusText());
    lastBackupPane_->setToolTip(lastBackupPane_->text()); // on a narrow screen the pane is cut off
}

// --- banner and status bar ---

void MainWindow::scrollBanner()
{
    int left = bannerLabel_->x() - 1;
    if (left < -900)
        left = banner_->width();
    bannerLabel_->move(left, bannerLabel_->y());
}

void MainWindow::pauseBanner()
{
    bannerTimer_.stop();
}

void MainWindow::resumeBanner()
{
    bannerTimer_.start();
}

void MainWindow::openWebAddress()
{
    services_.shell.open(this, kWebAddress);
}

// --- events ---

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(kStartBackupDelayMs, this, [this] { guarded([this] { startAutomaticBackup(); }); });
        return false;
    }
    if (watched == bannerLabel_) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
            pauseBanner();
        else if (event->type() == QEvent::Leave)
            resumeBanner();
        else if (event->type() == QEvent::MouseButtonRelease)
            guarded([this] { openWebAddress(); });
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}
