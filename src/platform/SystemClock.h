// The system's clock in local time.
#pragma once

#include "Clock.h"

namespace platform {

class SystemClock final : public Clock {
public:
    SystemClock() = default;

    QDateTime now() const override;
};

// The system's clock, for a control that no window gave a clock of its own. It holds
// no state, so sharing it is safe.
const Clock &systemClock();

} // namespace platform
