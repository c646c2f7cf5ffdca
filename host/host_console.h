// HostConsole: DOS standard output on the host. At the user's terminal the bytes are shown as
// the PC's console driver would show them (code page 437 glyphs in UTF-8, the driver's cursor
// moves and colours) by direct mode's drawing, in order with the BIOS calls; at the console
// host's own terminal they go to the host's console driver over the BIOS link, as they are,
// queued with the BIOS requests; at another terminal the driver's sequences are passed on;
// anywhere else (a file, a pipe) the program's bytes go out unchanged.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "screen/ansi_parser.h"
#include "screen/cp437.h"
#include "dos/console_device.h"
#include "host/bios_client.h"
#include "host/terminal.h"
#include "host/terminal_video.h"

namespace host {

class HostConsole final : public dos::ConsoleDevice {
 public:
  // `output_fd` is standard output (1), `error_fd` standard error (2); tests pass their own.
  // `bios` is the link with the console host the program runs inside, if it does.
  HostConsole(Terminal& terminal, TerminalVideo& video, int output_fd = 1, int error_fd = 2,
              BiosClient* bios = nullptr);
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void write(std::span<const std::uint8_t> bytes) override;
  void flush() override;

  // Looks again whether standard output is this terminal, another one, or a file or pipe.
  void standard_output_changed() override;
  dos::DosError output_failure() const override { return output_failure_; }
  bool is_display() const override { return target_ != Target::kRaw; }
  // Written to standard error as a UTF-8 text line when standard error is not the terminal
  // drawn on. Without a terminal the teletype's text lines carry it already.
  void error_line(std::span<const std::uint8_t> line) override;

  std::uint64_t write_calls() const { return write_calls_; }

  // How a terminal takes the glyphs; UTF-8 until told.
  void set_charset(screen::cp437::Charset charset) { translator_.set_charset(charset); }

 private:
  enum class Target : std::uint8_t {
    kTerminal,       // the terminal that direct mode draws on
    kConsoleHost,    // the console host's own terminal: the bytes go over the link
    kOtherTerminal,  // a terminal, but not that one: glyphs, without the shared buffer
    kRaw,            // a file or a pipe
  };

  // Turns console bytes into what a terminal needs to show them, sequence by sequence.
  class Translator final : public screen::AnsiHandler {
   public:
    void translate(std::span<const std::uint8_t> bytes, std::string& out);
    void reset() { parser_ = {}; }
    void set_charset(screen::cp437::Charset charset) { charset_ = charset; }

   private:
    void print(std::uint8_t ch) override;
    void execute(std::uint8_t control) override;
    void csi_dispatch(std::span<const int> params, std::uint8_t final_byte) override;

    screen::AnsiParser parser_;
    std::string* out_ = nullptr;
    screen::cp437::Charset charset_ = screen::cp437::Charset::kUtf8;
  };

  void examine_output();
  // Hands the bytes to `to`, each line feed as a return and a line feed.
  template <typename Sink>
  static void write_with_returns(std::span<const std::uint8_t> bytes, Sink&& to);
  void write_out(std::string_view bytes);

  Terminal& terminal_;
  TerminalVideo& video_;
  BiosClient* bios_;
  int output_fd_;
  int error_fd_;
  Target target_ = Target::kRaw;
  // DOS output shown on the terminal drawn on (or the console host's) follows its output
  // settings: LF as CR LF.
  bool line_feed_returns_ = false;
  Translator translator_;
  std::string buffer_;  // for kOtherTerminal and kRaw
  std::string scratch_;
  // The first write standard output refused; the bytes after it are dropped.
  dos::DosError output_failure_ = dos::DosError::kNone;
  std::uint64_t write_calls_ = 0;
};

}  // namespace host
