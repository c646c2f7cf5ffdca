// ProgramTerminal: the command the console host runs, in a pseudo-terminal of the PC's 80 x 25.
// The command leads a session of its own with the pseudo-terminal as its controlling terminal,
// so a hang-up reaches it and whatever it started. The host keeps the master side, non-blocking.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The command could not be started (no pseudo-terminal, or the file cannot be run).
class StartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProgramTerminal {
 public:
  // Starts argv[0] (looked up on the PATH of `environment`) with exactly `environment`.
  ProgramTerminal(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment);
  ~ProgramTerminal();
  ProgramTerminal(const ProgramTerminal&) = delete;
  ProgramTerminal& operator=(const ProgramTerminal&) = delete;

  int master_fd() const { return master_; }
  // The device number of the terminal's program side, by which a program tells it is on it.
  std::uint64_t terminal_device() const { return terminal_device_; }
  pid_t pid() const { return pid_; }

  // The command's exit code once it has ended (128 + the signal that ended it), else nothing.
  std::optional<int> poll_exit();
  // Ends the command and everything in its session: a hang-up, then a kill if it lingers.
  void end();

 private:
  int master_ = -1;
  std::uint64_t terminal_device_ = 0;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

// The PATH lookup of execvp, against a given PATH: the first executable file named `name` in
// its folders (a name with a slash is taken as it is); nothing when none is found.
std::optional<std::string> find_on_path(std::string_view name, std::string_view path);

}  // namespace console
