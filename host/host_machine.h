// HostMachine: the machine a program gets when it runs for real. Inside the console host (its
// socket named in the environment, and answering) the PC's screen and keyboard are the host's,
// reached through its BIOS; anywhere else, or when the host cannot be reached, it is direct
// mode: the user's terminal as the PC's screen and keyboard. Standard output is DOS's, the
// clock the host's. It owns the pieces and wires them so that BIOS drawing, DOS output and the
// keyboard stay in order (inside the console host both kinds of output are requests on the one
// link), hands the terminal (or, inside the console host, the keyboard) to the
// programs it starts while they run, and puts it back when the program is done.
#pragma once

#include <unistd.h>

#include <memory>

#include "host/bios_client.h"
#include "host/bios_resident_kit.h"
#include "host/bios_video.h"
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

  Terminal& terminal() { return *terminal_; }
  HostConsole& console() { return console_; }
  // Whether the console host's BIOS is this machine's screen and keyboard.
  bool inside_console_host() const { return bios_ != nullptr; }

 private:
  screen::Video& chosen_video();
  screen::Keyboard& chosen_keyboard();

  std::unique_ptr<BiosClient> bios_ = BiosClient::from_environment();
  // Direct mode's terminal; inside the console host none, so the pseudo-terminal keeps its modes.
  std::unique_ptr<Terminal> terminal_ =
      bios_ ? std::make_unique<Terminal>(-1) : std::make_unique<Terminal>();
  TerminalVideo video_{*terminal_};
  std::unique_ptr<BiosVideo> bios_video_ = bios_ ? std::make_unique<BiosVideo>(*bios_) : nullptr;
  HostConsole console_{*terminal_, video_, STDOUT_FILENO, STDERR_FILENO, bios_.get()};
  // Keys typed at the console host come through its BIOS; keys from a file or a pipe are the
  // standard input's bytes either way.
  std::unique_ptr<BiosKeyboard> bios_keyboard_;
  TerminalKeyboard keyboard_{*terminal_, chosen_video(), console_};
  SystemClock clock_;
  // Inside the console host its resident kit; anywhere else nothing stays resident.
  std::unique_ptr<BiosResidentKit> kit_ = bios_ ? std::make_unique<BiosResidentKit>(*bios_, bios_video_.get(), console_) : nullptr;
  // Holds on to the machine only to flush it before a child runs, so it may come first.
  HostPrograms programs_{machine_, *terminal_, bios_.get(), [this] { restore_terminal(); }};
  dos::Machine machine_{chosen_video(), console_, chosen_keyboard(), clock_, programs_,
                       dos::Environment::of_process(),
                       kit_ ? static_cast<dos::ResidentKit&>(*kit_) : dos::no_resident_kit()};
};

}  // namespace host
