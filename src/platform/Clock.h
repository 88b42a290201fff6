// The current local date and time, read through one place so tests can set it.
#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)

    // The current local date and time.
    virtual QDateTime now() const = 0;

protected:
    Clock() = default;
};

} // namespace platform
