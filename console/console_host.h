// ConsoleHost: the PC the suite's programs run on. It runs one command in a pseudo-terminal of
// 80 x 25, takes everything the command writes into the one ScreenModel, carries the user's
// keys to it, and ends when it ends. What the screen is shown on (the user's terminal, or
// nothing at all when headless) is a Frontend; further services (the BIOS socket) join the same
// loop through loop() and see the same screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/bios_server.h"
#include "console/resident_kit_service.h"
#include "console/event_loop.h"
#include "console/key_router.h"
#include "console/program_terminal.h"
#include "console/signals.h"
#include "screen/screen_model.h"

namespace console {

using Clock = std::chrono::steady_clock;

class ConsoleHost;

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Joins the host's loop (the user's keys, a script) before the command starts.
  virtual void attach(ConsoleHost& host) = 0;
  // When tick() is next due whatever happens; nothing: only after the next event.
  virtual std::optional<Clock::time_point> deadline() const = 0;
  // After every round of the loop, and once more when the command has ended.
  virtual void tick() = 0;
  // The user's terminal changed its size.
  virtual void resized() {}
};

class ConsoleHost {
 public:
  explicit ConsoleHost(Frontend& frontend);
  ~ConsoleHost();
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  EventLoop& loop() { return loop_; }
  screen::ScreenModel& screen() { return screen_; }
  const screen::ScreenModel& screen() const { return screen_; }

  // Starts the command with exactly this environment (see command_environment()), and the
  // name of the host's BIOS socket.
  void start(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  // Runs until the command ends (or the host is ended); the command's exit code.
  int run();
  // Ends the command and the host with this exit code (a headless wait that ran out).
  void end(int exit_code);
  // The signal that ended the host, when one did: main re-raises it once all is put back.
  std::optional<int> ending_signal() const { return ending_signal_; }
  bool running() const { return !ended_; }

  // Takes in the output already waiting in the pseudo-terminal now: what host programs wrote
  // before a program of the suite connected or before its child ended, and what the screen
  // shows before a resident copy reads it.
  void take_waiting_output();

  // The one path of the user's keys, as a terminal sends them (a headless script's keys too):
  // to the PC's keyboard buffer or to the program's terminal, as key_router.h tells.
  void user_keys(std::string_view bytes);
  // The BIOS of the suite's programs inside; none when its socket could not be made.
  BiosServer* bios() { return bios_.get(); }
  // Bytes for the program's terminal input, queued and written as it takes them, so a program
  // that does not read never stalls the host. The queue holds kMaxToProgram bytes: a piece
  // that does not fit is dropped whole (never half a cursor report), as a terminal line drops
  // what comes in past its buffer; answers false then.
  static constexpr std::size_t kMaxToProgram = 64 * 1024;
  bool send_to_program(std::string_view bytes);
  // What waits for the program to read, and how many bytes were dropped for it so far.
  std::size_t queued_for_program() const { return to_program_.size(); }
  std::uint64_t dropped_for_program() const { return dropped_for_program_; }

 private:
  class ProgramOutput;
  void on_signal(int signal);
  void command_ended(int exit_code);
  void start_resident_kit();
  void write_to_program();
  void send_keys_to_program(std::string_view bytes);
  // The console driver's reports (cursor positions), each whole or not at all.
  void send_replies(std::string_view replies);

  Frontend& frontend_;
  EventLoop loop_;
  screen::ScreenModel screen_;
  std::unique_ptr<ProgramTerminal> program_;
  std::unique_ptr<ProgramOutput> output_watch_;
  std::unique_ptr<KeyRouter> keys_;
  std::unique_ptr<BiosServer> bios_;
  std::unique_ptr<ResidentKitService> kit_;
  SignalWatch signals_;
  std::string to_program_;
  std::uint64_t dropped_for_program_ = 0;
  bool ended_ = false;
  bool master_closed_ = false;
  int exit_code_ = 0;
  std::optional<int> ending_signal_;
};

// The environment the command runs in: the host's own, with the suite's folder first on PATH,
// COMSPEC naming the suite's interpreter, TERM naming the description of what the screen
// model interprets (and where it is, when the suite ships it), and no stale COLUMNS or LINES.
std::vector<std::string> command_environment(const std::vector<std::string>& host_environment,
                                             const std::string& suite_folder);

// The folder of the running executable; empty when the host cannot tell.
std::string executable_folder();

// The suite's command interpreter, beside the host.
inline constexpr const char* kInterpreterFile = "dosdeck-command";

}  // namespace console
