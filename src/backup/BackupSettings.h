// The user's own backup settings, kept in a settings file of the user's (never in the
// database file, so a restore leaves them as they are): whether automatic backups are
// made and how many are kept, and what the program still has to tell the next start.
// Every change is written to the file at once.
#pragma once

#include <QSettings>
#include <QString>

namespace backup {

class BackupSettings {
public:
    static constexpr int kDefaultKeep = 30;
    static constexpr int kFewestKept = 1;
    static constexpr int kMostKept = 999;

    // The settings in the ini file `file` (made when the first setting is written).
    explicit BackupSettings(const QString &file);
    Q_DISABLE_COPY_MOVE(BackupSettings)

    bool automatic() const; // on unless the user switched it off
    void setAutomatic(bool on);
    // How many automatic backups are kept, within kFewestKept..kMostKept.
    int keep() const;
    void setKeep(int count);

    // A failed automatic backup the user has not yet been told of in a box; empty when none.
    QString untoldFailure() const;
    void setUntoldFailure(const QString &message); // empty: told

    // The program ended with changes that no backup holds, so the next start makes one.
    bool changesNotBackedUp() const;
    void setChangesNotBackedUp(bool notBackedUp);

private:
    // Writes `value` under `key` to the file now; throws PlatformError when it cannot.
    void write(const QString &key, const QVariant &value);

    mutable QSettings settings_;
};

} // namespace backup
