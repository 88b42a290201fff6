// A restore from a file the user chose, step by step: the file is copied, or the database
// entry of an archive unpacked, into a temporary folder beside the database and checked
// there; only then is the current file kept as a safety copy in the backup folder and the
// checked copy put in its place (see DatabaseReplacement: when the new file does not open,
// the kept one goes back). The temporary folder goes however the restore ends. Every long
// step runs through the one runner the job is given; the questions and what the user is
// told are the caller's.
#pragma once

#include "DatabaseReplacement.h"
#include "RestoreCandidate.h"

#include <QString>

#include <functional>

namespace data {
class Connection;
}
namespace platform {
class Clock;
}

namespace backup {

class RestoreJob {
public:
    enum class Ending {
        Restored,  // the chosen file's copy is the database now
        Kept,      // the user chose to keep the database
        Cancelled, // a step was stopped; the database is as it was
    };
    struct Outcome {
        Ending ending;
        QString leftover; // what could not be removed, for the message; empty when nothing stays
    };
    // Asked once an archive's database entry has passed the check: whether it may take the
    // database's place.
    using ConfirmReplace = std::function<bool()>;

    // `programFolder` holds the database, the temporary folder and the backup folder,
    // where the safety copy is kept, named after the clock's moment. `freeSpace` tells the
    // room in a folder (null: the disk's own count).
    RestoreJob(data::Connection &connection, QString programFolder, platform::Clock &clock, LongStep runner,
               FreeSpace freeSpace = nullptr);

    // Restores from `file` of `kind` (a database file or an archive). Throws with the
    // reason, and what could not be removed, when it failed; the database is then the one
    // before (unless the message says that even putting it back failed).
    Outcome run(const QString &file, RestoreKind kind, const ConfirmReplace &confirmReplace);

    // The connection's lists were closed on the way (also by a restore that then replaced
    // nothing): they must be opened again.
    bool closedLists() const { return closedLists_; }

private:
    // Makes the checked copy ready and puts it in place; false when the user kept the database.
    bool replaceDatabaseBy(RestoreCandidate &candidate, const QString &file, RestoreKind kind,
                           const ConfirmReplace &confirmReplace);

    data::Connection &connection_;
    QString programFolder_;
    platform::Clock &clock_;
    LongStep runner_;
    FreeSpace freeSpace_;
    bool closedLists_ = false;
};

} // namespace backup
