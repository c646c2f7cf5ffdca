// A second program of the resident kit, for the end-to-end runs only: it goes resident holding
// scan code 11 (the 0 key of the top row) with Ctrl, a hot key of its own on the scan code of
// GRABKEEP's Alt-0. Its pop-up does nothing.
#include "common/host_main.h"
#include "common/resident.h"

int main(int argc, char** argv) {
  return common::host_main(argc, argv, [](common::Run& run) {
    common::stay_resident(run, {"kitholdr", {11, common::kShiftCtrl}, [](common::Run&) {}});
    // Not taken by the kit: nothing stays resident.
    common::exit_with_code(run, "2");
  });
}
