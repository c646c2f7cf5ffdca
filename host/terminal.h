// Terminal: the user's terminal device as direct mode uses it. It holds the raw mode (and puts
// the terminal back however the process ends), one output buffer that every byte bound for
// the terminal goes through, and the bytes typed but not yet taken, so that a question to the
// terminal (where is the cursor?) never loses a key. Without a terminal every call does nothing.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "com/held_signals.h"
#include "host/terminal_port.h"

namespace host {

class Terminal final : public TerminalPort {
 public:
  enum class Input : std::uint8_t { kReady, kTimeout, kEnd };

  // The controlling terminal (/dev/tty).
  Terminal();
  // A device the caller has opened and keeps open (tests use a pseudo-terminal's slave side);
  // -1 for none. Raw mode is only set where the device is a terminal.
  explicit Terminal(int fd);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool available() const { return fd_ >= 0; }
  // A terminal that takes no escape sequences: nothing but the program's own text is sent.
  void set_plain() { plain_ = true; }
  // The device, for writing text lines to it; -1 without one.
  int output_descriptor() const { return fd_; }
  // The device, for a wait that watches it beside other input; -1 without one.
  int descriptor() const { return input_ended_ ? -1 : fd_; }
  // The terminal's rows and columns, where it tells them.
  std::optional<TerminalPosition> size() const;
  // Whether `other_fd` leads to this same device (standard input or output at the terminal).
  bool same_device(int other_fd) const;
  // Whether the user's own settings (those outside raw mode) turn LF into CR LF on output, as
  // the terminal does for every other program.
  bool ends_lines_with_cr_lf() const;

  // Raw mode is entered by the first output or input; restore() leaves it (writing out what is
  // buffered first) and the next use enters it again. The destructor, the end of the process
  // and the signals that end or stop it restore it too.
  void enter_raw();
  void restore();
  bool raw() const { return raw_; }

  // Output: appended to the buffer, handed to the device by flush() (or when the buffer fills).
  void write(std::string_view bytes);
  void flush();
  std::size_t buffered() const { return out_.size(); }
  std::uint64_t write_calls() const { return write_calls_; }

  // Input: bytes read from the device wait in the pending buffer until taken. wait_input
  // returns at once when some are pending; an empty timeout waits for as long as it takes.
  Input wait_input(std::optional<std::chrono::milliseconds> timeout);
  bool has_pending() const { return !pending_.empty(); }
  std::string take_pending();

  // Asks the terminal where its cursor is (ESC[6n) and waits up to `wait` for the answer; keys
  // typed meanwhile stay pending. Output buffered so far goes out first.
  std::optional<TerminalPosition> query_cursor(std::chrono::milliseconds wait);

  // TerminalPort: the drawing's batches go out at once, behind whatever is buffered.
  void send(std::string_view bytes) override;
  std::optional<TerminalPosition> ask_cursor(std::chrono::milliseconds wait) override {
    return query_cursor(wait);
  }
  void alternate_screen_shown(bool shown) override;

 private:
  Input read_more(std::optional<std::chrono::milliseconds> timeout);
  void write_all(std::string_view bytes);
  std::optional<TerminalPosition> take_cursor_report(std::size_t from);

  int fd_ = -1;
  bool owns_fd_ = false;
  bool is_terminal_ = false;
  bool raw_ = false;
  bool output_broken_ = false;
  bool input_ended_ = false;
  bool alternate_shown_ = false;
  bool plain_ = false;
  termios saved_{};
  std::string out_;
  std::string pending_;
  std::uint64_t write_calls_ = 0;
};

// The process's one note of a signal held while a .COM program computes: while one computes,
// the handlers that put the terminal back on SIGTERM, SIGHUP and SIGINT only note the signal
// there, and whoever ran the program ends the process by it (end_process_by_signal).
com::HeldSignals& held_signals();

// Ends the process by `signal_number` with the signal's default action, as if it had come only
// now, so that the parent sees the signal; the caller has put the terminal back first.
[[noreturn]] void end_process_by_signal(int signal_number);

}  // namespace host
