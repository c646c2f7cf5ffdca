// Starting programs on the host: a host executable becomes a child process that gets the
// terminal in its ordinary mode while it runs, a .COM or .EXE image runs on the 8086 interpreter
// in this process, and either way the caller gets DOS's exit word. The exact command tail reaches a
// program of the suite through the environment, addressed so that no other process takes it.
// A child process gets PATH in the host's form, its DOS form beside it (dos/search_path.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dos/machine.h"
#include "dos/programs.h"
#include "host/bios_client.h"
#include "host/terminal.h"

namespace host {

// Carries the exact tail to a started program: "PID DEVICE INODE TAIL", where PID is the
// starting process and DEVICE and INODE name the file it started (decimal numbers, one blank
// after each). Only a process whose parent and own executable match takes the tail.
inline constexpr const char* kCommandTailVariable = "DOSDECK_COMMAND_TAIL";
// "ON" in the machine's environment while DOS's Ctrl-C checking is on (and the verify flag), so
// that programs started later find it on. Inside the console host the host's flags rule: the
// variables only follow them, for a program that cannot reach the host.
inline constexpr const char* kBreakVariable = "DOSDECK_BREAK";
inline constexpr const char* kVerifyVariable = "DOSDECK_VERIFY";
// A .COM program runs until it ends, as under DOS. Set to a number of steps (instructions),
// this stops one that is still running after so many, with a line saying so and exit code 255.
inline constexpr const char* kStepLimitVariable = "DOSDECK_STEP_LIMIT";

// The step limit a value of kStepLimitVariable asks for: decimal digits, more than zero; any
// other value asks for none.
std::optional<std::uint64_t> step_limit_from(std::string_view value);

class HostPrograms final : public dos::Programs {
 public:
  // The machine's console and video are flushed, and `terminal` handed back in its ordinary
  // mode, before a child process runs; the terminal enters raw mode again on its next use.
  // Inside the console host (`bios` set) the host is told before a child process starts and
  // after it ends, so that keys typed meanwhile go where the child reads them.
  // A .COM program that a signal ends (host::held_signals) ends the process by that signal,
  // once `put_terminal_back` has left the terminal as a normal end does (by default: `terminal`
  // restored).
  HostPrograms(dos::Machine& machine, Terminal& terminal, BiosClient* bios = nullptr,
               std::function<void()> put_terminal_back = {});

  dos::DosResult<dos::ExitWord> load_and_execute(const dos::ProgramStart& start) override;
  void set_break_checking(bool on) override;
  bool break_checking() const override;
  void set_verify(bool on) override;
  bool verify() const override;
  dos::HostName default_interpreter() override;
  // Inside the console host its resident kit hears of it.
  void dos_idle() override;

 private:
  dos::DosResult<dos::ExitWord> start_process(const dos::ProgramStart& start);
  dos::DosResult<dos::ExitWord> run_com(const dos::ProgramStart& start);
  // One of the machine's flags (bios_link::machine_flag): the console host's when it answers,
  // else the environment's `variable`.
  void set_machine_flag(std::uint8_t flag, const char* variable, bool on);
  bool machine_flag(std::uint8_t flag, const char* variable) const;

  dos::Machine& machine_;
  Terminal& terminal_;
  BiosClient* bios_;
  std::function<void()> put_terminal_back_;
  // The host's flags as last answered. While this program runs only it changes them, so they
  // are asked for again only after a child process has run.
  mutable std::optional<std::uint8_t> host_flags_;
};

// The exit word for a child's wait status: an end by SIGINT is DOS's end by Ctrl-C; an end by
// any other signal reads as a normal end with 128 plus the signal's number, as host shells
// report it.
dos::ExitWord exit_word_from_wait_status(int status);

// The tail our parent left in the environment for this very process, if it did; the variable
// is removed either way, so it never reaches a program this one starts.
std::optional<std::string> take_command_tail_from_parent();

}  // namespace host
