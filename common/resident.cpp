// The control calls and the install, over the machine's resident kit.
#include "common/resident.h"

#include <memory>
#include <utility>

namespace common {

std::optional<ResidentNumber> resident_number(Run& run, ResidentIdentification id) {
  return run.machine.kit.installation_check(id);
}

void call_resident(Run& run, ResidentCall call, ResidentNumber number) {
  dos::ResidentKit& kit = run.machine.kit;
  switch (call) {
    case ResidentCall::kEnable:
      kit.enable(number);
      break;
    case ResidentCall::kDisable:
      kit.disable(number);
      break;
    case ResidentCall::kRelease:
      kit.release(number);
      break;
    case ResidentCall::kPopUp:
      kit.request_pop_up(number);
      break;
  }
}

bool machine_keeps_residents(const Run& run) {
  return run.machine.kit.keeps_residents();
}

InstallAnswer stay_resident(Run& run, ResidentProgram program) {
  dos::ResidentKit& kit = run.machine.kit;
  if (kit.installation_check(program.id)) return InstallAnswer::kAlreadyResident;
  if (kit.hot_key_taken(program.hot_key.scan_code)) return InstallAnswer::kHotKeyTaken;

  // The copy outlives this run: it keeps a run of its own on the same machine, as a resident
  // DOS program keeps its data, and its pop-up always returns to the kit.
  auto resident = std::make_shared<Run>(run.machine, run.command_tail);
  dos::PopUpRoutine routine = [resident, pop_up = std::move(program.pop_up)] {
    try {
      pop_up(*resident);
    } catch (const ProgramEnd&) {
    }
    resident->machine.console.flush();
    resident->machine.video.flush();
  };
  const InstallAnswer answer =
      kit.install(program.id, program.hot_key, dos::kPopUpOnHotKeyOnly, std::move(routine));
  if (answer == InstallAnswer::kInstalled) throw ProgramEnd{0, EndKind::kResident};
  return answer;
}

}  // namespace common
