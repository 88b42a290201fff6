// A clock for tests that shows whatever moment it was set to.
#pragma once

#include "platform/Clock.h"

namespace platform {

class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime &now = {}) : now_(now) {}

    QDateTime now() const override { return now_; }
    void setNow(const QDateTime &now) { now_ = now; }

private:
    QDateTime now_; // the moment now() returns
};

} // namespace platform
