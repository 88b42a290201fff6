// The check of a trace FlushTrace wrote: every prefix of it is a power cut, and for each
// the state the disk may hold is worked out and judged. A file's bytes are on the disk
// only after a flush of that file that came after them; a folder's change (a creation,
// rename, link or removal in it) is sure to be there only after a flush of that folder,
// and before it may or may not be. At every cut:
//  - a file the program reported written (a "reported <what> <path>" mark) bears its
//    name for sure, in folders that are there for sure, and holds all its bytes;
//  - the database's name leads to nothing but a whole, flushed file: whatever file it may
//    name held, when it took that name, only bytes on the disk.
#pragma once

#include <QString>
#include <QStringList>

namespace reliability {

struct FlushVerdict {
    long cuts = 0;              // prefixes judged
    long reportedNotDurable = 0; // reported files a cut could lose or leave half written
    long databaseNotWhole = 0;   // database names a cut could leave on unflushed bytes
    long untraced = 0;           // writes to files whose creation the trace did not see
    long reports = 0;            // reported marks met
    QStringList faults;          // what each fault is, at the first cut that shows it
};

// Judges the trace in `traceFile`; `databaseName` is the database's file name.
FlushVerdict checkFlushTrace(const QString &traceFile, const QString &databaseName);

} // namespace reliability
