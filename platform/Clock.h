#pragma once

#include "core/Stopwatch.h"

namespace platform {

class IClock {
public:
    virtual ~IClock() = default;
    virtual core::DateTime now() = 0;
};

// Counts from boot, to the millisecond. No clock setting or daylight-saving change moves it,
// and it keeps running through suspend, so a running count neither jumps nor counts down.
class BootClock : public IClock {
public:
    core::DateTime now() override;
};

}  // namespace platform
