// The in-process machine for tests: a ScreenModel as the display, a console device that keeps
// every byte and hands it to the screen's console driver, keys from a script and a clock that
// only moves when the program waits. Waiting for a key advances the fake clock to the moment
// the next scripted key arrives, so timed waits run instantly and repeatably. Programs it starts
// are recorded and answered from a script; resident programs live in an in-process kit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/clock.h"
#include "dos/console_device.h"
#include "dos/environment.h"
#include "screen/keyboard.h"
#include "dos/machine.h"
#include "screen/screen_model.h"
#include "testkit/in_process_kit.h"
#include "testkit/recorded_programs.h"

namespace testkit {

class FakeClock final : public dos::Clock {
 public:
  dos::DosTime time() override;
  dos::DosDate date() override { return date_; }
  // The fake time itself: it moves only when the test moves it.
  std::chrono::milliseconds steady() override { return std::chrono::milliseconds(now_ms_); }

  void set_time(int hour, int minute, int second, int hundredths = 0);
  void set_date(dos::DosDate date) { date_ = date; }
  void advance_ms(std::int64_t ms) { now_ms_ += ms; }
  std::int64_t now_ms() const { return now_ms_; }
  void set_now_ms(std::int64_t ms) { now_ms_ = ms; }

 private:
  std::int64_t now_ms_ = 0;  // since midnight; the time of day wraps every 24 hours
  dos::DosDate date_{};
};

class ScriptedKeyboard final : public screen::Keyboard {
 public:
  explicit ScriptedKeyboard(FakeClock& clock);

  // A key that is waiting `after_ms` after the previous scripted key (or the start).
  void press(screen::KeyCode key, std::int64_t after_ms = 0);
  void type(std::string_view text, std::int64_t after_ms = 0);
  // A Ctrl-C at that point of the script.
  void press_break(std::int64_t after_ms = 0);
  bool exhausted() const { return script_.empty(); }
  int reads() const { return reads_; }

  std::optional<screen::KeyCode> read_key() override;
  bool key_waiting(std::chrono::milliseconds timeout) override;
  // A scripted Ctrl-C that has arrived by the fake clock's time.
  bool take_break() override;
  bool input_ended() const override { return ended_; }
  // Standard input is the console while file descriptor 0 is the file it was when the
  // keyboard was made: pointed at a file or a pipe, it is read as that.
  bool standard_input_is_console() const override;

 private:
  struct Entry {
    std::optional<screen::KeyCode> key;  // nullopt: a break
    std::int64_t at_ms;
  };
  void add(std::optional<screen::KeyCode> key, std::int64_t after_ms);

  FakeClock& clock_;
  std::deque<Entry> script_;
  std::int64_t last_at_ms_ = 0;
  int reads_ = 0;
  bool ended_ = false;  // a read found the script at its end
  std::pair<std::uint64_t, std::uint64_t> original_input_;
};

// Standard output of the in-process machine: every byte is kept, and reaches the screen's
// console driver unless the test says standard output is redirected. While file descriptor 1
// is not the one it was when the console was made (a program pointed standard output at a
// file by handle duplication), bytes go to descriptor 1 instead, handed on at each flush.
class RecordingConsole final : public dos::ConsoleDevice {
 public:
  explicit RecordingConsole(screen::ScreenModel& screen);
  void write(std::span<const std::uint8_t> bytes) override;
  void flush() override;
  void standard_output_changed() override;
  void error_line(std::span<const std::uint8_t> line) override {
    error_lines_.emplace_back(line.begin(), line.end());
  }

  const std::string& bytes() const { return bytes_; }
  // The lines reported as errors, as a log would get them.
  const std::vector<std::string>& error_lines() const { return error_lines_; }
  void clear() { bytes_.clear(); }
  void set_redirected(bool redirected) { redirected_ = redirected; }
  bool output_is_screen() const override { return !redirected_ && !to_descriptor_; }
  // For runs that may write without end (fuzzed programs): what comes past this many bytes
  // is neither kept nor shown.
  void set_limit(std::size_t bytes) { limit_ = bytes; }
  int writes() const { return writes_; }
  int flushes() const { return flushes_; }

 private:
  struct FileIdentity {
    bool open = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
  };
  static FileIdentity standard_output_identity();

  screen::ScreenModel& screen_;
  std::string bytes_;
  bool redirected_ = false;
  FileIdentity original_output_;
  bool to_descriptor_ = false;
  std::string pending_;  // bytes for descriptor 1, until the next flush
  std::vector<std::string> error_lines_;
  int writes_ = 0;
  int flushes_ = 0;
  std::size_t limit_ = SIZE_MAX;
  std::size_t taken_ = 0;
};

// A screen row as ScreenModel::row_text reads it: 80 blank cells with glyphs (UTF-8) placed from
// columns counted from 1.
using RowPieces = std::vector<std::pair<int, std::string>>;
std::string screen_row(const RowPieces& pieces = {});
std::string screen_row(int col, std::string_view glyphs);
inline std::string screen_row(std::string_view glyphs) { return screen_row(1, glyphs); }

// An environment block of the variables given, in that order.
dos::Environment environment_of(
    std::initializer_list<std::pair<std::string_view, std::string>> variables);

struct TestMachine {
  TestMachine() = default;
  // A machine whose environment block (drive map, PATH, COMSPEC, ...) starts as given.
  explicit TestMachine(dos::Environment environment) {
    machine.environment = std::move(environment);
  }
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  screen::ScreenModel screen;
  RecordingConsole console{screen};
  FakeClock clock;
  ScriptedKeyboard keyboard{clock};
  InProcessKit kit;
  // The interpreter's idle moments before each prompt reach the kit.
  RecordedPrograms programs{[this] { kit.dos_idle(); }};
  dos::Machine machine{screen, console, keyboard, clock, programs, dos::Environment{}, kit};

  // The whole visible screen as text, one UTF-8 row per line.
  std::vector<std::string> rows() const;
};

}  // namespace testkit
