#include "console/console_host.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <span>
#include <system_error>

namespace console {
namespace {

// A round of the loop takes in at most this much, so that keys and frames get their turn while
// a program floods its terminal; take_waiting_output() goes on until nothing is waiting.
constexpr std::size_t kOutputPerRound = 256 * 1024;
// What a host program wrote before it ended (or before a program of the suite connected) is all
// in the kernel's buffers of the pseudo-terminal, which hold some twenty kilobytes: reading this
// much (or to the end) takes it in whole. Reading on while another process floods the terminal
// would only keep the program of the suite waiting, each flooded line scrolling the screen.
constexpr std::size_t kWaitingOutputBound = 64 * 1024;
// The command has ended: what it left is read to the end, a flood of its children's bounded.
constexpr std::size_t kLastOutputBound = 16 * 1024 * 1024;

}  // namespace

class ConsoleHost::ProgramOutput final : public FdWatch {
 public:
  explicit ProgramOutput(ConsoleHost& host) : host_(host) {}
  int fd() const override { return host_.program_ ? host_.program_->master_fd() : -1; }
  short events() const override {
    if (host_.master_closed_) return 0;
    return static_cast<short>(POLLIN | (host_.to_program_.empty() ? 0 : POLLOUT));
  }
  void ready(short revents) override {
    if ((revents & POLLOUT) != 0) host_.write_to_program();
    if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) take(kOutputPerRound);
  }

  // Reads until nothing is waiting or `bound` bytes are in; answers how many came.
  std::size_t take(std::size_t bound) {
    std::size_t taken = 0;
    while (taken < bound && !host_.master_closed_) {
      const ssize_t got = read(fd(), buffer_.data(), buffer_.size());
      if (got > 0) {
        host_.screen_.write_terminal(
            std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(got)));
        taken += static_cast<std::size_t>(got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // EIO: no process holds the terminal any more; the command's end comes by SIGCHLD.
      host_.master_closed_ = true;
    }
    if (std::string replies = host_.screen_.take_replies(); !replies.empty()) {
      host_.send_replies(replies);
    }
    return taken;
  }

 private:
  ConsoleHost& host_;
  std::array<std::uint8_t, 64 * 1024> buffer_{};
};

ConsoleHost::ConsoleHost(Frontend& frontend)
    : frontend_(frontend),
      output_watch_(std::make_unique<ProgramOutput>(*this)),
      signals_([this](int signal) { on_signal(signal); }) {
  loop_.watch(signals_);
}

ConsoleHost::~ConsoleHost() {
  if (bios_) bios_->set_kit(nullptr);
  loop_.unwatch(*output_watch_);
}

void ConsoleHost::start(const std::vector<std::string>& argv,
                        const std::vector<std::string>& environment) {
  frontend_.attach(*this);
  if (ended_) return;
  std::vector<std::string> inside = environment;
  std::erase_if(inside, [](const std::string& entry) {
    return entry.starts_with(std::string(bios_link::kSocketVariable) + "=");
  });
  keys_ = std::make_unique<KeyRouter>(
      KeyRouter::Outputs{
          [this](std::span<const std::uint8_t> bytes) {
            send_keys_to_program({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
          },
          [this] {
            if (bios_) bios_->keys_arrived(Clock::now());
          },
          nullptr},
      Clock::now());
  try {
    bios_ = std::make_unique<BiosServer>(loop_, screen_, *keys_, [this] { take_waiting_output(); });
    bios_->answer_after_drawing();
    inside.push_back(std::string(bios_link::kSocketVariable) + "=" + bios_->socket_path());
    start_resident_kit();
  } catch (const std::system_error&) {
    // No socket: the programs of the suite inside draw on the terminal as anywhere else, and
    // every key goes to it.
    keys_.reset();
  }
  program_ = std::make_unique<ProgramTerminal>(argv, inside);
  // Before the loop runs, so before any program inside can ask.
  if (bios_) bios_->set_host_terminal(program_->terminal_device());
  loop_.watch(*output_watch_);
}

int ConsoleHost::run() {
  while (!ended_) {
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<Clock::time_point> due = frontend_.deadline();
    if (bios_) {
      if (const auto bios_due = bios_->next_deadline(); bios_due && (!due || *bios_due < *due)) due = bios_due;
    }
    if (kit_) {
      if (const auto kit_due = kit_->next_deadline(); kit_due && (!due || *kit_due < *due)) due = kit_due;
    }
    if (due) {
      timeout = std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now()),
                         std::chrono::milliseconds{0});
    }
    loop_.run_once(timeout);
    if (bios_) bios_->on_time(Clock::now());
    if (kit_) kit_->on_time(Clock::now());
    // A SIGCHLD can be merged with another, or come while the loop was busy: look anyway.
    if (!ended_ && program_) {
      if (const auto code = program_->poll_exit()) command_ended(*code);
    }
    frontend_.tick();
    if (bios_) bios_->send_answers();
  }
  return exit_code_;
}

void ConsoleHost::end(int exit_code) {
  if (ended_) return;
  if (program_) program_->end();
  ended_ = true;
  exit_code_ = exit_code;
}

void ConsoleHost::start_resident_kit() {
  kit_ = std::make_unique<ResidentKitService>(ResidentKitService::Host{
      .take_waiting_output =
          [this] {
            take_waiting_output();
            bios_->serve_sent_before_pop_up(Clock::now());
          },
      .foreground_group = [this]() -> std::optional<pid_t> {
        if (!program_ || master_closed_) return std::nullopt;
        return foreground_group(program_->master_fd());
      },
      .answer_held =
          [this](SessionId session, const bios_link::Bytes& payload) {
            bios_->answer_held(session, payload, Clock::now());
          },
      .went_resident = [this](SessionId session) { bios_->set_resident(session, true, Clock::now()); },
      .keys_on = [this](std::span<const std::uint8_t> bytes) { keys_->typed(bytes, Clock::now()); },
      // Three bells: neither the capture's one bell nor the two of a capture that failed.
      .dropped =
          [this] {
            for (int i = 0; i < 3; ++i) screen_.teletype('\a');
          },
  });
  bios_->set_kit(kit_.get());
}

void ConsoleHost::take_waiting_output() { output_watch_->take(kWaitingOutputBound); }

void ConsoleHost::user_keys(std::string_view bytes) {
  if (!keys_) {
    send_keys_to_program(bytes);
    return;
  }
  const std::span<const std::uint8_t> typed(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
  if (kit_) {
    kit_->user_keys(typed, Clock::now());
  } else {
    keys_->typed(typed, Clock::now());
  }
}

bool ConsoleHost::send_to_program(std::string_view bytes) {
  // The terminal may have room for it now.
  write_to_program();
  if (bytes.size() > kMaxToProgram - to_program_.size()) {
    dropped_for_program_ += bytes.size();
    return false;
  }
  to_program_.append(bytes);
  write_to_program();
  return true;
}

void ConsoleHost::send_replies(std::string_view replies) {
  write_to_program();
  const std::size_t room = kMaxToProgram - to_program_.size();
  if (replies.size() > room) {
    // Each report starts with ESC: the ones that fit go, whole, and the rest are dropped. A
    // program that has not read this many reports is not waiting for the next.
    const std::size_t cut = replies.rfind('\x1b', room);
    const std::size_t kept = cut == std::string_view::npos ? 0 : cut;
    dropped_for_program_ += replies.size() - kept;
    replies = replies.substr(0, kept);
  }
  send_to_program(replies);
}

void ConsoleHost::send_keys_to_program(std::string_view bytes) {
  // Keys the program cannot take: the bell, as the PC rings for a key its buffer has no room for.
  if (!send_to_program(bytes)) screen_.teletype('\a');
}

void ConsoleHost::write_to_program() {
  while (!to_program_.empty() && program_ && !master_closed_) {
    const ssize_t put = write(program_->master_fd(), to_program_.data(), to_program_.size());
    if (put > 0) {
      to_program_.erase(0, static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // Full (the program is not reading): the rest goes when the terminal takes it.
    break;
  }
}

void ConsoleHost::on_signal(int signal) {
  switch (signal) {
    case SIGCHLD:
      if (program_) {
        if (const auto code = program_->poll_exit()) command_ended(*code);
      }
      break;
    case SIGWINCH:
      frontend_.resized();
      break;
    default:
      ending_signal_ = signal;
      end(128 + signal);
      break;
  }
}

void ConsoleHost::command_ended(int exit_code) {
  if (ended_) return;
  // What it wrote last is on the screen it leaves.
  output_watch_->take(kLastOutputBound);
  ended_ = true;
  exit_code_ = exit_code;
}

std::vector<std::string> command_environment(const std::vector<std::string>& host_environment,
                                             const std::string& suite_folder) {
  std::vector<std::string> out;
  std::string path;
  std::string terminfo_dirs;
  for (const auto& entry : host_environment) {
    if (entry.starts_with("PATH=")) {
      path = entry.substr(5);
    } else if (entry.starts_with("TERMINFO_DIRS=")) {
      terminfo_dirs = entry.substr(14);
    } else if (!entry.starts_with("COMSPEC=") && !entry.starts_with("TERM=") &&
               !entry.starts_with("COLUMNS=") && !entry.starts_with("LINES=")) {
      out.push_back(entry);
    }
  }
  if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
  if (!suite_folder.empty()) {
    path = suite_folder + ":" + path;
    out.push_back("COMSPEC=" + suite_folder + "/" + kInterpreterFile);
    // The description ships beside the binaries' folder, in the build tree as when installed.
    const std::filesystem::path shipped =
        (std::filesystem::path(suite_folder) / ".." / "share" / "terminfo").lexically_normal();
    std::error_code error;
    if (std::filesystem::exists(shipped / "d" / "dosdeck", error)) {
      // The empty entry at the end keeps ncurses' own places in the search.
      terminfo_dirs = shipped.string() + ":" + terminfo_dirs;
    }
  }
  out.push_back("PATH=" + path);
  out.push_back("TERM=dosdeck");
  if (!terminfo_dirs.empty()) out.push_back("TERMINFO_DIRS=" + terminfo_dirs);
  return out;
}

std::string executable_folder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

}  // namespace console
