// The fake clock, the key script and the recording console of the in-process machine.
#include "testkit/test_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "screen/cp437.h"

namespace testkit {

namespace {
// 86,400,000 milliseconds in a day.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Which file descriptor 0 is; nothing for a closed one.
std::pair<std::uint64_t, std::uint64_t> standard_input_identity() {
  struct stat st {};
  // A closed descriptor 0 gives the pair {0, 0}, which compares unequal to any real file's
  // identity taken while it was open.
  if (fstat(0, &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}
}  // namespace

dos::DosTime FakeClock::time() {
  // The double modulo maps any count, negative or past a day, into one day: -1000 gives -1000 +
  // 86,400,000 = 86,399,000, shown as 23:59:59.00.
  std::int64_t ms = ((now_ms_ % kDayMs) + kDayMs) % kDayMs;
  dos::DosTime t;
  t.hour = static_cast<std::uint8_t>(ms / 3'600'000);
  t.minute = static_cast<std::uint8_t>(ms / 60'000 % 60);
  t.second = static_cast<std::uint8_t>(ms / 1000 % 60);
  // For example 45,296,789 ms gives 12 hours, 34 minutes, 56 seconds and 78 hundredths (the last
  // millisecond digit is cut off).
  t.hundredths = static_cast<std::uint8_t>(ms / 10 % 100);
  return t;
}

void FakeClock::set_time(int hour, int minute, int second, int hundredths) {
  // set_time(12, 34, 56, 78) stores 45,296,780; the date is left unchanged.
  now_ms_ = ((hour * 60LL + minute) * 60 + second) * 1000 + hundredths * 10LL;
}

ScriptedKeyboard::ScriptedKeyboard(FakeClock& clock)
    : clock_(clock), original_input_(standard_input_identity()) {}

bool ScriptedKeyboard::standard_input_is_console() const {
  return standard_input_identity() == original_input_;
}

void ScriptedKeyboard::add(std::optional<screen::KeyCode> key, std::int64_t after_ms) {
  // A key is timed from the later of the last scripted key and the clock's present, so keys added
  // after the clock has moved count from now: last at 500, clock at 2000, after_ms 100 gives 2100.
  last_at_ms_ = std::max(last_at_ms_, clock_.now_ms()) + after_ms;
  script_.push_back({key, last_at_ms_});
}

void ScriptedKeyboard::press(screen::KeyCode key, std::int64_t after_ms) { add(key, after_ms); }

void ScriptedKeyboard::type(std::string_view text, std::int64_t after_ms) {
  for (char c : text) {
    // Through uint8_t so bytes above 0x7F become codes 128 to 255 rather than negative numbers.
    add(static_cast<std::uint8_t>(c), after_ms);
    // Only the first character waits; the rest of the text arrives at the same moment.
    after_ms = 0;
  }
}

void ScriptedKeyboard::press_break(std::int64_t after_ms) { add(std::nullopt, after_ms); }

std::optional<screen::KeyCode> ScriptedKeyboard::read_key() {
  ++reads_;
  if (script_.empty()) {
    ended_ = true;
    return std::nullopt;  // the end of input ends the program as a break
  }
  Entry next = script_.front();
  script_.pop_front();
  // The clock only moves forward: a key scripted for a time already passed is returned without
  // turning the clock back.
  clock_.set_now_ms(std::max(clock_.now_ms(), next.at_ms));
  return next.key;
}

bool ScriptedKeyboard::key_waiting(std::chrono::milliseconds timeout) {
  const std::int64_t now = clock_.now_ms();
  // A key already due answers at once and leaves the clock alone.
  if (!script_.empty() && script_.front().at_ms <= now) return true;
  const std::int64_t until = now + timeout.count();
  if (!script_.empty() && script_.front().at_ms <= until) {
    // The wait ends when the next key arrives: at 1000 with a key at 1500 and a 1000 ms timeout,
    // the clock jumps to 1500.
    clock_.set_now_ms(script_.front().at_ms);
    return true;
  }
  // No key in time, or none left: the whole timeout passes on the fake clock.
  clock_.set_now_ms(until);
  return false;
}

bool ScriptedKeyboard::take_break() {
  // Only a break at the front of the script, and only once due; a break queued behind an unread
  // key is not taken early.
  if (script_.empty() || script_.front().key || script_.front().at_ms > clock_.now_ms()) {
    return false;
  }
  script_.pop_front();
  return true;
}

RecordingConsole::RecordingConsole(screen::ScreenModel& screen)
    : screen_(screen), original_output_(standard_output_identity()) {}

RecordingConsole::FileIdentity RecordingConsole::standard_output_identity() {
  struct stat st {};
  if (fstat(1, &st) != 0) return {};
  return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void RecordingConsole::write(std::span<const std::uint8_t> bytes) {
  ++writes_;
  // Keeps at most what is left of the limit; the inner min stops the subtraction from wrapping
  // once taken_ reaches limit_. With limit 10 and 8 taken, a 5-byte write keeps 2.
  bytes = bytes.first(std::min(bytes.size(), limit_ - std::min(limit_, taken_)));
  taken_ += bytes.size();
  if (to_descriptor_) {
    // While descriptor 1 has changed, bytes are neither recorded in bytes_ nor shown on the
    // screen.
    pending_.append(bytes.begin(), bytes.end());
    return;
  }
  bytes_.append(bytes.begin(), bytes.end());
  // Redirected output is still recorded in bytes_, only kept off the screen.
  if (!redirected_) screen_.write_console(bytes);
}

void RecordingConsole::flush() {
  ++flushes_;
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t put = ::write(1, pending_.data() + done, pending_.size() - done);
    // A write interrupted by a signal is retried; any other failure or a zero-byte write ends the
    // loop, and pending_ is cleared either way.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  pending_.clear();
}

void RecordingConsole::standard_output_changed() {
  to_descriptor_ = !(standard_output_identity() == original_output_);
}

std::string screen_row(const RowPieces& pieces) {
  std::string cells(screen::kColumns, ' ');
  for (const auto& [col, glyphs] : pieces) {
    const std::string bytes = screen::cp437::from_utf8(glyphs);
    // Columns count from 1; each piece overwrites as many cells as its converted length, later
    // pieces over earlier ones, and text running past the row's end is cut off by the substr
    // below.
    cells.replace(static_cast<std::size_t>(col - 1), bytes.size(), bytes);
  }
  return screen::cp437::to_utf8(cells.substr(0, screen::kColumns));
}

std::string screen_row(int col, std::string_view glyphs) {
  return screen_row(RowPieces{{col, std::string(glyphs)}});
}

std::vector<std::string> TestMachine::rows() const {
  std::vector<std::string> out;
  // One entry per text row of the screen mode, top row first.
  for (int r = 0; r < screen::kModeRows; ++r) out.push_back(screen.row_text(r));
  return out;
}

dos::Environment environment_of(
    std::initializer_list<std::pair<std::string_view, std::string>> variables) {
  dos::Environment environment;
  for (const auto& [name, value] : variables) environment.set(name, value);
  return environment;
}

}  // namespace testkit
