// The host machine's wiring lives in its member initialisers; what remains is the order of the
// last steps: DOS output first, then the BIOS drawing with the final cursor, then the modes.
#include "host/host_machine.h"

namespace host {

HostMachine::HostMachine() {
  if (auto size = terminal_.size()) video_.set_terminal_size(size->row, size->col);
}

HostMachine::~HostMachine() { restore_terminal(); }

void HostMachine::flush() {
  console_.flush();
  video_.flush();
}

void HostMachine::restore_terminal() {
  flush();
  video_.leave_alternate_screen();
  terminal_.restore();
}

}  // namespace host
