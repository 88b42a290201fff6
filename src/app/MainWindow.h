// The main window: it owns the database connection, the scratch query and the three
// module panels stacked over one area, the left toolbar that brings a panel to the
// front, the scrolling banner and the status bar. Closing it ends the program.
#pragma once

#include "backup/AutomaticBackups.h"
#include "common/ModulePanel.h"
#include "controls/EnterKeyRule.h"
#include "controls/FieldLink.h"
#include "data/Connection.h"
#include "data/ScratchQuery.h"
#include "desktop/BackgroundTask.h"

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
namespace search {
class QuickSearch;
}
namespace quicksearch {
class QuickSearchBox;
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

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Quorix客户管理系统");
    static inline const QString kWebAddress = QStringLiteral("https://www.example.com/");

    // Opens the database and builds the screens (or the notice that it did not open).
    explicit MainWindow(Services services, QWidget *parent = nullptr);
    ~MainWindow() override;

    bool databaseOpen() const { return databaseOpen_; }
    data::Connection &connection() { return connection_; }

    // The module panels; exactly one is in front.
    QWidget *frontPanel() const;
    void bringToFront(QWidget *panel);
    contacts::ContactsPanel *contactsPanel() const { return contactsPanel_; }
    work::WorkPanel *workPanel() const { return workPanel_; }
    memos::MemoPanel *memoPanel() const { return memoPanel_; }

    // Stacks `panel` over the module area and asks `module` (the panel's own side of
    // the window's questions) from then on, after the modules added before it.
    void addModule(QWidget *panel, common::ModulePanel &module);
    // Brings the panel that shows items of `kind` to the front holding just the item
    // `id`; nothing when no module shows them (no database). Throws what the database
    // throws.
    void showItem(common::ItemKind kind, qint64 id);
    // Brings up an item the quick search found: the panel that shows items of `kind` to
    // the front, the item's group selected and the item current. False when it is gone.
    // Throws what the database throws.
    bool showFoundItem(search::ItemKind kind, qint64 id);

    // The box "快速查找" and the search behind it.
    quicksearch::QuickSearchBox *quickSearchBox() const { return quickSearchBox_; }
    search::QuickSearch &quickSearch() const { return *quickSearch_; }

    // The reminder window, whose checks a restore pauses and whose rows a restore
    // makes stale; created after this window.
    void setReminderWindow(reminders::ReminderWindow *window) { reminderWindow_ = window; }

    // Stop and restart the refresh of the controls bound to the modules' datasets that
    // pause while lists load.
    void pauseDataControls();
    void resumeDataControls();

    // What the window does on its events, callable as the events call it.
    // The first show: the banner at its start and the panels' first load.
    void showFirstTime();
    // Writes every module's closing datasets that still hold changes. When an editor
    // refuses its text, asks whether to close without it (false: the user stays to mend
    // it); then the rest of its row is written. When some rows cannot be written, asks
    // whether to close anyway, naming them (false: the user stays). When the system
    // asked the program to end, reports both and closes. True: the window may close.
    bool writeBeforeClosing();
    // The left toolbar's buttons: one panel to the front, or the backup dialog.
    void showContacts();
    void showWork();
    void showMemos();
    // The backup and restore dialog, modal; after a restore the window shows the
    // restored file.
    void openBackupDialog();
    // "导入/导出": contacts in and out of vCard and CSV files; after an import the
    // window shows the file again.
    void openImportExportDialog();
    // The banner's text moves one pixel left, back to the right edge when it is gone.
    void scrollBanner();
    // The banner stops while the mouse is over its text, and goes on when it leaves.
    void pauseBanner();
    void resumeBanner();
    void openWebAddress();

    QLabel *bannerLabel() const { return bannerLabel_; }
    controls::LedBanner *bannerPanel() const { return banner_; }
    QTimer *bannerTimer() { return &bannerTimer_; }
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
    void openDatabaseAndBuildScreens();
    void buildLayout();
    // Marks this copy as running here and removes what interrupted work left behind;
    // says so only when something stays.
    void removeLeftovers();
    // The screen instead of the panels when the file did not open: what is wrong, and
    // the restore that can mend it.
    void buildNoDatabaseNotice(const QString &message);
    QString restoreAdvice() const; // the newest backups and how to restore one
    // The panels on the open connection, as the start builds them; they load what they
    // show when the window is first shown (loadDatabaseScreens).
    void buildDatabaseScreens();
    void loadDatabaseScreens();
    // A restore put a file that opens in place of one that did not: the notice gives way
    // to the panels, as after a start on that file.
    void startWithRestoredDatabase();
    void guarded(const std::function<void()> &action);
    // Shows the connection's notices that wait (the data calls leave them there).
    void showWaitingNotices();
    // Shows the database file anew after a restore closed the lists: the contacts panel
    // in front, every module showing the file again.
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

    // A text an editor refused when its closing dataset was written.
    struct RefusedEntry {
        const common::ClosingDataset *closing;
        controls::EntryRefused entry;
    };
    // Writes every one of `closing` with unwritten changes: the refused entries and the
    // writes that failed (named, with the reason) are added to the lists.
    void writeClosingDatasets(const std::vector<common::ClosingDataset> &closing, std::vector<RefusedEntry> &refused,
                              QStringList &unsaved);
    // Whether the user closes without the refused entries (else they stay to mend them).
    bool closeWithoutRefusedEntries(const std::vector<RefusedEntry> &refused);

    Services services_;
    std::unique_ptr<platform::RunningCopy> runningCopy_; // marks this copy as running in its folder
    // Enter moves the focus on in this window and in the dialogs opened over it.
    controls::EnterKeyRule enterKeyRule_;
    data::Connection connection_;                 // the one connection to the database file
    std::unique_ptr<data::ScratchQuery> scratch_; // Temp_Quy
    std::unique_ptr<search::QuickSearch> quickSearch_; // listens to connection_ while it lives
    backup::AutomaticBackups automaticBackups_;
    platform::BackgroundTask startBackup_;        // the start's automatic backup while it runs
    bool finishingBackups_ = false;               // the close waits for a backup
    bool backupDialogOpen_ = false;               // no automatic backup starts beside a restore
    bool startBackupWaiting_ = false;             // the start's backup fell due while the dialog was open
    bool databaseOpen_ = false;
    bool shown_ = false;                           // the show reaction ran once
    // A module's panel in the stack and its side of the window's questions.
    struct Module {
        QWidget *panel;
        common::ModulePanel *module;
    };
    std::vector<Module> modules_; // in the order they were added

    controls::LedBanner *banner_ = nullptr;
    QLabel *bannerLabel_ = nullptr; // the text moving over the banner
    QLabel *lastBackupPane_ = nullptr;
    QTimer bannerTimer_;
    QStackedWidget *stack_ = nullptr;
    QToolButton *toolbarButtons_[5] = {};
    quicksearch::QuickSearchBox *quickSearchBox_ = nullptr;
    contacts::ContactsPanel *contactsPanel_ = nullptr;
    work::WorkPanel *workPanel_ = nullptr;
    memos::MemoPanel *memoPanel_ = nullptr;
    std::unique_ptr<common::GroupTreeCommands> memoTree_;
    reminders::ReminderWindow *reminderWindow_ = nullptr; // not owned; none until set
};
