// HeadlessFrontend: the console host with no user terminal, for tests and scripts. Keys come
// from a script (a file, a FIFO or standard input) whose waits hold it back until the screen
// shows something, has rung a number of bells, or the command has ended; the screen is written
// out as text on request and at the end. A wait that runs out, a bell wait the screen rings
// past, or a command that outlives its script by the time bound, ends the command and the host
// with exit code 124. A recording of a headless run holds what a terminal of 80 x 25 would have
// shown, frame by frame as the user's terminal gets them.
#pragma once

#include <chrono>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "console/cast_recorder.h"
#include "console/console_host.h"
#include "console/renderer.h"
#include "console/script.h"

namespace console {

// The screen's rows as text (code page 437 as UTF-8, blanks at the end of a row dropped), one
// line each; with `attributes`, followed by one line a row of two hexadecimal digits a cell.
std::string screen_dump(const screen::ScreenModel& screen, bool attributes);

class HeadlessFrontend final : public Frontend, private FdWatch {
 public:
  // `script_fd` is read to its end (-1: no script, the command runs to its end); `dump` takes
  // the dumps that name no file and the last screen.
  HeadlessFrontend(int script_fd, std::ostream& dump, bool attributes);

  // Frames go to `recorder` from the start on.
  void record_into(CastRecorder& recorder) { recorder_ = &recorder; }

  void attach(ConsoleHost& host) override;
  std::optional<Clock::time_point> deadline() const override;
  void tick() override;

  // The exit code the host ends with when the script failed (124 or 2), else nothing.
  std::optional<int> failure() const { return failure_; }
  // The last screen, to the dump output.
  void final_dump();
  // The last screen, to the recording.
  void final_frame() { record_frame(true); }

 private:
  using Step = script::Step;

  int fd() const override { return script_fd_; }
  short events() const override { return script_open_ ? POLLIN : 0; }
  void ready(short revents) override;

  void take_script_bytes(std::string_view bytes);
  void script_ended();
  void advance();
  // Carries out a step; false while it waits.
  bool carry_out(const Step& step);
  bool wait_satisfied(const Step& step) const;
  // A bell wait that the screen has rung past fails the script; answers whether it did.
  bool rang_past(const Step& step);
  void fail(int code, const std::string& why);
  // While a `wait still` waits: whether the screen changed since it last looked, and when.
  void look_for_changes(Clock::time_point now);
  // A frame for the recording when one is due (`last`: now, whatever the interval).
  void record_frame(bool last);

  int script_fd_;
  bool script_open_;
  std::ostream& dump_;
  bool attributes_;
  ConsoleHost* host_ = nullptr;
  std::string partial_line_;
  int line_number_ = 0;
  std::deque<std::pair<int, Step>> steps_;
  std::optional<Step> waiting_;
  std::string waiting_text_;
  std::chrono::milliseconds bound_{20000};
  std::optional<Clock::time_point> wait_until_;
  std::optional<Clock::time_point> pause_until_;
  std::optional<int> failure_;
  // The screen as a `wait still` last saw it, and when it last changed.
  std::vector<screen::Cell> seen_cells_;
  screen::CursorPos seen_cursor_{};
  std::optional<Clock::time_point> still_due_;
  CastRecorder* recorder_ = nullptr;
  Renderer cast_renderer_;
  int cast_bells_ = 0;
  Clock::time_point last_frame_{};
  std::optional<Clock::time_point> frame_due_;
};

}  // namespace console
