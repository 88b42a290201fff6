// The main window: it owns the database connection, the scratch query and the three
// module panels stacked over one area, the left toolbar that brings a panel to the
// front, the scrolling banner and the status bar. Closing it ends the program.
#pragma once

#include "backup/AutomaticBackups.h"
#include "controls/EnterKeyRule.h"
#include "controls/FieldLink.h"
#include "data/Connection.h"
#include "data/ScratchQuery.h"
#include "platform/BackgroundTask.h"

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace platform {
class Clock;
class ExecutableFolder;
class FileDialog;
class MessageBoxes;
class RunningCopy;
class Shell;
}
namespace controls {
class LedBanner;
}
namespace common {
class GroupTreeCommands;
}
namespace contacts {
class ContactsPanel;
}
namespace memos {
class MemoPanel;
}
namespace work {
class WorkPanel;
}
namespace reminders {
class ReminderWindow;
}
namespace backup {
class BackupSettings;
}

// What the window needs from the platform; owned by the caller, alive as long as it.
struct Services {
    platform::MessageBoxes &boxes;
    platform::FileDialog &fileDialog;
    platform::Shell &shell;
    platform::Clock &clock;
    platform::ExecutableFolder &folder;
    backup::BackupSettings &backupSettings; // the user's own
};

class TFrm_Main : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Quorix客户管理系统");
    static inline const QString kWebAddress = QStringLiteral("https://www.example.com/");

    explicit TFrm_Main(Services services, QWidget *parent = nullptr); // runs FormCreate
    ~TFrm_Main() override;

    bool databaseOpen() const { return databaseOpen_; }
    data::Connection &connection() { return connection_; }

    // The module panels; exactly one is in front.
    QWidget *frontPanel() const;
    void bringToFront(QWidget *panel);
    contacts::ContactsPanel *contactsPanel() const { return gb_Cus_; }
    work::WorkPanel *workPanel() const { return gb_Work_; }
    memos::MemoPanel *memoPanel() const { return gb_Memo_; }

    // The modules' datasets join the window's lists: those whose controls
    // DisableDataControls stops, and those the close writes while they are editing;
    // each list keeps the order in which its datasets joined.
    // `description` names the dataset's rows for the user ("通话记录") when the close
    // cannot write them.
    void addDataControlDataset(data::Dataset *dataset) { dataControlDatasets_.push_back(dataset); }
    void addClosingDataset(data::Dataset *dataset, const QString &description)
    {
        closingDatasets_.push_back({dataset, description});
    }

    // The reminder window, whose checks a restore pauses and whose rows a restore
    // makes stale; created after this window.
    void setReminderWindow(reminders::ReminderWindow *window) { reminderWindow_ = window; }

    // Stop and restart the refresh of the controls bound to the module datasets.
    void DisableDataControls();
    void EnableDataControls();
    // Builds both group trees and selects their roots.
    void LoadGroupTrees();

    // The event handlers, callable as the events would call them.
    void FormShow();
    // Writes every closing dataset that still holds changes. When an editor refuses
    // its text, asks whether to close without it (false: the user stays to mend it);
    // then the rest of its row is written. When some rows cannot be written, asks
    // whether to close anyway, naming them (false: the user stays). When the system
    // asked the program to end, reports both and closes.
    bool FormClose();
    void RzToolbarButton1Click();
    void RzToolbarButton2Click();
    void RzToolbarButton3Click();
    // The backup and restore dialog, modal; after a restore the window shows the
    // restored file.
    void RzToolbarButton4Click();
    void Timer2Timer();
    void Label36MouseMove();
    void Label36MouseLeave();
    void RzStatusPane3Click();

    QLabel *bannerLabel() const { return label36_; }
    controls::LedBanner *bannerPanel() const { return rzPanel11_; }
    QTimer *bannerTimer() { return &timer2_; }
    // The status bar's last pane: when the last backup was made.
    QLabel *lastBackupPane() const { return lastBackupPane_; }
    backup::AutomaticBackups &automaticBackups() { return automaticBackups_; }
    // The start's automatic backup runs beside the user's work.
    bool automaticBackupRunning() const { return startBackup_.running(); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildLayout();
    // Marks this copy as running here and removes what interrupted work left behind;
    // says so only when something stays.
    void removeLeftovers();
    // The screen instead of the panels when the file did not open: what is wrong, and
    // the restore that can mend it.
    void buildNoDatabaseNotice(const QString &message);
    QString restoreAdvice() const; // the newest backups and how to restore one
    // The panels on the open connection, as the start builds them; their trees and lists
    // are loaded when the window is first shown (loadDatabaseScreens).
    void buildDatabaseScreens();
    void loadDatabaseScreens();
    // A restore put a file that opens in place of one that did not: the notice gives way
    // to the panels, as after a start on that file.
    void startWithRestoredDatabase();
    void guarded(const std::function<void()> &action);
    // Shows the connection's notices that wait (the data calls leave them there).
    void showWaitingNotices();
    // Shows the database file anew after a restore closed the lists: both trees rebuilt
    // keeping their selected groups where they still exist, the contact list opened
    // again; the task and memo lists reload when their panels are next shown.
    void showDatabaseAgain();

    // The start's automatic backup, once the window is on the screen: first the failure
    // of an earlier one not yet told, then the backup when one is due, off the
    // user-interface thread.
    // While the backup dialog is open, it waits until the dialog closes.
    void startAutomaticBackup();
    void automaticBackupEnded(const backup::AutomaticBackupRun &run, const QString &failure, bool cancelled);
    // At the close: waits for the start's backup, then makes the one the close is due
    // (or, when the system is ending the program, leaves it to the next start).
    void finishAutomaticBackups();
    void showBackupStatus();

    // A dataset the close writes, and its rows as the user knows them ("通话记录").
    struct ClosingDataset {
        data::Dataset *dataset;
        QString description;
    };
    // A text an editor refused when its closing dataset was written.
    struct RefusedEntry {
        const ClosingDataset *closing;
        controls::EntryRefused entry;
    };
    // Writes every closing dataset with unwritten changes: the refused entries and the
    // writes that failed (named, with the reason) are added to the lists.
    void writeClosingDatasets(std::vector<RefusedEntry> &refused, QStringList &unsaved);
    // Whether the user closes without the refused entries (else they stay to mend them).
    bool closeWithoutRefusedEntries(const std::vector<RefusedEntry> &refused);

    Services services_;
    std::unique_ptr<platform::RunningCopy> runningCopy_; // marks this copy as running in its folder
    // Enter moves the focus on in this window and in the dialogs opened over it.
    controls::EnterKeyRule enterKeyRule_;
    data::Connection connection_;                 // the one connection to the database file
    std::unique_ptr<data::ScratchQuery> scratch_; // Temp_Quy
    backup::AutomaticBackups automaticBackups_;
    platform::BackgroundTask startBackup_;        // the start's automatic backup while it runs
    bool finishingBackups_ = false;               // the close waits for a backup
    bool backupDialogOpen_ = false;               // no automatic backup starts beside a restore
    bool startBackupWaiting_ = false;             // the start's backup fell due while the dialog was open
    bool databaseOpen_ = false;
    bool shown_ = false;                           // the show reaction ran once
    // The datasets whose controls DisableDataControls stops, in that order, and those
    // the close writes when they are editing, in that order; the modules add theirs.
    std::vector<data::Dataset *> dataControlDatasets_;
    std::vector<ClosingDataset> closingDatasets_;

    controls::LedBanner *rzPanel11_ = nullptr;
    QLabel *label36_ = nullptr;
    QLabel *lastBackupPane_ = nullptr;
    QTimer timer2_;
    QStackedWidget *stack_ = nullptr;
    QToolButton *toolbarButtons_[4] = {};
    contacts::ContactsPanel *gb_Cus_ = nullptr;
    work::WorkPanel *gb_Work_ = nullptr;
    memos::MemoPanel *gb_Memo_ = nullptr;
    std::unique_ptr<common::GroupTreeCommands> memoTree_;
    reminders::ReminderWindow *reminderWindow_ = nullptr; // not owned; none until set
};
