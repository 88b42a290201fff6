/*
 * Runs one piece of work on its own thread and reports its end once, on the user-interface thread,
 * through finish(). The thread's finished signal is queued to finish(); wait() instead joins under
 * the progress dialog and calls finish() itself, with waiting_ making a queued call do nothing
 * meanwhile.
 */
#include "BackgroundTask.h"

#include "BackgroundWork.h"
#include "Guard.h"

#include <QScopeGuard>
#include <QThread>

namespace platform {

BackgroundTask::BackgroundTask() = default;

BackgroundTask::~BackgroundTask()
{
    if (thread_)
        thread_->wait();
}

void BackgroundTask::start(Work work, Done done)
{
    Q_ASSERT(!thread_);
    // Reset per run so an earlier run's failure or cancel request does not carry over.
    failure_.clear();
    cancelled_ = false;
    meter_ = std::make_unique<ProgressMeter>();
    done_ = std::move(done);
    thread_.reset(QThread::create([this, work = std::move(work)] {
        runCaught(
            [&] {
                try {
                    work(*meter_);
                } catch (const Cancelled &) {
                    // A stop on request leaves failure_ empty.
                    cancelled_ = true;
                }
            },
            &failure_);
    }));
    QObject::connect(thread_.get(), &QThread::finished, &context_, [this] { finish(); }, Qt::QueuedConnection);
    thread_->start();
}

void BackgroundTask::wait(QWidget *owner, const QString &label)
{
    if (!thread_)
        return;
    QThread *thread = thread_.get();
    {
        // The end told meanwhile waits: the thread object stays while it is waited on.
        waiting_ = true;
        const auto waited = qScopeGuard([this] { waiting_ = false; });
        runInBackground(owner, label, [this, thread](ProgressMeter &waiting) {
            // Polls every 50 ms so the dialog's cancel reaches the work's own meter.
            while (!thread->wait(50)) {
                if (waiting.cancelRequested())
                    meter_->requestCancel();
            }
        });
    }
    finish();
}

void BackgroundTask::finish()
{
    if (!thread_ || waiting_)
        return; // told already, or a wait tells it
    thread_->wait();
    // thread_ is reset and done_ emptied before `done` runs, so `done` may start another task.
    thread_.reset();
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(failure_, cancelled_);
}

} // namespace platform
