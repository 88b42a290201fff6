// The work thread and the progress dialog that waits for it.
#include "BackgroundWork.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace platform {

namespace {

// A progress dialog the user cannot close: the work it shows cannot be stopped halfway
// without leaving a half-written file behind.
class WorkProgressDialog final : public QProgressDialog {
public:
    WorkProgressDialog(QWidget *owner, const QString &label)
        : QProgressDialog(label, QString(), 0, 1000, owner,
                          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("WorkProgress"));
        setWindowTitle(label);
        setCancelButton(nullptr);
        setWindowModality(Qt::WindowModal);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(500);
        setValue(0); // starts the half-second wait before the dialog appears
    }

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Escape)
            QProgressDialog::keyPressEvent(event);
    }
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
    WorkProgressDialog progress(owner, label);
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        // A step that counts nothing (a check) shows the moving busy bar.
        const qint64 total = meter.total();
        progress.setMaximum(total > 0 ? 1000 : 0);
        progress.setValue(total > 0 ? int(std::min<qint64>(999, meter.done() * 1000 / total)) : 0);
    });
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    tick.start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace platform
