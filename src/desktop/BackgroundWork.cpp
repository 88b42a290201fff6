// The work thread and the progress dialog that waits for it.
#include "BackgroundWork.h"

#include "platform/Termination.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace platform {

namespace {

// A progress dialog whose button, Escape key and close ask the work to stop; it stays
// until the work has stopped, which it says, and a step that may not be stopped shows
// the button disabled.
class WorkProgressDialog final : public QProgressDialog {
public:
    WorkProgressDialog(QWidget *owner, const QString &label, ProgressMeter &meter)
        : QProgressDialog(label, QString(), 0, 1000, owner,
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          meter_(meter), cancelButton_(new QPushButton(QStringLiteral("取消"), this))
    {
        setObjectName(QStringLiteral("WorkProgress"));
        setWindowTitle(label);
        cancelButton_->setObjectName(QStringLiteral("WorkCancel"));
        cancelButton_->setAccessibleName(cancelButton_->text());
        setCancelButton(cancelButton_);
        // The dialog stays while the work undoes what it wrote: no reset, no hiding. (The
        // dialog connects the two by their names, so only a disconnect by name undoes it.)
        disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
        connect(this, &QProgressDialog::canceled, this, [this] { askToStop(); });
        setWindowModality(Qt::WindowModal);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(500);
        setValue(0); // starts the half-second wait before the dialog appears
    }

    void askToStop()
    {
        if (!meter_.cancellable() || stopping_)
            return;
        stopping_ = true;
        meter_.requestCancel();
        cancelButton_->setEnabled(false);
        setLabelText(QStringLiteral("正在取消…"));
    }

    // Follows the meter: its count, and whether the step may be stopped.
    void follow()
    {
        // A step that counts nothing (a check) shows the moving busy bar.
        const qint64 total = meter_.total();
        setMaximum(total > 0 ? 1000 : 0);
        setValue(total > 0 ? int(std::min<qint64>(999, meter_.done() * 1000 / total)) : 0);
        cancelButton_->setEnabled(meter_.cancellable() && !stopping_);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        askToStop();
    }
    void reject() override { askToStop(); }

private:
    ProgressMeter &meter_;
    QPushButton *cancelButton_;
    bool stopping_ = false;
};

} // namespace

void runInBackground(QWidget *owner, const QString &label, const std::function<void(ProgressMeter &)> &work)
{
    ProgressMeter meter;
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(meter);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    WorkProgressDialog progress(owner, label, meter);
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        // The system asked the program to end (while the windows close, before every
        // event loop is made to end): the work stops rather than hold the end up.
        if (terminationRequested())
            meter.requestCancel();
        progress.follow();
    });
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    tick.start();
    if (!thread->isFinished())
        loop.exec();
    // The loop also ends when every event loop is made to (the program is ending, and a
    // loop started then returns at once): the work stops at its next check.
    if (!thread->isFinished())
        meter.requestCancel();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
