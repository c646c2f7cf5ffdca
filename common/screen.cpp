// print_text in both output modes, cursor placing, and the saved screen. BIOS output mode
// reads the two cursor sequences the programs use for layout in its own small way (two
// 16-bit parameters, no other final bytes); what it does not carry out shows as text.
#include "common/screen.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/breaks.h"
#include "common/numbers.h"
#include "dos/dos_files.h"
#include "dos/dos_name.h"

namespace common {

namespace {

constexpr char kEsc = 0x1B;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at text[i...]; returns the byte value (mod 256) and moves i past them.
std::uint8_t read_escaped_byte(std::string_view text, std::size_t& i) {
  unsigned value = 0;
  while (i < text.size() && is_digit(text[i])) {
    value = (value * 10 + static_cast<unsigned>(text[i] - '0')) % 256;
    ++i;
  }
  return static_cast<std::uint8_t>(value);
}

bool byte_escape_at(std::string_view text, std::size_t i) {
  return i + 2 < text.size() && text[i] == '\\' && text[i + 1] == '\\' && is_digit(text[i + 2]);
}

// The control sequence of BIOS output mode; `i` stands on its "[". Returns where printing
// goes on: after a final byte that was carried out, or on a final byte that was not.
std::size_t bios_control_sequence(screen::Video& video, std::string_view text, std::size_t i) {
  std::uint16_t params[2] = {1, 1};
  std::size_t next_param = 0;
  for (;;) {
    ++i;  // over "[" or ";"
    if (i >= text.size() || !is_digit(text[i])) break;
    std::uint16_t value = 0;
    while (i < text.size() && is_digit(text[i])) {
      value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
      ++i;
    }
    // Only two parameters are kept; any further ones are read and dropped.
    if (next_param < 2) params[next_param] = value;
    ++next_param;
    if (i >= text.size() || text[i] != ';') break;
  }
  if (i >= text.size()) return i;
  if (text[i] == 'H') {
    video.set_cursor(
        {static_cast<std::uint8_t>(params[0] - 1), static_cast<std::uint8_t>(params[1] - 1)});
    return i + 1;
  }
  if (text[i] == 'J' && params[0] == 2) {
    video.set_mode(video.get_mode());
    return i + 1;
  }
  return i;
}

void print_bios(screen::Video& video, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == kEsc && i + 1 < text.size() && text[i + 1] == '[') {
      i = bios_control_sequence(video, text, i + 1);
    } else if (c == '\\' && i + 2 < text.size() && text[i + 1] == '#' && text[i + 2] == '[') {
      i = bios_control_sequence(video, text, i + 2);
    } else if (byte_escape_at(text, i)) {
      i += 2;
      // Written as a character even when it is ESC: it never starts a sequence.
      video.teletype(read_escaped_byte(text, i));
    } else {
      video.teletype(static_cast<std::uint8_t>(c));
      ++i;
    }
  }
}

}  // namespace

std::string expand_escapes(std::string_view text) {
  text = text_bytes(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '#') {
      out += kEsc;
      i += 2;
    } else if (byte_escape_at(text, i)) {
      i += 2;
      out += static_cast<char>(read_escaped_byte(text, i));
    } else {
      out += text[i++];
    }
  }
  return out;
}

void flush_output(Run& run) {
  run.machine.console.flush();
  run.machine.video.flush();
}

void print_text(Run& run, std::string_view text) {
  if (run.output_mode == OutputMode::kDos) {
    check_console_break(run);
    std::string bytes = expand_escapes(text);
    run.machine.console.write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  } else {
    print_bios(run.machine.video, text_bytes(text));
  }
}

void set_bios_output(Run& run) { run.output_mode = OutputMode::kBios; }
void set_dos_output(Run& run) { run.output_mode = OutputMode::kDos; }
void save_output_mode(Run& run) { run.saved_output_mode = run.output_mode; }
void restore_output_mode(Run& run) { run.output_mode = run.saved_output_mode; }

void locate(Run& run, std::string_view row, std::string_view column) {
  Text sequence = "\x1b[";
  sequence.append(number_text(parse_number(row)));
  sequence.append(";");
  sequence.append(number_text(parse_number(column)));
  sequence.append("H");
  print_text(run, sequence);
}

void require_whole_screen(Run& run, std::string_view command) {
  if (run.machine.video.shows_whole_screen()) return;
  std::string line = dos::upper_ascii(command);
  line += " needs 80x25: run dosdeck ";
  line += command;
  line += '\n';
  // Standard error, which no screen drawing comes near; a failed write leaves only the code.
  (void)dos::write_handle(
      2, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
  throw ProgramEnd{1, EndKind::kNormal};
}

void save_screen(Run& run) {
  screen::Video& video = run.machine.video;
  run.saved_screen = std::make_unique<SavedScreen>();
  SavedScreen& saved = *run.saved_screen;
  saved.cursor = video.get_cursor();
  video.save_display();
  video.read_page(saved.cells);
  // Reading cell by cell leaves the cursor on the last cell of the page.
  video.set_cursor({screen::kMemoryRows - 1, screen::kColumns - 1});
}

void restore_screen(Run& run) {
  screen::Video& video = run.machine.video;
  // A screen never saved comes back as a blank one.
  if (!run.saved_screen) run.saved_screen = std::make_unique<SavedScreen>();
  const SavedScreen& saved = *run.saved_screen;
  if (!video.restore_display()) video.write_page(saved.cells);
  video.set_cursor(saved.cursor);
}

}  // namespace common
