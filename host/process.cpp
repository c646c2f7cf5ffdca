// Host starts. Every host executable gets its argv split from the tail as a DOS command line is
// split, and the exact tail in the environment as well: a program of the suite takes the tail
// (its own main knows the variable), any other program simply never looks at it. So nothing has
// to tell programs of the suite from the rest, and the variable names the parent and the file it
// started, so a grandchild, or a program a child replaced itself with, never takes it.
#include "host/process.h"

#include "bios_link/kit_calls.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "com/com_loader.h"
#include "com/com_program.h"
#include "dos/command_tail.h"
#include "dos/dos_name.h"
#include "dos/search_path.h"

namespace host {

namespace {

bool has_extension(std::string_view leaf, std::string_view extension) {
  const std::size_t dot = leaf.rfind('.');
  return dot != std::string_view::npos &&
         dos::equal_ignoring_case(leaf.substr(dot + 1), extension);
}

dos::DosError spawn_error(int error) {
  switch (error) {
    case ENOEXEC:
      return dos::DosError::kInvalidFormat;
    case E2BIG:
    case ENOMEM:
    case EAGAIN:
      return dos::DosError::kInsufficientMemory;
    default:
      return dos::dos_error_from_errno(error);
  }
}

std::string tail_variable(const std::string& program, std::string_view tail) {
  struct stat st {};
  if (stat(program.c_str(), &st) != 0) return {};
  std::string entry = std::string(kCommandTailVariable) + "=";
  entry += std::to_string(getpid()) + " " + std::to_string(st.st_dev) + " " +
           std::to_string(st.st_ino) + " ";
  entry += tail;
  return entry;
}

// The start's environment block without any tail variable of our own parent's, plus ours.
std::vector<char*> child_environment(std::vector<std::string>& block, std::string& tail_entry) {
  std::vector<char*> entries;
  const std::string prefix = std::string(kCommandTailVariable) + "=";
  for (std::string& entry : block) {
    if (!entry.starts_with(prefix)) entries.push_back(entry.data());
  }
  if (!tail_entry.empty()) entries.push_back(tail_entry.data());
  entries.push_back(nullptr);
  return entries;
}

// While the child runs, a Ctrl-C at the terminal is the child's to answer, as under DOS the
// parent only waits in its load-and-execute call.
class IgnoredWhileWaiting {
 public:
  IgnoredWhileWaiting() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_interrupt_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoredWhileWaiting() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoredWhileWaiting(const IgnoredWhileWaiting&) = delete;
  IgnoredWhileWaiting& operator=(const IgnoredWhileWaiting&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_quit_ {};
};

std::optional<unsigned long long> read_number(std::string_view& text) {
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
      *end != ' ') {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}

}  // namespace

std::optional<std::uint64_t> step_limit_from(std::string_view value) {
  std::uint64_t limit = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, limit);
  if (error != std::errc() || stop != end || limit == 0) return std::nullopt;
  return limit;
}

HostPrograms::HostPrograms(dos::Machine& machine, Terminal& terminal, BiosClient* bios,
                           std::function<void()> put_terminal_back)
    : machine_(machine),
      terminal_(terminal),
      bios_(bios),
      put_terminal_back_(std::move(put_terminal_back)) {}

void HostPrograms::dos_idle() {
  if (bios_ != nullptr) bios_->query(bios_link::encode_kit_call(bios_link::DosIdle{}));
}

// A file that starts as an .EXE image is one whatever its name, and DOS loads any other .COM or
// .EXE file as a .COM image; only an .EXE file the host can run itself is the host's.
dos::DosResult<dos::ExitWord> HostPrograms::load_and_execute(const dos::ProgramStart& start) {
  const std::string& leaf = start.program.leaf;
  if (has_extension(leaf, "COM") || com::starts_as_exe(start.program.path())) return run_com(start);
  if (has_extension(leaf, "EXE") && !dos::is_host_executable(start.program)) return run_com(start);
  return start_process(start);
}

// .COM and .EXE images run in this process on the 8086 interpreter, on the same machine, with
// the environment the start gives them.
dos::DosResult<dos::ExitWord> HostPrograms::run_com(const dos::ProgramStart& start) {
  com::ComOptions options;
  options.environment = com::cp437_strings(start.environment);
  if (const std::optional<std::string_view> limit = start.environment.value(kStepLimitVariable)) {
    options.step_limit = step_limit_from(*limit);
  }
  options.held_signals = &held_signals();
  const dos::DosResult<dos::ExitWord> word =
      com::run_com_program(machine_, start.program.path(), start.tail, options);
  if (const int signal_number = held_signals().held(); signal_number != 0) {
    if (put_terminal_back_) {
      put_terminal_back_();
    } else {
      machine_.console.flush();
      machine_.video.flush();
      terminal_.restore();
    }
    std::fflush(nullptr);
    end_process_by_signal(signal_number);
  }
  return word;
}

dos::DosResult<dos::ExitWord> HostPrograms::start_process(const dos::ProgramStart& start) {
  const std::string program = start.program.path();
  std::vector<std::string> words = dos::split_command_line(start.tail);
  std::vector<char*> argv;
  std::string argv0 = program;
  argv.push_back(argv0.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string tail_entry = tail_variable(program, start.tail.substr(0, dos::kMaxCommandTail));
  // A host program reads PATH in its own form; a program of the suite takes the DOS form back.
  std::vector<std::string> block = dos::host_program_entries(start.environment);
  std::vector<char*> envp = child_environment(block, tail_entry);

  machine_.console.flush();
  machine_.video.flush();
  terminal_.restore();
  std::fflush(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // DOS's own handles (0, 1, 2) are all a child gets; descriptors this process keeps for
  // itself, such as a saved standard output, must not hold a pipe or a file open in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  if (bios_ != nullptr) bios_->query(bios_link::ChildStarting{});
  IgnoredWhileWaiting ignored;
  pid_t child = -1;
  const int error =
      posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  int status = 0;
  bool waited = error == 0;
  while (waited && waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) waited = false;
  }
  if (bios_ != nullptr) bios_->query(bios_link::ChildEnded{});
  // The child may have set the machine's flags.
  host_flags_.reset();
  if (error != 0) return dos::DosFailure{spawn_error(error)};
  if (!waited) return dos::DosFailure{dos::DosError::kGeneralFailure};
  machine_.video.another_program_drew();
  return exit_word_from_wait_status(status);
}

void HostPrograms::set_machine_flag(std::uint8_t flag, const char* variable, bool on) {
  host_flags_.reset();
  if (bios_ != nullptr) {
    const std::optional<bios_link::Bytes> flags =
        bios_->query(bios_link::SetMachineFlags{flag, on ? flag : std::uint8_t{0}});
    if (flags) host_flags_ = (*flags)[0];
  }
  machine_.environment.set(variable, on ? std::optional<std::string_view>("ON") : std::nullopt);
}

bool HostPrograms::machine_flag(std::uint8_t flag, const char* variable) const {
  if (bios_ != nullptr && !host_flags_) {
    if (const std::optional<bios_link::Bytes> flags = bios_->query(bios_link::GetMachineFlags{})) {
      host_flags_ = (*flags)[0];
    }
  }
  if (host_flags_) return (*host_flags_ & flag) != 0;
  return machine_.environment.value(variable) == "ON";
}

void HostPrograms::set_break_checking(bool on) {
  set_machine_flag(bios_link::machine_flag::kBreak, kBreakVariable, on);
}

bool HostPrograms::break_checking() const {
  return machine_flag(bios_link::machine_flag::kBreak, kBreakVariable);
}

void HostPrograms::set_verify(bool on) {
  set_machine_flag(bios_link::machine_flag::kVerify, kVerifyVariable, on);
}

bool HostPrograms::verify() const { return machine_flag(bios_link::machine_flag::kVerify, kVerifyVariable); }

dos::HostName HostPrograms::default_interpreter() {
  dos::HostName name{dos::executable_folder(), dos::kInterpreterFile, false};
  struct stat st {};
  name.exists = !name.folder.empty() && stat(name.path().c_str(), &st) == 0;
  return name;
}

dos::ExitWord exit_word_from_wait_status(int status) {
  if (WIFSIGNALED(status)) {
    const int signal_number = WTERMSIG(status);
    if (signal_number == SIGINT) return dos::make_exit_word(dos::EndedBy::kCtrlC, 0);
    return dos::make_exit_word(dos::EndedBy::kNormalEnd, static_cast<std::uint8_t>(128 + signal_number));
  }
  return dos::make_exit_word(dos::EndedBy::kNormalEnd, static_cast<std::uint8_t>(WEXITSTATUS(status)));
}

std::optional<std::string> take_command_tail_from_parent() {
  const char* value = std::getenv(kCommandTailVariable);
  if (value == nullptr) return std::nullopt;
  std::string text(value);
  unsetenv(kCommandTailVariable);

  std::string_view rest = text;
  const std::optional<unsigned long long> parent = read_number(rest);
  const std::optional<unsigned long long> device = read_number(rest);
  const std::optional<unsigned long long> inode = read_number(rest);
  if (!parent || !device || !inode) return std::nullopt;
  struct stat self {};
  if (stat("/proc/self/exe", &self) != 0) return std::nullopt;
  if (*parent != static_cast<unsigned long long>(getppid()) ||
      *device != static_cast<unsigned long long>(self.st_dev) ||
      *inode != static_cast<unsigned long long>(self.st_ino)) {
    return std::nullopt;
  }
  return std::string(rest.substr(0, dos::kMaxCommandTail));
}

}  // namespace host
