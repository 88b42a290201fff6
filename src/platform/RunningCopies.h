// The copies of the program that run from one folder, each known by a lock file it
// holds there for its lifetime. The system's lock keeps the file's owner known: a copy
// that ended, even killed, no longer counts once its process is gone.
#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// The lock files' prefix of the organiser's copies, and of the tools that write to the
// database file beside them.
inline const QString kOrganiserCopyPrefix = QStringLiteral(".quorix-running-");

class RunningCopy {
public:
    // Marks this copy with a lock file `<prefix><unique>.lock` in `folder`. A folder that
    // takes no file leaves the copy unmarked (marked() false).
    RunningCopy(const QString &folder, const QString &prefix);
    ~RunningCopy();
    Q_DISABLE_COPY_MOVE(RunningCopy)

    bool marked() const { return lock_ != nullptr; }
    // Whether another live copy holds a lock file in the folder. The lock files of copies
    // that ended are removed on the way; one that cannot be read counts as live.
    bool othersRunning() const;

private:
    QString folder_;
    QString prefix_;
    QString own_;                     // this copy's lock file
    std::unique_ptr<QLockFile> lock_; // held while the copy runs; null when unmarked
};

// Removes the entries of `folder` itself (nothing below it is searched) that
// `isLeftover(name, isFolder)` names: files, and folders with all they hold. A symbolic
// link is never followed nor removed, inside a folder neither. Returns what stays, each
// path with the reason.
QStringList removeEntries(const QString &folder, const std::function<bool(const QString &name, bool isFolder)> &isLeftover);

} // namespace platform
