// The automatic backups of the database in the program's folder: when one is due (the
// first start of a day, a close after changes), how it is made (a zip backup in BAK as
// the dialog makes one, read back), which old ones go, and what the status bar says of
// the backups. Without windows: the main window calls it and runs the backup off the
// user-interface thread.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace data {
class Connection;
}
namespace platform {
class Clock;
class ExecutableFolder;
class ProgressMeter;
}

namespace backup {

class BackupSettings;

// An automatic backup's file name: "<stamp>自动备份.zip".
QString automaticBackupName(const QDateTime &moment);
// The status bar's words on the backups in `folder`: "上次备份：12-13 09:30" after the
// newest of this year (of `today`), "上次备份：2025-12-30" after one of an earlier year,
// "尚未备份" when there is none. Short: the pane is narrow on a small screen.
QString lastBackupText(const QString &folder, const QDate &today);
// Removes the automatic backups in `folder` beyond the newest `keep`, oldest first, and
// never any other file; the one named `newest` (one just made) counts among those kept
// whatever its stamp. Throws PlatformError naming those it could not remove.
void removeOldAutomaticBackups(const QString &folder, int keep, const QString &newest = {});

// One automatic backup, set up on the user-interface thread, made on any thread.
struct AutomaticBackupRun {
    QString connectionString;
    QString folder; // BAK
    QString target; // the backup file, in `folder`
    int keep = 0;   // automatic backups kept, this one included
    qint64 changeCount = 0; // the connection's when it was set up: later writes are not in it
    // Writes and reads back the zip backup as the dialog's button does, then removes the
    // automatic backups beyond `keep`. Throws with the reason.
    void operator()(platform::ProgressMeter &progress) const;
};

class AutomaticBackups {
public:
    // All owned by the caller and alive as long as this object.
    AutomaticBackups(BackupSettings &settings, const platform::Clock &clock, const platform::ExecutableFolder &folder,
                     const data::Connection &connection);
    Q_DISABLE_COPY_MOVE(AutomaticBackups)

    BackupSettings &settings() { return settings_; }
    QString folder() const; // BAK of the program's folder

    // Whether the start makes one: they are on, the database is open, and BAK holds no
    // automatic backup of today or the program last ended with changes not backed up.
    bool dueAtStart() const;
    // Whether the close makes one: they are on, the database is open and the
    // connection wrote something since the last backup began.
    bool dueAtClose() const;

    // A run named after now.
    AutomaticBackupRun prepare() const;
    // How `run` ended (`failure`: the reason, empty when it succeeded). A success makes
    // its changes count as backed up; a failure is kept until told in a box and shows
    // in statusText().
    void finished(const AutomaticBackupRun &run, const QString &failure);
    // A backup of the dialog's began when the connection had made `changeCount` changes.
    void backedUp(qint64 changeCount);
    // The program ends without the backup the close is due (the system asked it to end
    // and a long backup would hold it): the next start makes one.
    void leaveForNextStart();

    // Tells `tell` of a failure not yet told in a box, once: it is then forgotten.
    void tellUntoldFailure(const std::function<void(const QString &message)> &tell);

    // The status bar's words: lastBackupText(), after this run's failure when the last
    // automatic backup failed.
    QString statusText() const;

private:
    bool madeOn(const QDate &day) const; // an automatic backup of `day` is in BAK

    BackupSettings &settings_;
    const platform::Clock &clock_;
    const platform::ExecutableFolder &programFolder_;
    const data::Connection &connection_;
    qint64 changesBackedUp_ = 0; // the connection's change count when the last backup began
    bool failed_ = false;        // the last automatic backup of this run failed
};

} // namespace backup
