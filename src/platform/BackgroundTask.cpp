/*
 * Runs one piece of work on a thread of its own and tells its outcome to a done callback once the
 * thread has ended. The thread's end is queued to `context_`, so `finish` runs on that object's
 * thread; `wait` instead blocks behind a progress dialog and then calls `finish` itself. While it
 * waits, `waiting_` makes a queued `finish` return at once, so the thread object is not freed
 * under it.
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
    // The work refers to `this`, so the thread must end before the members go.
    if (thread_)
        thread_->wait();
}

void BackgroundTask::start(Work work, Done done)
{
    Q_ASSERT(!thread_);
    failure_.clear();
    done_ = std::move(done);
    thread_.reset(QThread::create([this, work = std::move(work)] {
        runCaught([&] { work(meter_); }, &failure_);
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
        runInBackground(owner, label, [thread](ProgressMeter &) { thread->wait(); });
    }
    // Runs after the guard has cleared `waiting_`, so the done callback is told once, whether the
    // queued end came during the wait or comes later.
    finish();
}

void BackgroundTask::finish()
{
    if (!thread_ || waiting_)
        return; // told already, or a wait tells it
    thread_->wait();
    thread_.reset();
    const Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(failure_);
}

} // namespace platform
