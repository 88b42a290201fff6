// What interrupted backups and restores leave behind, by the names the program gives its
// temporary files: the restore file's checking folder in the program's folder, and the
// half-written backups and safety copies in BAK. Removed at the start of a run, but
// never while another copy of the program runs from the same folder (its work could
// still be under way).
#pragma once

#include <QStringList>

#include <memory>

namespace platform {
class RunningCopy;
}

namespace backup {

// Marks this copy of the program as running from `programFolder` while it lives.
std::unique_ptr<platform::RunningCopy> markRunningCopy(const QString &programFolder);

// Whether an entry of the program's folder, or of BAK, is such a leftover.
bool isProgramFolderLeftover(const QString &name, bool isFolder);
bool isBackupFolderLeftover(const QString &name, bool isFolder);

// Removes the leftovers from `programFolder` and its BAK when `self` (this copy's mark)
// is the only copy running there; else removes nothing. Returns what could not be
// removed, each path with the reason.
QStringList removeLeftovers(const QString &programFolder, const platform::RunningCopy &self);

} // namespace backup
