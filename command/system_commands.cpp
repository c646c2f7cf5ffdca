// The commands about the machine rather than files: VOL, VERIFY, BREAK, DATE, TIME, PROMPT and
// CTTY. The host's clock and console belong to the host: DATE and TIME show them and refuse a
// new value, and CTTY is refused.
#include <optional>
#include <string>

#include "command/arguments.h"
#include "command/prompt.h"
#include "command/shell.h"
#include "common/files.h"
#include "common/keys.h"
#include "common/programs.h"
#include "common/text.h"
#include "dos/dos_folders.h"
#include "dos/drives.h"
#include "dos/dos_path.h"
#include "dos/programs.h"
#include "screen/cp437.h"

namespace command {

namespace {

enum class Switch : std::uint8_t { kNone, kOn, kOff, kOther };

Switch on_or_off(std::string_view text) {
  if (text.empty()) return Switch::kNone;
  if (common::text_equal_nocase(text, "ON")) return Switch::kOn;
  if (common::text_equal_nocase(text, "OFF")) return Switch::kOff;
  return Switch::kOther;
}

// The flag's state, or sets it from ON or OFF.
std::uint8_t flag_command(Shell& shell, std::string_view arguments, std::string_view name,
                          bool& flag) {
  switch (on_or_off(argument_text(arguments))) {
    case Switch::kNone:
      shell.print_line(std::string(name) + (flag ? " is on" : " is off"));
      return kSucceeded;
    case Switch::kOn:
      flag = true;
      return kSucceeded;
    case Switch::kOff:
      flag = false;
      return kSucceeded;
    case Switch::kOther:
      break;
  }
  shell.print_line("Must specify ON or OFF");
  return kFailed;
}

// Shows the current value and asks for a new one; Enter keeps it. A value (typed, or given
// on the line) is refused: the host's clock is the host's to set.
std::uint8_t clock_command(Shell& shell, std::string_view arguments, std::string_view shown,
                           std::string_view question, std::string_view what) {
  std::string value(argument_text(arguments));
  if (value.empty()) {
    shell.print_line(shown);
    shell.print(question);
    common::Text typed;
    common::input_line(shell.run(), typed);
    value = std::string(trimmed(typed.view()));
  }
  if (value.empty()) return kSucceeded;
  shell.print_line("The " + std::string(what) + " is the host's: set it on the host");
  return kFailed;
}

}  // namespace

std::uint8_t command_vol(Shell& shell, std::string_view arguments) {
  const std::string_view target = argument_text(arguments);
  char drive = 0;
  if (target.empty()) {
    const std::string here = dos::dos_folder_name(shell.run().machine.environment, ".");
    if (here.size() >= 2 && here[1] == ':') drive = dos::upper_ascii(here[0]);
  } else if (target.size() == 2 && target[1] == ':') {
    drive = dos::upper_ascii(target[0]);
  } else {
    shell.print_line(kInvalidDrive);
    return kFailed;
  }
  if (drive == 0 || !dos::drive_folder(shell.run().machine.environment, drive)) {
    shell.print_line(kInvalidDrive);
    return kFailed;
  }
  shell.print_line("");
  shell.print_line(std::string(" Volume in drive ") + drive + " has no label");
  return kSucceeded;
}

std::uint8_t command_verify(Shell& shell, std::string_view arguments) {
  dos::Programs& programs = shell.run().machine.programs;
  bool verify = programs.verify();
  const std::uint8_t code = flag_command(shell, arguments, "VERIFY", verify);
  if (verify != programs.verify()) programs.set_verify(verify);
  return code;
}

std::uint8_t command_break(Shell& shell, std::string_view arguments) {
  common::Run& run = shell.run();
  bool checking = run.machine.programs.break_checking();
  const std::uint8_t code = flag_command(shell, arguments, "BREAK", checking);
  if (checking != run.machine.programs.break_checking()) {
    common::set_break_checking(run, checking);
  }
  return code;
}

std::uint8_t command_date(Shell& shell, std::string_view arguments) {
  const std::string shown = "Current date is " + date_text(shell.run().machine.clock.date());
  return clock_command(shell, arguments, shown, "Enter new date (mm-dd-yy): ", "date");
}

std::uint8_t command_time(Shell& shell, std::string_view arguments) {
  const std::string shown = "Current time is " + clock_time_text(shell.run().machine.clock.time());
  return clock_command(shell, arguments, shown, "Enter new time: ", "time");
}

std::uint8_t command_prompt(Shell& shell, std::string_view arguments) {
  const std::string_view text = argument_text(arguments);
  shell.run().machine.environment.set("PROMPT", screen::cp437::to_utf8(text));
  return kSucceeded;
}

std::uint8_t command_ctty(Shell& shell, std::string_view) {
  shell.print_line("CTTY is not available: the console is the host's terminal");
  return kFailed;
}

}  // namespace command
