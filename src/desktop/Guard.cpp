// The guard that turns an escaping error into the standard error box.
#include "Guard.h"

#include <QDebug>

#include <exception>

namespace platform {

namespace {

void report(MessageBoxes &boxes, QWidget *owner, const QString &message) noexcept
{
    const QString shown = message.isEmpty() ? unknownErrorText() : message;
    try {
        boxes.showError(owner, shown);
    } catch (...) {
        try {
            qCritical().noquote() << shown;
        } catch (...) {
            // Nothing is left to tell the user with.
        }
    }
}

} // namespace

QString unknownErrorText()
{
    return QStringLiteral("未知错误");
}

bool runCaught(const std::function<void()> &action, QString *message) noexcept
{
    QString caught;
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        try {
            caught = QString::fromUtf8(error.what());
        } catch (...) {
            // The message could not be read: the unknown-error text stands in for it.
        }
    } catch (...) {
        // An error that carries no message: the unknown-error text stands in for it.
    }
    if (message) {
        try {
            *message = caught.isEmpty() ? unknownErrorText() : caught;
        } catch (...) {
            // No memory left for the text: the caller still learns that the action failed.
        }
    }
    return false;
}

bool runGuarded(MessageBoxes &boxes, QWidget *owner, const std::function<void()> &action) noexcept
{
    QString message;
    if (runCaught(action, &message))
        return true;
    report(boxes, owner, message);
    return false;
}

} // namespace platform
