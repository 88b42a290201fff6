// The system's clock in local time.
#pragma once

#include "Clock.h"

namespace platform {

class SystemClock final : public Clock {
public:
    SystemClock() = default;

    QDateTime now() const override;
};

} // namespace platform
