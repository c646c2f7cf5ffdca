// The child's side between fork and exec does only what is async-signal-safe: everything it
// needs (argv, the environment, the file to run) is prepared before the fork, and an exec that
// fails is reported to the parent through a pipe closed on exec, so the error reaches the user
// on the host's own standard error instead of vanishing with the pseudo-terminal.
#include "console/program_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "screen/screen_types.h"

namespace console {
namespace {

// The pointers borrow from `strings`, which must outlive the result. The trailing null ends the
// array as execve requires.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

std::string_view path_of(const std::vector<std::string>& environment) {
  for (const auto& entry : environment) {
    // The first PATH= entry wins. Without one the path is empty, and find_on_path then tries only
    // ./name.
    if (entry.starts_with("PATH=")) return std::string_view(entry).substr(5);
  }
  return {};
}

int exit_code_of(int status) {
  // A command ended by signal 9 gives 137, as shells report it.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

std::optional<std::string> find_on_path(std::string_view name, std::string_view path) {
  if (name.empty()) return std::nullopt;
  // A name with a slash is not checked here; exec reports whether it can run.
  if (name.find('/') != std::string_view::npos) return std::string(name);
  while (true) {
    const std::size_t colon = path.find(':');
    std::string_view folder = path.substr(0, colon);
    // An empty folder, as in "PATH=:/bin" or a trailing colon, stands for the current folder.
    std::string file = folder.empty() ? "." : std::string(folder);
    file += '/';
    file += name;
    if (access(file.c_str(), X_OK) == 0) return file;
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

ProgramTerminal::ProgramTerminal(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& environment) {
  if (argv.empty()) throw StartError("no command");
  const std::optional<std::string> file = find_on_path(argv[0], path_of(environment));
  if (!file) throw StartError(argv[0] + ": command not found");
  std::vector<char*> args = c_strings(argv);
  std::vector<char*> env = c_strings(environment);

  winsize size{};
  size.ws_row = screen::kModeRows;
  size.ws_col = screen::kColumns;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    throw StartError(std::string("no pseudo-terminal: ") + std::strerror(errno));
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  struct stat slave_status {};
  // terminal_device_ stays 0 when fstat fails.
  if (fstat(slave, &slave_status) == 0) terminal_device_ = static_cast<std::uint64_t>(slave_status.st_rdev);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(slave);
    close(master_);
    throw StartError(std::string("pipe: ") + std::strerror(errno));
  }

  pid_ = fork();
  if (pid_ == 0) {
    close(report[0]);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask and ignored signals survive exec, so the child resets them rather than
    // inheriting the host's.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    close(master_);
    if (login_tty(slave) == 0) execve(file->c_str(), args.data(), env.data());
    const int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  // errno is saved at once, before close can overwrite it.
  const int fork_error = errno;
  close(slave);
  // Without this close the read below would never see end-of-file.
  close(report[1]);
  if (pid_ < 0) {
    close(report[0]);
    close(master_);
    throw StartError(std::string("fork: ") + std::strerror(fork_error));
  }
  int exec_error = 0;
  ssize_t got;
  do {
    got = read(report[0], &exec_error, sizeof exec_error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  // A whole int means exec failed. The child is reaped so it does not remain a zombie.
  if (got == static_cast<ssize_t>(sizeof exec_error)) {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(master_);
    master_ = -1;
    throw StartError(argv[0] + ": " + std::strerror(exec_error));
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

ProgramTerminal::~ProgramTerminal() {
  end();
  if (master_ >= 0) close(master_);
}

std::optional<int> ProgramTerminal::poll_exit() {
  // Once known, the code is kept, because a child can be waited for only once.
  if (exit_code_ || pid_ < 0) return exit_code_;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) exit_code_ = exit_code_of(status);
  return exit_code_;
}

void ProgramTerminal::end() {
  if (pid_ < 0) return;
  // The session's other processes get the hang-up even after the command itself has ended.
  kill(-pid_, SIGHUP);
  if (poll_exit()) return;
  kill(pid_, SIGHUP);
  // SIGCONT lets a stopped command act on the hang-up.
  kill(pid_, SIGCONT);
  using namespace std::chrono_literals;
  // Up to 50 polls 10 ms apart, about half a second of grace.
  for (int i = 0; i < 50 && !poll_exit(); ++i) std::this_thread::sleep_for(10ms);
  if (poll_exit()) return;
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  exit_code_ = exit_code_of(status);
}

}  // namespace console
