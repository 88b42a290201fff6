// The guard around every handler the user or a timer triggers: an error the handler
// does not catch itself ends that action and is shown in the standard error box; the
// program goes on, and no exception ever crosses Qt's event loop.
#pragma once

#include "MessageBoxes.h"

#include <QPointer>
#include <QWidget>

#include <concepts>
#include <functional>
#include <utility>

namespace platform {

// The message shown for an error that carries no message of its own.
QString unknownErrorText();

// Runs `action`. Any exception it lets through is caught and its message (a
// std::exception's what() read as UTF-8, else unknownErrorText()) put into `message`
// when given; nothing is shown. Returns true when the action ran to its end. Never
// throws. For a caller that reports the failure its own way.
bool runCaught(const std::function<void()> &action, QString *message) noexcept;

// Runs `action`. Any exception it lets through is caught: a std::exception shows its
// what() (read as UTF-8) in the standard error box owned by `owner`, anything else
// shows unknownErrorText(); the action ends there. Returns true when the action ran to
// its end, false when an error was shown. Never throws: if showing the box itself
// fails, the message goes to the debug output instead.
bool runGuarded(MessageBoxes &boxes, QWidget *owner, const std::function<void()> &action) noexcept;

// Wraps a slot for connect(): the returned callable runs `slot` under runGuarded. It
// accepts the leading signal arguments `slot` takes, so Qt passes only those. `boxes`
// must outlive the connection; an owner destroyed meanwhile leaves the box without
// owner.
template <class F>
auto guarded(MessageBoxes &boxes, QWidget *owner, F slot)
{
    return [&boxes, owner = QPointer<QWidget>(owner), slot = std::move(slot)]<class... Args>(
               Args &&...args) requires std::invocable<const F &, Args &&...>
    {
        runGuarded(boxes, owner.data(), [&] { std::invoke(slot, std::forward<Args>(args)...); });
    };
}

} // namespace platform
