// The stays-on-top state of a top-level window, which only the window manager keeps.
#include "TopmostWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

TopmostWindow::TopmostWindow(QWidget &window) : QObject(&window), window_(window)
{
    window_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A modal window blocks other windows when it opens and unblocks them when it
    // closes; each of these events is a moment the state may have to change.
    qApp->installEventFilter(this);
}

void TopmostWindow::bringToFront()
{
    // Shown or restored now, the window manager would put it above the box and give it
    // the keys meant for the box.
    if (QGuiApplication::modalWindow()) {
        frontPending_ = true;
        return;
    }
    if (window_.isMinimized())
        window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
}

bool TopmostWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked
        || (watched == &window_ && type == QEvent::Show))
        followModalWindows();
    // A click on the window while a box waits raises it over the box: the box comes
    // back above it at once, with the keys.
    if (watched == &window_ && type == QEvent::WindowActivate) {
        if (QWindow *modal = QGuiApplication::modalWindow()) {
            modal->raise();
            modal->requestActivate();
        }
    }
    return QObject::eventFilter(watched, event);
}

void TopmostWindow::followModalWindows()
{
    const bool modalOpen = QGuiApplication::modalWindow() != nullptr;
    const Qt::WindowFlags flags = window_.windowFlags();
    Qt::WindowFlags wanted = flags;
    wanted.setFlag(Qt::WindowStaysOnTopHint, !modalOpen);
    if (wanted != flags) {
        // Told to the window itself: QWidget::setWindowFlags would hide and recreate it.
        window_.overrideWindowFlags(wanted);
        if (QWindow *handle = window_.windowHandle())
            handle->setFlags(wanted);
    }
    if (!modalOpen && frontPending_) {
        frontPending_ = false;
        bringToFront();
    }
}

} // namespace platform
