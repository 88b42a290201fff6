// What a long file operation reads from and how far it has come: a source of bytes
// read piece by piece (a database file under its lock, another file), and a meter
// the operation advances on its own thread while the screen reads it on another.
#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

namespace platform {

struct ByteSource {
    qint64 size = 0;
    // Fills `buffer` with exactly `length` bytes from `offset`; throws when it cannot.
    std::function<void(qint64 offset, char *buffer, qint64 length)> read;
};

class ProgressMeter {
public:
    void setTotal(qint64 total) { total_ = total; done_ = 0; }
    void advance(qint64 bytes) { done_ += bytes; }
    qint64 total() const { return total_; }
    qint64 done() const { return done_; }

private:
    std::atomic<qint64> total_{0}; // bytes the current step handles; 0 when it counts none
    std::atomic<qint64> done_{0};  // bytes of it handled so far
};

// A file opened read-only as a byte source; it is only ever read. Throws
// PlatformError when it cannot be opened.
class FileSource {
public:
    explicit FileSource(const QString &path);
    Q_DISABLE_COPY_MOVE(FileSource)

    const ByteSource &source() const { return source_; }

private:
    QFile file_;
    ByteSource source_;
};

} // namespace platform
