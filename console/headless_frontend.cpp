/*
 * Drives a console host from a script instead of a user. Script bytes are cut into lines, parsed
 * into a queue of steps, and carried out in order by advance(), which parks a step that must wait
 * in waiting_ with a time bound. The host asks deadline() when to wake and then calls tick(),
 * which advances and records a frame; script bytes that arrive later come through ready(). fail()
 * records the first failure and ends the host with its code, after which advance() does nothing.
 */
#include "console/headless_frontend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "console/screen_files.h"
#include "console/script_pattern.h"

namespace console {
namespace {

// A lone Esc needs this long to itself before the next key, longer than any key decoder waits
// for the rest of a sequence.
constexpr std::chrono::milliseconds kEscapePause{120};

// A flood of bells rings at most this often a frame, as in the user's terminal.
constexpr int kMostBellsPerFrame = 3;

// Blanks at the end of a row are dropped, so dumps and text waits do not depend on padding.
std::string row_text(const screen::ScreenModel& screen, int row) {
  std::string text = screen.row_text(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string screen_dump(const screen::ScreenModel& screen, bool attributes) {
  std::string out;
  for (int r = 0; r < screen.rows(); ++r) {
    out += row_text(screen, r);
    out += '\n';
  }
  if (attributes) {
    // Each attribute byte becomes two lowercase digits, high nibble first: 0x1E gives "1e".
    static constexpr char kHex[] = "0123456789abcdef";
    for (int r = 0; r < screen.rows(); ++r) {
      for (int c = 0; c < screen::kColumns; ++c) {
        const std::uint8_t a = screen.cell(r, c).attr;
        out += kHex[a >> 4];
        out += kHex[a & 0x0F];
      }
      out += '\n';
    }
  }
  return out;
}

HeadlessFrontend::HeadlessFrontend(int script_fd, std::ostream& dump, bool attributes)
    : script_fd_(script_fd), script_open_(script_fd >= 0), dump_(dump), attributes_(attributes) {}

void HeadlessFrontend::attach(ConsoleHost& host) {
  host_ = &host;
  struct stat info {};
  // A regular file is read whole at once and the script ends at once; a pipe, FIFO or terminal is
  // polled by the loop and read as bytes come; with no script the script ends at once.
  if (script_fd_ >= 0 && fstat(script_fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    // A file is all there from the start.
    std::array<char, 16384> buffer;
    ssize_t got;
    while ((got = read(script_fd_, buffer.data(), buffer.size())) > 0) {
      take_script_bytes(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    script_ended();
  } else if (script_fd_ >= 0) {
    host.loop().watch(*this);
  } else {
    script_ended();
  }
}

std::optional<Clock::time_point> HeadlessFrontend::deadline() const {
  std::optional<Clock::time_point> due;
  // The earliest of the pending times, or nothing when none is set.
  for (const auto& when : {pause_until_, wait_until_, frame_due_, still_due_}) {
    if (when && (!due || *when < *due)) due = when;
  }
  return due;
}

void HeadlessFrontend::ready(short) {
  std::array<char, 4096> buffer;
  const ssize_t got = read(script_fd_, buffer.data(), buffer.size());
  if (got > 0) {
    take_script_bytes(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
    script_ended();
  }
  advance();
}

void HeadlessFrontend::take_script_bytes(std::string_view bytes) {
  // Lines can arrive cut across reads: only whole lines are parsed, and the rest stays in
  // partial_line_ for the next call. A line that does not parse fails the run with code 2, and
  // later lines still count, so their numbers stay right.
  partial_line_.append(bytes);
  std::size_t start = 0;
  for (std::size_t nl; (nl = partial_line_.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    ++line_number_;
    auto parsed = script::parse_line(std::string_view(partial_line_).substr(start, nl - start));
    if (const auto* error = std::get_if<script::Error>(&parsed)) {
      fail(2, "script line " + std::to_string(line_number_) + ": " + error->message);
      continue;
    }
    steps_.emplace_back(line_number_, std::get<Step>(std::move(parsed)));
  }
  partial_line_.erase(0, start);
}

void HeadlessFrontend::script_ended() {
  // A last line without a line feed is still a step.
  if (!partial_line_.empty()) take_script_bytes("\n");
  // script_open_ is cleared here, so the watch is dropped at most once.
  if (script_open_ && host_ != nullptr) host_->loop().unwatch(*this);
  script_open_ = false;
}

void HeadlessFrontend::tick() {
  advance();
  record_frame(false);
}

void HeadlessFrontend::look_for_changes(Clock::time_point now) {
  // Only a `wait still` looks. Any change of a cell, the cursor or the screen's size moves
  // still_due_ to now plus the quiet time: with 500 ms of quiet and a change at 10.0 s, the wait
  // holds at 10.5 s unless the screen changes again.
  const auto* still = std::get_if<script::WaitStill>(&*waiting_);
  if (still == nullptr) return;
  const screen::ScreenModel& screen = host_->screen();
  const std::size_t cells = static_cast<std::size_t>(screen.rows()) * screen::kColumns;
  bool changed = seen_cells_.size() != cells || seen_cursor_ != screen.cursor();
  seen_cells_.resize(cells);
  for (int r = 0; r < screen.rows(); ++r) {
    const auto row = screen.row_cells(r);
    const auto seen = seen_cells_.begin() + static_cast<std::ptrdiff_t>(r) * screen::kColumns;
    if (!std::equal(row.begin(), row.end(), seen)) {
      std::copy(row.begin(), row.end(), seen);
      changed = true;
    }
  }
  seen_cursor_ = screen.cursor();
  if (changed) still_due_ = now + still->quiet;
}

void HeadlessFrontend::record_frame(bool last) {
  if (recorder_ == nullptr || host_ == nullptr) return;
  const auto now = Clock::now();
  // At most one frame each kFrameInterval; one held back sets frame_due_, so deadline() wakes the
  // host to write it.
  if (!last && now - last_frame_ < kFrameInterval) {
    frame_due_ = last_frame_ + kFrameInterval;
    return;
  }
  frame_due_.reset();
  screen::ScreenModel& screen = host_->screen();
  std::string frame = cast_renderer_.frame(screen, screen.take_damage(), screen.cursor());
  const int bells = screen.bell_count();
  // New bells since the last frame, at most three: seven new bells add three BEL characters, and
  // the other four are not carried over.
  frame.append(static_cast<std::size_t>(std::min(bells - cast_bells_, kMostBellsPerFrame)), '\a');
  cast_bells_ = bells;
  // With no change and no bell no frame is written, and last_frame_ keeps its old time.
  if (frame.empty()) return;
  recorder_->output(frame);
  last_frame_ = now;
}

void HeadlessFrontend::advance() {
  if (host_ == nullptr || failure_) return;
  const auto now = Clock::now();
  // Nothing else runs during the pause after a lone Esc, so the next key is not read as the rest
  // of an escape sequence.
  if (pause_until_) {
    if (now < *pause_until_) return;
    pause_until_.reset();
  }
  while (true) {
    if (waiting_) {
      // A bell wait fails as soon as more bells have rung than it waits for.
      if (rang_past(*waiting_)) return;
      look_for_changes(now);
      if (wait_satisfied(*waiting_)) {
        waiting_.reset();
        wait_until_.reset();
        still_due_.reset();
      } else if (!host_->running() || now >= *wait_until_) {
        fail(124, "timed out waiting for " + waiting_text_);
        return;
      } else {
        return;
      }
    }
    if (steps_.empty()) break;
    auto [line, step] = std::move(steps_.front());
    steps_.pop_front();
    // The step's line number names it in a timeout message.
    waiting_text_ = "line " + std::to_string(line);
    if (rang_past(step)) return;
    if (!carry_out(step)) {
      waiting_ = std::move(step);
      wait_until_ = now + bound_;
      if (const auto* still = std::get_if<script::WaitStill>(&*waiting_)) {
        // Stillness is counted from the wait's start at the earliest.
        seen_cells_.clear();
        look_for_changes(now);
        still_due_ = now + still->quiet;
      }
      continue;
    }
    // Keys that asked for a pause stop here; the first advance after the pause goes on with the
    // next step.
    if (pause_until_) return;
  }
  // While the script may still send lines, or once the command has ended, there is nothing more to
  // wait for.
  if (script_open_ || !host_->running()) return;
  // The script is done: the command has the bound to end on its own.
  waiting_ = Step{script::WaitExit{}};
  waiting_text_ = "the command to end after the script";
  wait_until_ = now + bound_;
}

bool HeadlessFrontend::carry_out(const Step& step) {
  if (const auto* keys = std::get_if<script::Keys>(&step)) {
    // Keys sent after the command has ended go nowhere.
    if (host_->running()) host_->user_keys(keys->bytes);
    if (keys->pause_after) pause_until_ = Clock::now() + kEscapePause;
    return true;
  }
  if (const auto* timeout = std::get_if<script::Timeout>(&step)) {
    bound_ = timeout->bound;
    return true;
  }
  if (const auto* dump = std::get_if<script::Dump>(&step)) {
    // Output the command has already written is taken onto the screen first, so the dump shows it.
    host_->take_waiting_output();
    const std::string text = screen_dump(host_->screen(), dump->attributes);
    if (dump->file.empty()) {
      dump_ << text << std::flush;
    } else if (!write_whole_file(dump->file, text)) {
      fail(2, "cannot write the dump file " + dump->file);
    }
    return true;
  }
  if (const auto* png = std::get_if<script::Png>(&step)) {
    host_->take_waiting_output();
    if (!write_screen_png(host_->screen(), png->file)) {
      fail(2, "cannot write the picture " + png->file);
    }
    return true;
  }
  if (std::holds_alternative<script::Nothing>(step)) return true;
  // Any other step is a wait, done at once when its condition already holds.
  return wait_satisfied(step);
}

bool HeadlessFrontend::wait_satisfied(const Step& step) const {
  const screen::ScreenModel& screen = host_->screen();
  if (const auto* row = std::get_if<script::WaitRow>(&step)) {
    return row_text(screen, row->row).find(row->text) != std::string::npos;
  }
  if (const auto* text = std::get_if<script::WaitScreen>(&step)) {
    for (int r = 0; r < screen.rows(); ++r) {
      if (row_text(screen, r).find(text->text) != std::string::npos) return true;
    }
    return false;
  }
  if (const auto* match = std::get_if<script::WaitMatch>(&step)) {
    // The parser took the pattern, so it compiles.
    const auto compiled = script::Pattern::compile(match->pattern);
    const auto* pattern = std::get_if<script::Pattern>(&compiled);
    if (pattern == nullptr) return false;
    for (int r = 0; r < screen.rows(); ++r) {
      if (pattern->search(row_text(screen, r))) return true;
    }
    return false;
  }
  if (std::holds_alternative<script::WaitExit>(step)) return !host_->running();
  if (std::holds_alternative<script::WaitStill>(step)) {
    // An ended command draws nothing more.
    return !host_->running() || (still_due_ && Clock::now() >= *still_due_);
  }
  if (const auto* bells = std::get_if<script::WaitBells>(&step)) {
    // At least `count` bells; rang_past fails the script once there are more.
    return screen.bell_count() >= bells->count;
  }
  return true;
}

bool HeadlessFrontend::rang_past(const Step& step) {
  const auto* bells = std::get_if<script::WaitBells>(&step);
  const int rung = host_->screen().bell_count();
  if (bells == nullptr || rung <= bells->count) return false;
  fail(124, std::to_string(rung) + " bells rung, more than " + waiting_text_ + " waits for");
  return true;
}

void HeadlessFrontend::fail(int code, const std::string& why) {
  // Only the first failure counts: later codes and messages are dropped.
  if (failure_) return;
  failure_ = code;
  std::cerr << "dosdeck: " << why << "\n";
  if (host_ != nullptr) host_->end(code);
}

// Needs host_, set by attach().
void HeadlessFrontend::final_dump() {
  dump_ << screen_dump(host_->screen(), attributes_) << std::flush;
}

}  // namespace console
