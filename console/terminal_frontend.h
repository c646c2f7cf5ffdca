// TerminalFrontend: the console host shown in the user's own terminal. It puts the terminal in
// raw mode on its alternate screen, hands every key the user types to the host, and draws the
// screen in frames, no more often than a display shows them. Everything is put back as it was
// (settings, the main screen, a visible cursor) however the host ends.
//
// Writes to the terminal never block: a terminal that takes nothing (a stopped emulator, a
// session nobody reads) leaves the rest of a frame waiting in the host, and no new frame is
// made until it has gone, so the host goes on serving signals and programs. The screen's
// changes meanwhile are drawn by the next frame. On the way out the host waits a second at
// most for the terminal to take its last bytes. A recorder, when given, gets every byte written
// for the terminal (and its changes of size), never a key.
#pragma once

#include <termios.h>

#include <memory>
#include <string>
#include <utility>

#include "console/cast_recorder.h"
#include "console/console_host.h"
#include "console/renderer.h"

namespace console {

class TerminalFrontend final : public Frontend, private FdWatch {
 public:
  // The terminal on `input_fd` and `output_fd` (the same device, or two ends of it); what is
  // written to it also goes to `recorder` when there is one.
  TerminalFrontend(int input_fd, int output_fd, CastRecorder* recorder = nullptr);
  ~TerminalFrontend() override;
  TerminalFrontend(const TerminalFrontend&) = delete;
  TerminalFrontend& operator=(const TerminalFrontend&) = delete;

  // Puts the terminal back now (also done by the destructor).
  void restore();

  void attach(ConsoleHost& host) override;
  std::optional<Clock::time_point> deadline() const override;
  void tick() override;
  void resized() override;

 private:
  // FdWatch: the user's keys.
  int fd() const override { return input_fd_; }
  short events() const override { return input_open_ ? POLLIN : 0; }
  void ready(short revents) override;

  class OutputWatch;

  // The terminal's rows and columns, now the renderer's.
  std::pair<int, int> read_size();
  // Draws a frame; false when nothing had changed.
  bool draw();
  // Queues bytes for the terminal and writes what it takes now.
  void write_out(std::string_view bytes);
  void flush();
  // Waits up to `most` for the terminal to take what is queued.
  void flush_within(std::chrono::milliseconds most);

  int input_fd_;
  int output_fd_;
  CastRecorder* recorder_;
  // The terminal opened again for writing without blocking: its own open file, so the
  // non-blocking mode never reaches the shell that shares the user's. -1: written through
  // output_fd_, made non-blocking for the host's life.
  int own_output_fd_ = -1;
  int write_fd_ = -1;
  int saved_output_flags_ = -1;
  std::string unsent_;
  std::unique_ptr<OutputWatch> output_watch_;
  termios saved_{};
  bool saved_valid_ = false;
  bool input_open_ = true;
  ConsoleHost* host_ = nullptr;
  Renderer renderer_;
  bool redraw_ = true;
  static constexpr int kMostBellsPerFrame = 3;
  int bells_rung_ = 0;
  Clock::time_point last_frame_{};
  std::optional<Clock::time_point> frame_due_;
};

// The terminal's size on `fd` as rows and columns; 25 x 80 when it cannot tell.
std::pair<int, int> terminal_size(int fd);

}  // namespace console
