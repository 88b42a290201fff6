// Work that runs off the user-interface thread while the user goes on working (the
// automatic backup at start): started once, told on the user-interface thread when it
// ends, and waited for, under the progress dialog, by whatever must not run beside it.
#pragma once

#include "platform/ByteSource.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class QWidget;

namespace platform {

class BackgroundTask {
public:
    using Work = std::function<void(ProgressMeter &)>;
    // Told how the work ended: the message of what it threw, empty when it succeeded;
    // `cancelled` when it stopped because it was asked to (then `failure` is empty).
    using Done = std::function<void(const QString &failure, bool cancelled)>;

    BackgroundTask();
    // Waits for work still running; `done` is then not told.
    ~BackgroundTask();
    Q_DISABLE_COPY_MOVE(BackgroundTask)

    // Runs `work` on a thread of its own; `done` is told on the user-interface thread
    // once it has ended. Nothing may be running yet. `work` touches no widget and
    // nothing the user-interface thread changes meanwhile.
    void start(Work work, Done done);
    // Started and not yet told as ended.
    bool running() const { return thread_ != nullptr; }
    // When work is running, waits for it in the progress dialog owned by `owner`, showing
    // `label`, and tells `done` before it returns. The dialog's cancel, and a request of
    // the system to end the program, ask the work itself to stop.
    void wait(QWidget *owner, const QString &label);

private:
    // Ends the thread and tells `done` once (on the user-interface thread).
    void finish();

    std::unique_ptr<QThread> thread_; // the running work's, or none
    std::unique_ptr<ProgressMeter> meter_; // the running work's: a stop asked of one run is not the next's
    QString failure_; // written by the work's thread before it ends
    bool cancelled_ = false; // likewise
    bool waiting_ = false; // wait() is waiting for the thread
    Done done_;
    QObject context_; // where the end is told: on the user-interface thread
};

} // namespace platform
