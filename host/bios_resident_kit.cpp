// The kit's calls as link requests, and the life of a resident copy.
#include "host/bios_resident_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include "bios_link/kit_calls.h"

namespace host {

namespace {

using namespace bios_link;

ResidentId id_of(dos::ResidentIdentification id) {
  ResidentId out{};
  id.view().copy(out.data(), out.size());
  return out;
}

std::optional<Bytes> call(BiosClient& bios, const KitCall& kit_call) {
  return bios.query(encode_kit_call(kit_call));
}

// The copy keeps no terminal: what it writes goes through the link, and the foreground
// program's terminal is not its own.
void leave_terminal() {
  setsid();
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  if (null > 2) close(null);
}

}  // namespace

std::optional<dos::ResidentNumber> BiosResidentKit::installation_check(
    dos::ResidentIdentification id) {
  const std::optional<Bytes> answer = call(bios_, InstallationCheck{id_of(id)});
  if (!answer) return std::nullopt;
  const std::optional<Resident> resident = resident_from(*answer);
  if (!resident || !resident->resident) return std::nullopt;
  return resident->number;
}

bool BiosResidentKit::hot_key_taken(std::uint8_t scan_code) {
  const std::optional<Bytes> answer = call(bios_, HotKeyCheck{scan_code});
  return answer && answer->size() == 1 && (*answer)[0] == 1;
}

dos::InstallAnswer BiosResidentKit::install(dos::ResidentIdentification id, dos::HotKey hot_key,
                                            std::uint16_t flags, dos::PopUpRoutine pop_up) {
  const std::optional<Bytes> answer =
      call(bios_, Install{id_of(id), hot_key.scan_code, hot_key.shift_state, flags});
  if (!answer || answer->size() != 1) return dos::InstallAnswer::kNoKit;
  switch (static_cast<InstallResult>((*answer)[0])) {
    case InstallResult::kInstalled:
      break;
    case InstallResult::kAlreadyResident:
      return dos::InstallAnswer::kAlreadyResident;
    case InstallResult::kHotKeyTaken:
      return dos::InstallAnswer::kHotKeyTaken;
    default:
      return dos::InstallAnswer::kNoKit;
  }
  bios_.sync();
  const pid_t child = fork();
  if (child == 0) stay_resident(pop_up);
  // The link is the copy's now (or, when no copy could start, the host forgets the copy as
  // soon as the link closes): this process sends nothing more on it.
  bios_.hand_over();
  return dos::InstallAnswer::kInstalled;
}

void BiosResidentKit::stay_resident(const dos::PopUpRoutine& pop_up) {
  leave_terminal();
  // Its DOS output goes where its standard output now does (nowhere), not over the link.
  console_.standard_output_changed();
  for (;;) {
    const std::optional<Bytes> answer = call(bios_, AwaitOrder{});
    const std::optional<Order> order = answer ? order_from(*answer) : std::nullopt;
    if (!order || order->kind == Order::Kind::kLeave) break;
    // An order read late (the copy was stopped) may be for a pop-up the host has given up.
    const std::optional<Bytes> still_wanted = call(bios_, PopUpStarting{});
    if (!still_wanted) break;
    if (still_wanted->size() != 1 || (*still_wanted)[0] != 1) continue;
    // A name without a folder is the foreground program's: its folder is the copy's for now.
    if (!order->folder.empty() && chdir(order->folder.c_str()) != 0) {
      // The folder went away meanwhile: the capture is tried where the copy stands.
    }
    // The foreground program is frozen: the screen changes only by the copy's own drawing.
    if (video_ != nullptr) video_->hold_page();
    pop_up();
    if (video_ != nullptr) video_->release_page();
    bios_.sync();
    call(bios_, PopUpDone{});
  }
  _exit(0);
}

void BiosResidentKit::enable(dos::ResidentNumber number) {
  call(bios_, ControlCall{KitOp::kEnable, number});
}

void BiosResidentKit::disable(dos::ResidentNumber number) {
  call(bios_, ControlCall{KitOp::kDisable, number});
}

void BiosResidentKit::release(dos::ResidentNumber number) {
  call(bios_, ControlCall{KitOp::kRelease, number});
}

void BiosResidentKit::request_pop_up(dos::ResidentNumber number) {
  call(bios_, ControlCall{KitOp::kRequestPopUp, number});
}

}  // namespace host
