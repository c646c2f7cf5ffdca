// The resident kit inside the console host, as a program reaches it: every call goes to the
// host's kit over the BIOS link. An install the host takes forks the program: the parent ends
// (its run ends resident, exit code 0) and hands the link to the child, which is the resident
// copy: a process of its own session (so freezing the foreground program never freezes it)
// that holds nothing but the link, waits for its orders, runs its pop-up routine in the folder
// the host names, and ends when it is told to leave or the link goes.
#pragma once

#include "dos/console_device.h"
#include "dos/resident_kit.h"
#include "host/bios_client.h"
#include "host/bios_video.h"

namespace host {

class BiosResidentKit final : public dos::ResidentKit {
 public:
  // `video`, the machine's screen on the same link, is read once per pop-up; `console`, DOS's
  // standard output, is told when the copy leaves the terminal for nothing.
  BiosResidentKit(BiosClient& bios, BiosVideo* video, dos::ConsoleDevice& console)
      : bios_(bios), video_(video), console_(console) {}

  std::optional<dos::ResidentNumber> installation_check(dos::ResidentIdentification id) override;
  bool hot_key_taken(std::uint8_t scan_code) override;
  dos::InstallAnswer install(dos::ResidentIdentification id, dos::HotKey hot_key,
                             std::uint16_t flags, dos::PopUpRoutine pop_up) override;
  void enable(dos::ResidentNumber number) override;
  void disable(dos::ResidentNumber number) override;
  void release(dos::ResidentNumber number) override;
  void request_pop_up(dos::ResidentNumber number) override;

 private:
  [[noreturn]] void stay_resident(const dos::PopUpRoutine& pop_up);

  BiosClient& bios_;
  BiosVideo* video_;
  dos::ConsoleDevice& console_;
};

}  // namespace host
