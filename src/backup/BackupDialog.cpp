/*
 * The backup-and-restore dialog: a fixed-geometry form whose buttons make a plain or zip backup
 * into BAK with a read-back check, or restore a chosen file through RestoreJob. When automatic
 * backups are given, it also edits their switch and kept count, writing each change straight into
 * BackupSettings. Long work goes through runLocked, which sets busy_ so the dialog cannot close
 * and disables the commands until the work returns or throws. Results are told in message boxes,
 * or written to the debug log while the program is ending; a manual backup also tells
 * AutomaticBackups which change count it covered.
 */
#include "BackupDialog.h"

#include "AutomaticBackups.h"
#include "BackupFiles.h"
#include "BackupSettings.h"
#include "RestoreJob.h"

#include "common/ReminderChecks.h"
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
#include <QToolButton>

#include <optional>

namespace backup {

namespace {

using Boxes = platform::MessageBoxes;

// Switches the reminder checks off for its lifetime and, however it ends, on again when
// they were on.
class ReminderPause {
public:
    // pause() is called only when checks exist; the destructor resumes only when pause() returned
    // true, and a null pointer pauses nothing.
    explicit ReminderPause(common::ReminderChecks *checks) : checks_(checks), wasActive_(checks && checks->pause()) {}
    ~ReminderPause()
    {
        if (wasActive_)
            checks_->resume();
    }
    Q_DISABLE_COPY_MOVE(ReminderPause)

private:
    common::ReminderChecks *checks_;
    bool wasActive_;
};

// The hourglass for its lifetime.
class BusyCursor {
public:
    // Each instance pushes one override cursor and its destructor pops it, so nested or
    // early-ending uses stay balanced.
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
    // Fixed pixel geometry like the rest of the dialog: from x 16, 409 wide, it ends at 425,
    // inside the 441-wide box.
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
    // The accessible name repeats the label text, and setBuddy below ties the label to the edit it
    // names.
    edit->setAccessibleName(text);
    edit->setGeometry(96, y, 312, 22);
    label->setBuddy(edit);
    return edit;
}

} // namespace

BackupDialog::BackupDialog(BackupDialogServices services, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(std::move(services))
{
    // An unset free-space function falls back to platform::freeSpace, so the restore job always
    // has one to call.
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
    // The widgets must exist before the Enter rule and prepareBackupFolder, which both reach them.
    buildLayout();
    // Enter moves on as everywhere in the program; Space presses the focused button.
    controls::EnterKeyRule::follow(this);
    prepareBackupFolder();
}

BackupDialog::~BackupDialog() = default;

void BackupDialog::buildLayout()
{
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("RzGroupBox1"));
    box->setGeometry(0, 0, 441, 293);

    zipCheck_ = new QCheckBox(QStringLiteral("压缩备份"), box);
    zipCheck_->setObjectName(QStringLiteral("cb_Zip"));
    zipCheck_->setGeometry(32, 18, 160, 22);
    // Zip is the default kind; backUp reads this box each time.
    zipCheck_->setChecked(true);

    backUpButton_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("备份数据库"), box);
    backUpButton_->setObjectName(QStringLiteral("RzBitBtn1"));
    backUpButton_->setGeometry(32, 46, 120, 28);

    backupFolderEdit_ = labelledLine(box, QStringLiteral("Label1"), QStringLiteral("备份路径"), QStringLiteral("te_Bak"), 88);
    // Read-only, since backUp always writes into BAK of the program's folder whatever the box
    // shows.
    backupFolderEdit_->setReadOnly(true);

    bevel(QStringLiteral("Bevel1"), box, 124);

    restoreButton_ = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("还原数据库"), box);
    restoreButton_->setObjectName(QStringLiteral("RzBitBtn2"));
    restoreButton_->setGeometry(32, 138, 120, 28);

    restoreFileEdit_ = labelledLine(box, QStringLiteral("Label2"), QStringLiteral("还原文件"), QStringLiteral("te_Resto"), 180);
    // The ellipsis button sits inside the box, at its right end; typed text stops short of it.
    chooseRestoreFileButton_ = new QToolButton(restoreFileEdit_);
    chooseRestoreFileButton_->setObjectName(QStringLiteral("te_RestoButton"));
    chooseRestoreFileButton_->setText(QStringLiteral("…"));
    chooseRestoreFileButton_->setAccessibleName(QStringLiteral("选择还原文件"));
    chooseRestoreFileButton_->setToolTip(chooseRestoreFileButton_->accessibleName());
    chooseRestoreFileButton_->setCursor(Qt::ArrowCursor);
    // Without focus the button stays out of the tab order and never takes focus away from the edit
    // it sits in.
    chooseRestoreFileButton_->setFocusPolicy(Qt::NoFocus);
    // The edit is already 312 by 22, so the button lands at x 290 with a one-pixel inset top and
    // bottom, 21 by 20; the 22-pixel right margin keeps text out from under it.
    chooseRestoreFileButton_->setGeometry(restoreFileEdit_->width() - 22, 1, 21, restoreFileEdit_->height() - 2);
    restoreFileEdit_->setTextMargins(0, 0, 22, 0);

    bevel(QStringLiteral("Bevel2"), box, 216);

    for (QPushButton *button : {backUpButton_, restoreButton_}) {
        button->setAutoDefault(false); // no button takes an Enter typed elsewhere
        button->setAccessibleName(button->text());
    }
    zipCheck_->setAccessibleName(zipCheck_->text());
    setTabOrder(zipCheck_, backUpButton_);
    setTabOrder(backUpButton_, backupFolderEdit_);
    setTabOrder(backupFolderEdit_, restoreButton_);
    setTabOrder(restoreButton_, restoreFileEdit_);
    // The automatic part is built only when AutomaticBackups is given; otherwise its check box and
    // spin box stay null.
    if (services_.automaticBackups)
        buildAutomaticBackupPart(box);

    Boxes &boxes = services_.boxes;
    // Each handler is wrapped by platform::guarded with the dialog's message boxes and this dialog
    // as owner.
    connect(backUpButton_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { backUp(); }));
    connect(restoreButton_, &QPushButton::clicked, this, platform::guarded(boxes, this, [this] { restore(); }));
    connect(chooseRestoreFileButton_, &QToolButton::clicked, this,
            platform::guarded(boxes, this, [this] { chooseRestoreFile(); }));
}

void BackupDialog::buildAutomaticBackupPart(QWidget *box)
{
    BackupSettings &settings = services_.automaticBackups->settings();
    automaticBackupCheck_ = new QCheckBox(QStringLiteral("自动备份"), box);
    automaticBackupCheck_->setObjectName(QStringLiteral("cb_AutoBackup"));
    automaticBackupCheck_->setAccessibleName(automaticBackupCheck_->text());
    automaticBackupCheck_->setToolTip(QStringLiteral("每天第一次启动程序时，以及有修改后关闭程序时，压缩备份数据库到备份路径"));
    automaticBackupCheck_->setGeometry(32, 228, 160, 22);
    automaticBackupCheck_->setChecked(settings.automatic());

    auto *label = new QLabel(QStringLiteral("保留自动备份的份数"), box);
    label->setObjectName(QStringLiteral("lbl_AutoBackupKeep"));
    label->setGeometry(52, 256, 124, 22);
    keptBackupsSpin_ = new QSpinBox(box);
    keptBackupsSpin_->setObjectName(QStringLiteral("se_AutoBackupKeep"));
    keptBackupsSpin_->setAccessibleName(label->text());
    keptBackupsSpin_->setRange(BackupSettings::kFewestKept, BackupSettings::kMostKept);
    keptBackupsSpin_->setValue(settings.keep());
    // The kept count can be edited only while automatic backups are on, matching the toggle
    // handler below.
    keptBackupsSpin_->setEnabled(settings.automatic());
    keptBackupsSpin_->setGeometry(180, 256, 72, 22);
    label->setBuddy(keptBackupsSpin_);

    setTabOrder(restoreFileEdit_, automaticBackupCheck_);
    setTabOrder(automaticBackupCheck_, keptBackupsSpin_);
    Boxes &boxes = services_.boxes;
    // Each toggle is saved at once: the dialog has no OK or Cancel that could undo it.
    connect(automaticBackupCheck_, &QCheckBox::toggled, this, platform::guarded(boxes, this, [this, &settings](bool on) {
                keptBackupsSpin_->setEnabled(on);
                settings.setAutomatic(on);
            }));
    // Every step of the spin box writes the setting, always within kFewestKept to kMostKept
    // because of its range.
    connect(keptBackupsSpin_, &QSpinBox::valueChanged, this,
            platform::guarded(boxes, this, [&settings](int count) { settings.setKeep(count); }));
}

QString BackupDialog::backupFolder() const
{
    return backupFolderIn(services_.folder.executableFolder());
}

void BackupDialog::prepareBackupFolder()
{
    // The commands are enabled before the folder is made, so they stay usable when making it
    // fails; the path box is filled only when runGuarded reports success.
    setCommandsEnabled(true);
    const QString folder = backupFolder();
    if (platform::runGuarded(services_.boxes, this, [&] { platform::makeFolder(folder); }))
        backupFolderEdit_->setText(QDir::toNativeSeparators(folder));
}

void BackupDialog::closeEvent(QCloseEvent *event)
{
    // A close during work is ignored, so the dialog cannot go away while a background step still
    // uses it.
    if (busy_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void BackupDialog::reject()
{
    // Escape reaches reject(), so it too does nothing while busy.
    if (!busy_)
        QDialog::reject();
}

void BackupDialog::setCommandsEnabled(bool enabled)
{
    // Without an open database (it did not open at the start) there is nothing to back
    // up; a restore is what puts one in place.
    const bool backupEnabled = enabled && services_.connection.isOpen();
    zipCheck_->setEnabled(backupEnabled);
    backUpButton_->setEnabled(backupEnabled);
    restoreButton_->setEnabled(enabled);
    restoreFileEdit_->setEnabled(enabled);
}

void BackupDialog::runLocked(const QString &label, const std::function<void(platform::ProgressMeter &)> &work)
{
    // busy_ is set before anything can fail; the scope guard clears it and re-enables the commands
    // however runInBackground ends, including a thrown cancel.
    busy_ = true;
    setCommandsEnabled(false);
    const auto unlock = qScopeGuard([this] {
        busy_ = false;
        setCommandsEnabled(true);
    });
    platform::runInBackground(this, label, work);
}

void BackupDialog::backUp()
{
    // The moment is read once, so the file name's stamp is a single instant.
    const QDateTime now = services_.clock.now();
    const BackupKind kind = zipCheck_->isChecked() ? BackupKind::Zip : BackupKind::Plain;
    // Always into BAK of the program's folder, whatever the box shows.
    const QString folder = backupFolder();
    const QString target = QDir(folder).filePath(kind == BackupKind::Zip ? zipBackupName(now) : plainBackupName(now));
    const QString connectionString = services_.connection.connectionString();
    // Read before the work starts: a success marks exactly these changes as backed up.
    const qint64 changes = data::changeCount(services_.connection); // those a backup begun now holds
    QString reason;
    bool made = false;
    std::optional<platform::Cancelled> cancelled;
    {
        // The hourglass is shown only for a zip backup and ends with this block, before any result
        // box appears.
        std::optional<BusyCursor> cursor;
        if (kind == BackupKind::Zip)
            cursor.emplace();
        // made and reason decide which of the three results below is told.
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
                    // The cancel is copied out and rethrown, so runCaught still sees a failure
                    // while the dialog tells a cancel rather than an error.
                    cancelled = stopped;
                    throw;
                }
            },
            &reason);
    }
    if (cancelled) {
        tellCancelled(QStringLiteral("备份已取消，没有留下备份文件。") + cancelled->leftover());
    } else if (made) {
        // Only a success records the change count, so after a failed manual backup the close
        // backup is still due.
        if (services_.automaticBackups)
            services_.automaticBackups->backedUp(changes);
        services_.boxes.ask(this, QStringLiteral("提示"),
                            kind == BackupKind::Zip ? QStringLiteral("压缩备份成功！") : QStringLiteral("备份成功！"), Boxes::Ok,
                            Boxes::Icon::Information);
    } else {
        // The reason is shown after the failure phrase, followed by one space.
        services_.boxes.ask(this, QStringLiteral("错误"), QStringLiteral("备份失败！ 失败原因：") + reason + QLatin1Char(' '),
                            Boxes::Ok, Boxes::Icon::Stop);
    }
}

void BackupDialog::tellCancelled(const QString &text)
{
    // While the program is ending, nobody may be there to close a box.
    if (platform::terminationRequested())
        qWarning().noquote() << text;
    else
        services_.boxes.notice(this, text);
}

void BackupDialog::chooseRestoreFile()
{
    // Only a chosen path is trimmed; text typed into the box is used as it stands.
    if (const std::optional<QString> chosen = services_.fileDialog.openFile(this, backupFolder()))
        restoreFileEdit_->setText(chosen->trimmed());
}

void BackupDialog::restore()
{
    const QString file = restoreFileEdit_->text();
    // An empty box ends here with a notice, before the confirmation is asked.
    if (file.isEmpty()) {
        services_.boxes.notice(this, QStringLiteral("请先选择要还原的文件"));
        return;
    }
    if (services_.boxes.ask(nullptr, QStringLiteral("还原确认"), QStringLiteral("确定要做还原数据库操作吗？"), Boxes::OkCancel,
                            Boxes::Icon::Question)
        != Boxes::Button::Ok)
        return;
    // No reminder check reads the file while it is replaced, however the restore ends.
    const ReminderPause pause(services_.reminderChecks);
    // The backup commands follow the connection: closed on the way, it may be open after.
    const auto showCommands = qScopeGuard([this] { setCommandsEnabled(true); });
    // A None kind ends the restore here; the pause and the scope guard above still resume the
    // checks and re-enable the commands.
    const RestoreKind kind = restoreKindOf(file);
    if (kind == RestoreKind::None)
        return;
    restoreFrom(file, kind);
}

void BackupDialog::restoreFrom(const QString &file, RestoreKind kind)
{
    // runLocked is passed as the step runner, so each step of the job blocks closing and disables
    // the commands like a backup.
    RestoreJob job(
        services_.connection, services_.folder.executableFolder(), services_.clock,
        [this](const QString &label, const std::function<void(platform::ProgressMeter &)> &step) { runLocked(label, step); },
        services_.freeSpace);
    // The database file name is stored in Latin-1, used here only for the confirmation and result
    // texts.
    const QString name = QString::fromLatin1(data::kDatabaseFileName);
    const RestoreJob::Outcome outcome = [&] {
        // Lists closed on the way need opening again, also when the restore fails.
        const auto noteClosedLists = qScopeGuard([&] { closedLists_ = closedLists_ || job.closedLists(); });
        // The callback is asked before the existing file is replaced, and only a Yes lets the job
        // go on.
        return job.run(file, kind, [&] {
            return services_.boxes.ask(nullptr, QStringLiteral("File Exists Alert"),
                                       QStringLiteral("Replace existing file ") + name + QLatin1Char('?'), Boxes::YesNo,
                                       Boxes::Icon::Question)
                == Boxes::Button::Yes;
        });
    }();
    // Each ending appends the job's leftover text to its message.
    switch (outcome.ending) {
    case RestoreJob::Ending::Cancelled:
        tellCancelled(QStringLiteral("还原已取消，数据库没有被替换。") + outcome.leftover);
        return;
    // Kept means the database file was not replaced, which is told in a notice rather than as an
    // error.
    case RestoreJob::Ending::Kept:
        services_.boxes.notice(this, QStringLiteral("没有还原：数据库文件 %1 没有被替换。").arg(name) + outcome.leftover);
        return;
    case RestoreJob::Ending::Restored:
        // restored_ is set before databaseReplaced is called, and the callback runs before the
        // success box is shown.
        restored_ = true;
        if (services_.databaseReplaced)
            services_.databaseReplaced();
        services_.boxes.ask(nullptr, QStringLiteral("还原成功!"), QStringLiteral("还原成功!") + outcome.leftover, Boxes::Ok,
                            Boxes::Icon::Information);
        return;
    }
}

} // namespace backup
