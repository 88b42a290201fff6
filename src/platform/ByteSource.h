// What a long file operation reads from and how far it has come: a source of bytes
// read piece by piece (a database file under its lock, another file), and a meter
// the operation advances on its own thread while the screen reads it on another. The
// meter also carries the request to stop, which the operation's loops ask between
// chunks: they then undo what they wrote and throw Cancelled.
#pragma once

#include "errors/Error.h"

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

// Thrown by a long step that stopped because the user or the system asked it to, after
// it removed what it had written. `leftover` names what could not be removed. Its kind
// is errors::ErrorKind::Cancelled.
class Cancelled : public errors::Error {
public:
    explicit Cancelled(const QString &leftover = {});

    QString leftover() const { return leftover_; }

private:
    QString leftover_;
};

class ProgressMeter {
public:
    void setTotal(qint64 total) { total_ = total; done_ = 0; }
    void advance(qint64 bytes) { done_ += bytes; }
    qint64 total() const { return total_; }
    qint64 done() const { return done_; }

    // Asks the step to stop at its next check; any thread may ask.
    void requestCancel() { cancelRequested_ = true; }
    // For a step that must run to its end once begun (putting the old database back):
    // from then on a request to stop is not heard. Called before the step's first check.
    void refuseCancel() { cancellable_ = false; }
    bool cancellable() const { return cancellable_; }
    bool cancelRequested() const { return cancelRequested_ && cancellable_; }
    // Throws Cancelled when a stop was asked for.
    void checkCancelled() const;

private:
    std::atomic<qint64> total_{0}; // bytes the current step handles; 0 when it counts none
    std::atomic<qint64> done_{0};  // bytes of it handled so far
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> cancellable_{true};
};

// A regular file opened read-only as a byte source; it is only ever read. Throws
// PlatformError when it cannot be opened or is no regular file (see openRegularFile).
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
