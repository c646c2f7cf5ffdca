// SystemClock: the DOS clock read from the host's clock in local time, hundredths included, as
// DOS functions 2Ah and 2Ch give them; DOSDECK_CLOCK sets where it starts.
#pragma once

#include "dos/clock.h"

namespace host {

class SystemClock final : public dos::Clock {
 public:
  dos::DosTime time() override;
  dos::DosDate date() override;
  std::chrono::milliseconds steady() override;
};

}  // namespace host
