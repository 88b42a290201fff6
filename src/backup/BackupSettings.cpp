/*
 * Keeps the backup settings in an ini file through QSettings. Each getter reads its key with a
 * default for when the key is absent, and each setter goes through write(), which syncs the file
 * at once and throws when it could not be written. Nothing has to be called first: a missing file
 * just yields every default.
 */
#include "BackupSettings.h"

#include "platform/PlatformError.h"

#include <QDir>

#include <algorithm>

namespace backup {

namespace {

// All four keys share the one section "AutomaticBackup" of the ini file.
const QString kAutomatic = QStringLiteral("AutomaticBackup/On");
const QString kKeep = QStringLiteral("AutomaticBackup/Keep");
const QString kUntoldFailure = QStringLiteral("AutomaticBackup/UntoldFailure");
const QString kChangesNotBackedUp = QStringLiteral("AutomaticBackup/ChangesNotBackedUp");

} // namespace

BackupSettings::BackupSettings(const QString &file) : settings_(file, QSettings::IniFormat) {}

bool BackupSettings::automatic() const
{
    // An absent key reads as true, so automatic backups are on until a false is stored.
    return settings_.value(kAutomatic, true).toBool();
}

void BackupSettings::setAutomatic(bool on)
{
    write(kAutomatic, on);
}

int BackupSettings::keep() const
{
    bool number = false;
    // A value that is not a number falls back to kDefaultKeep (30). A number out of range is
    // clamped: 0 reads as 1, and 5000 reads as 999.
    const int count = settings_.value(kKeep, kDefaultKeep).toInt(&number);
    return number ? std::clamp(count, kFewestKept, kMostKept) : kDefaultKeep;
}

void BackupSettings::setKeep(int count)
{
    // Clamped before storing, so a count written here is always within kFewestKept..kMostKept.
    write(kKeep, std::clamp(count, kFewestKept, kMostKept));
}

QString BackupSettings::untoldFailure() const
{
    return settings_.value(kUntoldFailure).toString();
}

void BackupSettings::setUntoldFailure(const QString &message)
{
    write(kUntoldFailure, message);
}

bool BackupSettings::changesNotBackedUp() const
{
    return settings_.value(kChangesNotBackedUp, false).toBool();
}

void BackupSettings::setChangesNotBackedUp(bool notBackedUp)
{
    write(kChangesNotBackedUp, notBackedUp);
}

void BackupSettings::write(const QString &key, const QVariant &value)
{
    settings_.setValue(key, value);
    // The status is checked right after sync, so a file that cannot be written fails the setter
    // that made the change.
    settings_.sync();
    if (settings_.status() != QSettings::NoError)
        throw platform::PlatformError(QStringLiteral("不能保存设置：文件“%1”不能写入。")
                                          .arg(QDir::toNativeSeparators(settings_.fileName())));
}

} // namespace backup
