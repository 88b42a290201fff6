#include "BackupDialog.h"

#include "AutomaticBackups.h"
#include "BackupFiles.h"
#include "BackupSettings.h"
#include "DatabaseReplacement.h"

#include "controls/ControlPictures.h"
#include "controls/EnterKeyRule.h"
#include "data/ChangeCount.h"
#include "data/Connection.h"
#include "data/ConnectionString.h"
#include "desktop/BackgroundWork.h"
#include "platform/ByteSource.h"
#include "platform/Clock.h"
#include "platform/ExecutableFolder.h"
#include "desktop/FileDialog.h"
#include "platform/FileWriting.h"
#include "desktop/Guard.h"
#include "desktop/MessageBoxes.h"
#include "platform/Termination.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QGroupBox>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <optional>

namespace backup {

namespace {

using Boxes = platform::MessageBoxes;

// Switches the reminder checks off for its lifetime and, however it ends, on again when
// they were on.
class ReminderPause {
public:
    explicit ReminderPause(QTimer *timer) : timer_(timer), wasActive_(timer && timer->isActive())
    {
        if (timer_)
            timer_->stop();
    }
    ~ReminderPause()
    {
        if (wasActive_)
            timer_->start();
    }
    Q_DISABLE_COPY_MOVE(ReminderPause)

private:
    QTimer *timer_;
    bool wasActive_;
};

// The hourglass for its lifetime.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(BusyCursor)
};

QFrame *bevel(const QString &name, QWidget *parent, int y)
{
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(16, y, 409, 2);
    return line;
}

// A label and, beside it, the line edit it names (also for screen readers), at height `y`.
QLineEdit *labelledLine(QWidget *box, const QString &labelName, const QString &text, const QString &editName, int y)
{
    auto *label = new QLabel(text, box);
    label->setObjectName(labelName);
    label->setGeometry(32, y, 60, 22);
    auto *edit = new QLineEdit(box);
    edit->setObjectName(editName);
    edit->setAccessibleName(text);
    edit->setGeometry(96, y, 312, 22);
    label->setBuddy(edit);
    return edit;
}

} // namespace

TFRM_TOOL::TFRM_TOOL(ToolServices services, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(std::move(services))
{
    if (!services_.freeSpace)
        services_.freeSpace = platform::freeSpace;
    setObjectName(QStringLiteral("FRM_TOOL"));
    setWindowTitle(QStringLiteral("备份还原"));
    QFont font;
    font.setFamilies(controls::songFamilies());
    font.setPointSize(9);
    setFont(font);
    setFixedSize(441, 293);
    move(361, 286);
    buildLayout();
    // Enter moves on as everywhere in the program; Space presses the focused button.
    controls::EnterKeyRule::follow(this);
    FormCreate();
}

TFRM_TOOL::~TFRM_TOOL() = default;

void TFRM_TOOL::buildLayout()
{
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("RzGroupBox1"));
    box->setGeometry(0, 0, 441, 293);

    cb_Zip_ = new QCheckBox(QStringLiteral("压缩备份"), box);
    cb_Zip_->setObjectName(QStringLiteral("cb_Zip"));
    cb_Zip_->setGeometry(32, 18, 160, 22);
    cb_Zip_->setChecked(true);

    rzBitBtn1_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("备份数据库"), box);
    rzBitBtn1_->setObjectName(QStringLiteral("RzBitBtn1"));
    rzBitBtn1_->setGeometry(32, 46, 120, 28);

    te_Bak_ = labelledLine(box, QStringLiteral("Label1"), QStringLiteral("备份路径"), QStringLiteral("te_Bak"), 88);
    te_Bak_->setReadOnly(true);

    bevel(QStringLiteral("Bevel1"), box, 124);

    rzBitBtn2_ = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("还原数据库"), box);
    rzBitBtn2_->setObjectName(QStringLiteral("RzBitBtn2"));
    rzBitBtn2_->setGeometry(32, 138, 120, 28);

    te_Resto_ = labelledLine(box, QStringLiteral("Label2"), QStringLiteral("还原文件"), QStringLiteral("te_Resto"), 180);
    // The ellipsis button sits inside the box, at its right end; typed text stops short of it.
    te_RestoButton_ = new QToolButton(te_Resto_);
    te_RestoButton_->setObjectName(QStringLiteral("te_RestoButton"));
    te_RestoButton_->setText(QStringLiteral("…"));
    te_RestoButton_->setAccessibleName(QStringLiteral("选择还原文件"));
    te_RestoButton_->setToolTip(te_RestoButton_->accessibleName());
    te_RestoButton_->setCursor(Qt::ArrowCursor);
    te_RestoButton_->setFocusPolicy(Qt::NoFocus);
    te_RestoButton_->setGeometry(te_Resto_->width() - 22, 1, 21, te_Resto_->height() - 2);
    te_Resto_->setTextMargins(0, 0, 22, 0);

    bevel(QStringLiteral("Bevel2"), box, 216);

    for (QPushButton *button : {rzBitBtn1_, rzBitBtn2_}) {
        button->setAutoDefault(false); // no button takes an Enter typed elsewhere
        button->setAccessibleName(button->text());
    }
    cb_Zip_->setAccessibleName(cb_Zip_->text());
    setTabOrder(cb_Zip_, rzBitBtn1_);
    setTabOrder(rzBitBtn1_, te_Bak_);
    setTabOrder(te_Bak_, rzBitBtn2_);
    setTabOrder(rzBitBtn2_, te_Resto_);
    if (services_.automaticBackups)
        buildAutomaticBackupPart(box);

    Boxes &boxes = services_.boxes;
    connect(rzBitBtn1_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { RzBitBtn1Click(); }));
    connect(rzBitBtn2_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { RzBitBtn2Click(); }));
    connect(te_RestoButton_, &QToolButton::clicked, this,
            platform::guarded(boxes, this, [this] { te_RestoPropertiesButtonClick(); }));
}

void TFRM_TOOL::buildAutomaticBackupPart(QWidget *box)
{
    BackupSettings &settings = services_.automaticBackups->settings();
    cb_AutoBackup_ = new QCheckBox(QStringLiteral("自动备份"), box);
    cb_AutoBackup_->setObjectName(QStringLiteral("cb_AutoBackup"));
    cb_AutoBackup_->setAccessibleName(cb_AutoBackup_->text());
    cb_AutoBackup_->setToolTip(QStringLiteral("每天第一次启动程序时，以及有修改后关闭程序时，压缩备份数据库到备份路径"));
    cb_AutoBackup_->setGeometry(32, 228, 160, 22);
    cb_AutoBackup_->setChecked(settings.automatic());

    auto *label = new QLabel(QStringLiteral("保留自动备份的份数"), box);
    label->setObjectName(QStringLiteral("lbl_AutoBackupKeep"));
    label->setGeometry(52, 256, 124, 22);
    se_AutoBackupKeep_ = new QSpinBox(box);
    se_AutoBackupKeep_->setObjectName(QStringLiteral("se_AutoBackupKeep"));
    se_AutoBackupKeep_->setAccessibleName(label->text());
    se_AutoBackupKeep_->setRange(BackupSettings::kFewestKept, BackupSettings::kMostKept);
    se_AutoBackupKeep_->setValue(settings.keep());
    se_AutoBackupKeep_->setEnabled(settings.automatic());
    se_AutoBackupKeep_->setGeometry(180, 256, 72, 22);
    label->setBuddy(se_AutoBackupKeep_);

    setTabOrder(te_Resto_, cb_AutoBackup_);
    setTabOrder(cb_AutoBackup_, se_AutoBackupKeep_);
    Boxes &boxes = services_.boxes;
    connect(cb_AutoBackup_, &QCheckBox::toggled, this, platform::guarded(boxes, this, [this, &settings](bool on) {
                se_AutoBackupKeep_->setEnabled(on);
                settings.setAutomatic(on);
            }));
    connect(se_AutoBackupKeep_, &QSpinBox::valueChanged, this,
            platform::guarded(boxes, this, [&settings](int count) { settings.setKeep(count); }));
}

QString TFRM_TOOL::backupFolder() const
{
    return backupFolderIn(services_.folder.executableFolder());
}

void TFRM_TOOL::FormCreate()
{
    setCommandsEnabled(true);
    const QString folder = backupFolder();
    if (platform::runGuarded(services_.boxes, this, [&] { platform::makeFolder(folder); }))
        te_Bak_->setText(QDir::toNativeSeparators(folder));
}

void TFRM_TOOL::closeEvent(QCloseEvent *event)
{
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TFRM_TOOL::reject()
{
    if (!busy_)
        QDialog::reject();
}

void TFRM_TOOL::setCommandsEnabled(bool enabled)
{
    // Without an open database (it did not open at the start) there is nothing to back
    // up; a restore is what puts one in place.
    const bool backupEnabled = enabled && services_.connection.isOpen();
    cb_Zip_->setEnabled(backupEnabled);
    rzBitBtn1_->setEnabled(backupEnabled);
    rzBitBtn2_->setEnabled(enabled);
    te_Resto_->setEnabled(enabled);
}

void TFRM_TOOL::runLocked(const QString &label, const std::function<void(platform::ProgressMeter &)> &work)
{
    busy_ = true;
    setCommandsEnabled(false);
    const auto unlock = qScopeGuard([this] {
        busy_ = false;
        setCommandsEnabled(true);
    });
    platform::runInBackground(this, label, work);
}

void TFRM_TOOL::RzBitBtn1Click()
{
    const QDateTime now = services_.clock.now();
    const BackupKind kind = cb_Zip_->isChecked() ? BackupKind::Zip : BackupKind::Plain;
    // Always into BAK of the program's folder, whatever the box shows.
    const QString folder = backupFolder();
    const QString target = QDir(folder).filePath(kind == BackupKind::Zip ? zipBackupName(now) : plainBackupName(now));
    const QString connectionString = services_.connection.connectionString();
    const qint64 changes = data::changeCount(services_.connection); // those a backup begun now holds
    QString reason;
    bool made = false;
    std::optional<platform::Cancelled> cancelled;
    {
        std::optional<BusyCursor> cursor;
        if (kind == BackupKind::Zip)
            cursor.emplace();
        made = platform::runCaught(
            [&] {
                platform::makeFolder(folder);
                try {
                    runLocked(kind == BackupKind::Zip ? QStringLiteral("正在压缩备份数据库…") : QStringLiteral("正在备份数据库…"),
                              [&](platform::ProgressMeter &progress) {
                                  const quint32 crc = writeBackup(kind, connectionString, target, progress);
                                  readBackBackup(kind, target, crc, progress);
                              });
                } catch (const platform::Cancelled &stopped) {
                    cancelled = stopped;
                    throw;
                }
            },
            &reason);
    }
    if (cancelled) {
        tellCancelled(QStringLiteral("备份已取消，没有留下备份文件。") + cancelled->leftover());
    } else if (made) {
        if (services_.automaticBackups)
            services_.automaticBackups->backedUp(changes);
        services_.boxes.ask(this, QStringLiteral("提示"),
                            kind == BackupKind::Zip ? QStringLiteral("压缩备份成功！") : QStringLiteral("备份成功！"), Boxes::Ok,
                            Boxes::Icon::Information);
    } else {
        services_.boxes.ask(this, QStringLiteral("错误"), QStringLiteral("备份失败！ 失败原因：") + reason + QLatin1Char(' '),
                            Boxes::Ok, Boxes::Icon::Stop);
    }
}

void TFRM_TOOL::tellCancelled(const QString &text)
{
    // While the program is ending, nobody may be there to close a box.
    if (platform::terminationRequested())
        qWarning().noquote() << text;
    else
        services_.boxes.notice(this, text);
}

void TFRM_TOOL::te_RestoPropertiesButtonClick()
{
    if (const std::optional<QString> chosen = services_.fileDialog.openFile(this, backupFolder()))
        te_Resto_->setText(chosen->trimmed());
}

void TFRM_TOOL::RzBitBtn2Click()
{
    const QString file = te_Resto_->text();
    if (file.isEmpty()) {
        services_.boxes.notice(this, QStringLiteral("请先选择要还原的文件"));
        return;
    }
    if (services_.boxes.ask(nullptr, QStringLiteral("还原确认"), QStringLiteral("确定要做还原数据库操作吗？"), Boxes::OkCancel,
                            Boxes::Icon::Question)
        != Boxes::Button::Ok)
        return;
    // No reminder check reads the file while it is replaced, however the restore ends.
    const ReminderPause pause(services_.reminderTimer);
    // The backup commands follow the connection: closed on the way, it may be open after.
    const auto showCommands = qScopeGuard([this] { setCommandsEnabled(true); });
    const RestoreKind kind = restoreKindOf(file);
    if (kind == RestoreKind::None)
        return;
    restoreFrom(file, kind);
}

void TFRM_TOOL::restoreFrom(const QString &file, RestoreKind kind)
{
    // Copied or unpacked beside the database and checked before anything is touched.
    RestoreCandidate candidate(services_.folder.executableFolder());
    bool replaced = false;
    try {
        replaced = replaceDatabaseBy(candidate, file, kind);
    } catch (const platform::Cancelled &cancelled) {
        tellCancelled(QStringLiteral("还原已取消，数据库没有被替换。") + cancelled.leftover() + candidate.removeFolder());
        return;
    } catch (...) {
        platform::rethrowLeaving(candidate.removeFolder());
    }
    const QString leftover = candidate.removeFolder();
    const QString name = QString::fromLatin1(data::kDatabaseFileName);
    if (!replaced) {
        services_.boxes.notice(this, QStringLiteral("没有还原：数据库文件 %1 没有被替换。").arg(name) + leftover);
        return;
    }
    services_.boxes.ask(nullptr, QStringLiteral("还原成功!"), QStringLiteral("还原成功!") + leftover, Boxes::Ok,
                        Boxes::Icon::Information);
}

bool TFRM_TOOL::replaceDatabaseBy(RestoreCandidate &candidate, const QString &file, RestoreKind kind)
{
    runLocked(QStringLiteral("正在检查还原文件…"), [&](platform::ProgressMeter &progress) {
        if (kind == RestoreKind::Archive)
            candidate.unpackDatabase(file, services_.freeSpace, progress);
        else
            candidate.copyDatabase(file, progress, services_.freeSpace);
        progress.setTotal(0); // the check counts no bytes
        candidate.check(&progress);
    });
    const QString name = QString::fromLatin1(data::kDatabaseFileName);
    if (kind == RestoreKind::Archive
        && services_.boxes.ask(nullptr, QStringLiteral("File Exists Alert"),
                               QStringLiteral("Replace existing file ") + name + QLatin1Char('?'), Boxes::YesNo,
                               Boxes::Icon::Question)
            != Boxes::Button::Yes)
        return false;
    const QString safetyCopy = QDir(backupFolder()).filePath(safetyCopyName(services_.clock.now()));
    DatabaseReplacement replacement(
        services_.connection, safetyCopy,
        [this](const QString &label, const std::function<void(platform::ProgressMeter &)> &step) { runLocked(label, step); },
        services_.freeSpace);
    {
        // Lists closed on the way need opening again, also when the replacement fails.
        const auto noteClosedLists = qScopeGuard([&] { closedLists_ = closedLists_ || replacement.closedLists(); });
        replacement.replaceWith(candidate.path());
    }
    restored_ = true;
    if (services_.databaseReplaced)
        services_.databaseReplaced();
    return true;
}

} // namespace backup
