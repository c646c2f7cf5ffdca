// HostMachine: the machine a program gets when it runs for real, in direct mode: the user's
// terminal as the PC's screen and keyboard, standard output as DOS's, the host's clock. It owns
// the pieces and wires them so that BIOS drawing, DOS output and the keyboard share the one
// terminal, hands that terminal to the programs it starts while they run, and puts it back when
// the program is done.
#pragma once

#include "host/host_console.h"
#include "dos/machine.h"
#include "host/process.h"
#include "host/system_clock.h"
#include "host/terminal.h"
#include "host/terminal_keyboard.h"
#include "host/terminal_video.h"

namespace host {

class HostMachine {
 public:
  HostMachine();
  // Flushes and restores the terminal.
  ~HostMachine();
  HostMachine(const HostMachine&) = delete;
  HostMachine& operator=(const HostMachine&) = delete;

  dos::Machine& machine() { return machine_; }
  // Everything written so far reaches the screen, the cursor where the program left it.
  void flush();
  // Flushes and leaves raw mode, as before the process ends by a raised signal (after a
  // Ctrl-C break) or hands the terminal to another program; the next use enters it again.
  void restore_terminal();

  Terminal& terminal() { return terminal_; }
  HostConsole& console() { return console_; }

 private:
  Terminal terminal_;
  TerminalVideo video_{terminal_};
  HostConsole console_{terminal_, video_};
  TerminalKeyboard keyboard_{terminal_, video_, console_};
  SystemClock clock_;
  // Holds on to the machine only to flush it before a child runs, so it may come first.
  HostPrograms programs_{machine_, terminal_};
  dos::Machine machine_{video_, console_, keyboard_, clock_, programs_,
                       dos::Environment::of_process()};
};

}  // namespace host
