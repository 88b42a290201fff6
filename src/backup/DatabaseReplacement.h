// Puts a checked copy in place of the database file the connection uses, in a way
// that can always be undone: the rows still being edited are written first, the
// current file is kept as a safety copy, the copy is renamed over the file in one step,
// and the connection is opened again; when the new file will not open, the safety copy
// goes back. The program is never left without its database: the safety copy may be
// cancelled (nothing is replaced then), putting it back may not.
#pragma once

#include "RestoreCandidate.h"

#include <QString>

#include <functional>

namespace data {
class Connection;
}
namespace platform {
class ProgressMeter;
}

namespace backup {

// Runs a long step (copying the current file) where the caller wants it run: on a work
// thread with a progress display, or straight away.
using LongStep = std::function<void(const QString &label, const std::function<void(platform::ProgressMeter &)> &step)>;

class DatabaseReplacement {
public:
    // `safetyCopy` is where the current file is kept, in the backup folder; with a
    // number added to its name when a file has that name. `freeSpace` tells the room
    // there (null: the disk's own count).
    DatabaseReplacement(data::Connection &connection, QString safetyCopy, LongStep longStep,
                        FreeSpace freeSpace = nullptr);

    // Replaces the connection's file by `candidate` (a file in the same file system)
    // and connects again; also when the connection is not open, or its file is gone
    // (then there is nothing to keep). Throws with the reason when it replaced nothing, or when the
    // new file did not open and the old one was put back; the connection is then open
    // on the old file (unless even that failed, which the message says). Throws
    // platform::Cancelled, connected again, when the safety copy was cancelled.
    // closedLists() tells whether the connection's datasets were closed on the way.
    void replaceWith(const QString &candidate);

    bool closedLists() const { return closedLists_; }

private:
    void disconnect();
    void removeLeftoverJournal() const;
    // Connects again after a failure; adds to `message` when that fails too.
    void reconnectAfter(QString &message);

    data::Connection &connection_;
    QString live_;       // the database file
    QString safetyCopy_; // the current file's copy, kept for the user (its name once made)
    LongStep longStep_;
    FreeSpace freeSpace_;
    bool closedLists_ = false; // disconnect() ran (and closed the datasets)
};

} // namespace backup
