// TerminalFrontend: the console host shown in the user's own terminal. It puts the terminal in
// raw mode on its alternate screen, hands every key the user types to the host, and draws the
// screen in frames, no more often than a display shows them. Everything is put back as it was
// (settings, the main screen, a visible cursor) however the host ends.
#pragma once

#include <termios.h>

#include <string>

#include "console/console_host.h"
#include "console/renderer.h"

namespace console {

class TerminalFrontend final : public Frontend, private FdWatch {
 public:
  // The terminal on `input_fd` and `output_fd` (the same device, or two ends of it).
  TerminalFrontend(int input_fd, int output_fd);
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

  void read_size();
  // Draws a frame; false when nothing had changed.
  bool draw();
  void write_all(std::string_view bytes);

  int input_fd_;
  int output_fd_;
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

}  // namespace console
