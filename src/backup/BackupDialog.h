// The backup and restore dialog: backs the database file up into the folder BAK beside
// the program, as a zip archive or a plain copy, and puts a backup back in its place.
// Created for one modal run by the main window, which reads restored() afterwards. It
// uses (never owns) the main window's connection and the reminder checks.
#pragma once

#include "RestoreCandidate.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace common {
class ReminderChecks;
}
namespace data {
class Connection;
}
namespace platform {
class Clock;
class ExecutableFolder;
class FileDialog;
class MessageBoxes;
class ProgressMeter;
}

namespace backup {

class AutomaticBackups;

// What the dialog needs; owned by the caller, alive as long as the dialog.
struct BackupDialogServices {
    platform::MessageBoxes &boxes;
    platform::FileDialog &fileDialog;
    platform::Clock &clock;
    platform::ExecutableFolder &folder;
    data::Connection &connection;
    common::ReminderChecks *reminderChecks; // paused during a restore; may be null
    FreeSpace freeSpace = nullptr; // the bytes free in a folder; null: the disk's own count
    // Told at once when a restore has replaced the file, before any reminder check reads
    // the new one; may be null.
    std::function<void()> databaseReplaced = nullptr;
    // The automatic backups, whose settings the dialog shows and changes and which learn
    // of the dialog's backups; null (a test of another part): the dialog leaves them out.
    AutomaticBackups *automaticBackups = nullptr;
};

class BackupDialog : public QDialog {
    Q_OBJECT

public:
    BackupDialog(BackupDialogServices services, QWidget *owner); // runs prepareBackupFolder
    ~BackupDialog() override;

    // A restore replaced the database file while the dialog was open.
    bool restored() const { return restored_; }
    // A restore closed the lists on the connection on its way (also one that then
    // replaced nothing): they must be opened again.
    bool closedLists() const { return closedLists_; }
    // Long work is running; the dialog takes no command and cannot be closed.
    bool busy() const { return busy_; }

    // The commands, callable as the buttons call them.
    // Makes the backup folder and shows it; enables the commands the connection allows.
    void prepareBackupFolder();
    // Backs the database up into the backup folder, zipped when the box is ticked.
    void backUp();
    // Lets the user choose the file to restore from.
    void chooseRestoreFile();
    // Asks, then restores from the file in the restore box.
    void restore();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildLayout();
    // The automatic backups' part under the others, showing the user's settings; a change
    // is kept at once.
    void buildAutomaticBackupPart(QWidget *box);
    void setCommandsEnabled(bool enabled);
    // Runs `work` off the user-interface thread with the dialog locked.
    void runLocked(const QString &label, const std::function<void(platform::ProgressMeter &)> &work);
    // Restores from `file` through a RestoreJob whose long steps run locked, asks whether
    // an archive's entry may replace the database, and tells how it ended.
    void restoreFrom(const QString &file, RestoreKind kind);
    // Tells that the user (or the system) stopped a backup or restore.
    void tellCancelled(const QString &text);
    QString backupFolder() const; // BAK of the program's folder

    BackupDialogServices services_;
    bool restored_ = false;
    bool closedLists_ = false;
    bool busy_ = false;

    QCheckBox *zipCheck_ = nullptr;
    QPushButton *backUpButton_ = nullptr;
    QLineEdit *backupFolderEdit_ = nullptr;
    QPushButton *restoreButton_ = nullptr;
    QLineEdit *restoreFileEdit_ = nullptr;
    QToolButton *chooseRestoreFileButton_ = nullptr;
    QCheckBox *automaticBackupCheck_ = nullptr;
    QSpinBox *keptBackupsSpin_ = nullptr;
};

} // namespace backup
