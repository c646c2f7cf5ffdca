// zipslot: the slot after the last existing one of the first ten names (every one is tested,
// so a gap does not count), and pkzip started on it with the file list. It prints nothing and
// always ends with 0, whatever pkzip does.
#include "zipslot/zipslot.h"

#include <array>

#include "common/files.h"
#include "common/programs.h"
#include "common/text.h"

namespace zipslot {

namespace {

constexpr std::array<const char*, 11> kSlots = {
    "TEMPFILE.ZIP", "TEMPFIL0.ZIP", "TEMPFIL1.ZIP", "TEMPFIL2.ZIP",
    "TEMPFIL3.ZIP", "TEMPFIL4.ZIP", "TEMPFIL5.ZIP", "TEMPFIL6.ZIP",
    "TEMPFIL7.ZIP", "TEMPFIL8.ZIP", "TEMPFIL9.ZIP",
};

}  // namespace

void run(common::Run& run) {
  common::split_parameters(run);
  common::start_up(run);
  const common::Text& file_list = run.parameters[1];

  const char* chosen = kSlots[0];
  // The last name is never tested: after it there is no slot to move on to.
  for (std::size_t i = 0; i + 1 < kSlots.size(); ++i) {
    if (common::find_first(run, kSlots[i])) chosen = kSlots[i + 1];
  }

  common::Text tail = " ";
  tail.append(chosen);
  tail.append(" ");
  tail.append(file_list);
  tail.append(" \r");
  common::run_program(run, "pkzip", tail);
  common::exit_with_code(run, "0");
}

}  // namespace zipslot
