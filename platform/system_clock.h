// SystemClock: the DOS clock read from the host's clock in local time, hundredths included, as
// DOS functions 2Ah and 2Ch give them.
#pragma once

#include "platform/clock.h"

namespace platform {

class SystemClock final : public Clock {
 public:
  DosTime time() override;
  DosDate date() override;
};

}  // namespace platform
