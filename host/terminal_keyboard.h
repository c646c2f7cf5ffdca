// TerminalKeyboard: keys from standard input. At the user's terminal the typed bytes go through
// the key decoder (raw mode, escape sequences, Esc alone after a short silence); from a file or
// a pipe the bytes are the keys, a 0 byte announcing a scan code as DOS reads it, and a line end
// (LF, CR LF or CR) is Enter. At the end of the input every read is a break and a timed wait
// sleeps out its time with nothing waiting, so a program can neither spin nor hang on it.
// While keys come from a file or pipe, a Ctrl-C typed at the terminal (raw, so it sends no
// signal) is still a break.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "dos/console_device.h"
#include "screen/key_decoder.h"
#include "screen/keyboard.h"
#include "host/terminal.h"
#include "screen/video.h"

namespace host {

class TerminalKeyboard final : public screen::Keyboard {
 public:
  // How long the decoder waits after a lone ESC (or a cut-off sequence) before deciding.
  static constexpr std::chrono::milliseconds kEscapeWait{50};

  // `input_fd` is standard input (0); tests pass a descriptor of their own. The video and the
  // console are flushed before the keyboard waits, so the user sees what they are asked.
  TerminalKeyboard(Terminal& terminal, screen::Video& video, dos::ConsoleDevice& console, int input_fd = 0);

  std::optional<screen::KeyCode> read_key() override;
  bool key_waiting(std::chrono::milliseconds timeout) override;
  bool take_break() override;
  bool input_ended() const override { return ended_; }
  // Standard input is the console while it is a terminal; a file or pipe it was started with
  // or pointed at is read as it is.
  bool standard_input_is_console() const override;

  bool decodes_terminal_input() const { return from_terminal_; }

 private:
  // Hands what the terminal has to the decoder, waiting up to `timeout` (none: without limit).
  Terminal::Input pull(std::optional<std::chrono::milliseconds> timeout);
  enum class StreamWait : std::uint8_t { kByte, kBreak, kNothing };
  // Waits up to `timeout` for a byte of the file or pipe to hold, or a Ctrl-C at the terminal.
  StreamWait hold_stream_byte(std::optional<std::chrono::milliseconds> timeout);
  // Takes what the terminal has while keys come from elsewhere: only a Ctrl-C counts.
  void look_for_typed_break(std::chrono::milliseconds wait);
  std::optional<screen::KeyCode> read_stream_key();
  void flush_output();

  Terminal& terminal_;
  screen::Video& video_;
  dos::ConsoleDevice& console_;
  int input_fd_;
  bool from_terminal_ = false;
  bool ended_ = false;
  screen::KeyDecoder decoder_;
  std::optional<std::uint8_t> held_;  // a byte of a file or pipe, read but not yet taken
  bool line_end_open_ = false;        // a CR was taken: an LF right after it is the same Enter
  bool break_typed_ = false;          // a Ctrl-C at the terminal while keys come from elsewhere
};

}  // namespace host
