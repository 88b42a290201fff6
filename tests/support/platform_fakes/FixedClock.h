// A clock for tests that shows whatever moment it was set to.
#pragma once

#include "platform/Clock.h"

namespace platform {

class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime &now = {}) : m_now(now) {}

    QDateTime now() const override { return m_now; }
    void setNow(const QDateTime &now) { m_now = now; }

private:
    QDateTime m_now; // the moment now() returns
};

} // namespace platform
