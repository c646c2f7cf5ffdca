// The host machine's wiring lives in its member initialisers; what remains is the choice of
// screen and keyboard, and the order of the last steps: DOS output first, then the BIOS drawing
// with the final cursor, then the modes.
#include "host/host_machine.h"

#include <unistd.h>

#include "dos/search_path.h"
#include "host/terminal_type.h"
#include "screen/terminal_codes.h"

namespace host {

HostMachine::HostMachine() {
  // Started by a program of the suite, PATH came in the host's form; inside it is the DOS form
  // that was set.
  dos::take_back_dos_path(machine_.environment);
  if (bios_) return;
  if (auto size = terminal_->size()) video_.set_terminal_size(size->row, size->col);
  // With no terminal at all (cron, a detached job) what the program shows goes to the log, in
  // UTF-8 whatever the locale (cron's is often C): a log is read later, elsewhere.
  if (!terminal_->available()) {
    video_.write_text_lines_to(2);
    return;
  }
  const screen::cp437::Charset charset = screen::terminal_codes::locale_charset();
  video_.set_charset(charset);
  console_.set_charset(charset);
  if (!terminal_takes_cursor_codes()) {
    // A terminal that cannot place its cursor gets the text lines a log would.
    terminal_->set_plain();
    video_.write_text_lines_to(terminal_->output_descriptor());
  }
}

screen::Video& HostMachine::chosen_video() {
  if (bios_video_) return *bios_video_;
  return video_;
}

screen::Keyboard& HostMachine::chosen_keyboard() {
  if (bios_ && !bios_keyboard_ && isatty(STDIN_FILENO) == 1) {
    bios_keyboard_ = std::make_unique<BiosKeyboard>(*bios_);
  }
  if (bios_keyboard_) return *bios_keyboard_;
  return keyboard_;
}

HostMachine::~HostMachine() { restore_terminal(); }

void HostMachine::flush() {
  console_.flush();
  chosen_video().flush();
}

void HostMachine::restore_terminal() {
  flush();
  video_.leave_alternate_screen();
  video_.end_text_line();
  terminal_->restore();
}

}  // namespace host
