// The backup and restore dialog: backs the database file up into the folder BAK beside
// the program, as a zip archive or a plain copy, and puts a backup back in its place.
// Created for one modal run by the main window, which reads Restored() afterwards. It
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
struct ToolServices {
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

class TFRM_TOOL : public QDialog {
    Q_OBJECT

public:
    TFRM_TOOL(ToolServices services, QWidget *owner); // runs FormCreate
    ~TFRM_TOOL() override;

    // A restore replaced the database file while the dialog was open.
    bool Restored() const { return restored_; }
    // A restore closed the lists on the connection on its way (also one that then
    // replaced nothing): they must be opened again.
    bool closedLists() const { return closedLists_; }
    // Long work is running; the dialog takes no command and cannot be closed.
    bool busy() const { return busy_; }

    // The handlers, callable as the events call them.
    void FormCreate();
    void RzBitBtn1Click();                // backup
    void te_RestoPropertiesButtonClick(); // choose the restore file
    void RzBitBtn2Click();                // restore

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
    void restoreFrom(const QString &file, RestoreKind kind);
    // Makes `candidate` ready from `file` and puts it in place; false when the user
    // chose to keep the database.
    bool replaceDatabaseBy(RestoreCandidate &candidate, const QString &file, RestoreKind kind);
    // Tells that the user (or the system) stopped a backup or restore.
    void tellCancelled(const QString &text);
    QString backupFolder() const; // BAK of the program's folder

    ToolServices services_;
    bool restored_ = false;
    bool closedLists_ = false;
    bool busy_ = false;

    QCheckBox *cb_Zip_ = nullptr;
    QPushButton *rzBitBtn1_ = nullptr;
    QLineEdit *te_Bak_ = nullptr;
    QPushButton *rzBitBtn2_ = nullptr;
    QLineEdit *te_Resto_ = nullptr;
    QToolButton *te_RestoButton_ = nullptr;
    QCheckBox *cb_AutoBackup_ = nullptr;
    QSpinBox *se_AutoBackupKeep_ = nullptr;
};

} // namespace backup
