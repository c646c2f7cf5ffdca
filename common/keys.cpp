// Key reads, timed waits and the line editor of DOS buffered input.
#include "common/keys.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/breaks.h"
#include "common/numbers.h"
#include "common/screen.h"

namespace common {

namespace {

screen::KeyCode next_key(Run& run) {
  flush_output(run);
  std::optional<screen::KeyCode> key = run.machine.keyboard.read_key();
  if (!key) end_by_break(run);
  return *key;
}

void echo(Run& run, std::string_view bytes) {
  run.machine.console.write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// How a typed byte shows on the line: control characters as a caret and a letter.
std::string echo_form(char c) {
  auto byte = static_cast<std::uint8_t>(c);
  if (byte < 0x20 && c != '\t') return {'^', static_cast<char>(byte + '@')};
  return {c};
}

}  // namespace

void read_key(Run& run) { run.last_exit_code = next_key(run); }

void wait_key_seconds(Run& run, std::string_view seconds) {
  auto remaining = static_cast<std::uint16_t>(parse_number(seconds));
  if (remaining == 0) return;
  flush_output(run);
  dos::Clock& clock = run.machine.clock;
  dos::DosTime noted = clock.time();
  for (;;) {
    // Rather than poll without pause, sleep in the key wait until the second should turn.
    auto until_next_second = std::chrono::milliseconds(
        std::clamp((100 - static_cast<int>(clock.time().hundredths)) * 10, 1, 1000));
    if (run.machine.keyboard.key_waiting(until_next_second)) {
      // DOS's check for a key sees a Ctrl-C, and ends the program by it.
      if (run.machine.keyboard.take_break()) end_by_break(run);
      return;
    }
    dos::DosTime now = clock.time();
    if (now.second != noted.second) {
      noted = now;
      if (--remaining == 0) return;
    }
  }
}

void input_line(Run& run, Text& destination) {
  Text line;
  std::vector<std::size_t> widths;  // of each typed byte's echo, for Backspace
  for (;;) {
    flush_output(run);
    const std::optional<screen::KeyCode> read = run.machine.keyboard.read_key();
    if (!read) {
      // The last line of a file or pipe may lack its line end; the end of input after it is
      // still a break.
      if (!run.machine.keyboard.input_ended() || line.empty()) {
        end_by_break(run);
      }
      break;
    }
    const screen::KeyCode key = *read;
    if (key > 0xFF) continue;  // extended keys have no meaning on a typed line
    char c = static_cast<char>(key);
    if (key == screen::keys::kEnter) break;
    if (key == screen::keys::kBackspace) {
      if (line.empty()) continue;
      std::size_t width = widths.back();
      widths.pop_back();
      line = Text(line.view().substr(0, line.size() - 1));
      for (std::size_t i = 0; i < width; ++i) echo(run, "\b \b");
      continue;
    }
    if (key == screen::keys::kEsc) {
      // DOS cancels the line: a backslash, a new line, and typing starts over.
      echo(run, "\\\r\n");
      line.clear();
      widths.clear();
      continue;
    }
    if (line.full()) {
      echo(run, "\a");  // only Enter fits now
      continue;
    }
    line.push_back(c);
    std::string form = echo_form(c);
    widths.push_back(form.size());
    echo(run, form);
  }
  echo(run, "\r\n");
  text_copy(line, destination);
}

TimeOfDay time_of_day(Run& run) { return run.machine.clock.time(); }

}  // namespace common
