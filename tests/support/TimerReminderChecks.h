// The reminder checks of a test without the reminder window: a timer of the test's own,
// which a restore stops and starts again as it does the window's checks.
#pragma once

#include "common/ReminderChecks.h"

#include <QTimer>

namespace testing_support {

class TimerReminderChecks final : public common::ReminderChecks {
public:
    explicit TimerReminderChecks(QTimer &timer) : timer_(timer) {}

    bool pause() override
    {
        const bool running = timer_.isActive();
        timer_.stop();
        return running;
    }
    void resume() override { timer_.start(); }

private:
    QTimer &timer_;
};

} // namespace testing_support
