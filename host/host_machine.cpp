// The host machine's wiring lives in its member initialisers; what remains is the order of the
// last steps: DOS output first, then the BIOS drawing with the final cursor, then the modes.
#include "host/host_machine.h"

namespace host {

HostMachine::HostMachine() {
  if (auto size = terminal_.size()) video_.set_terminal_size(size->row, size->col);
  // With no terminal at all (cron, a detached job) what the program shows goes to the log.
  if (!terminal_.available()) video_.write_text_lines_to(2);
}

HostMachine::~HostMachine() { restore_terminal(); }

void HostMachine::flush() {
  console_.flush();
  video_.flush();
}

void HostMachine::restore_terminal() {
  flush();
  video_.leave_alternate_screen();
  video_.end_text_line();
  terminal_.restore();
}

}  // namespace host
