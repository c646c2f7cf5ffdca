// The headless script: one word and its arguments a line. Parsing is a function of one line,
// so a script of any origin (a file, a FIFO, standard input) is read the same way and every
// line can be fuzzed on its own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace console::script {

// Bytes to type, as a terminal sends them; `pause_after` keeps a lone Esc from being read
// together with the key after it as one escape sequence.
struct Keys {
  std::string bytes;
  bool pause_after = false;
  bool operator==(const Keys&) const = default;
};

struct WaitRow {
  int row;  // from 0
  std::string text;
  bool operator==(const WaitRow&) const = default;
};
struct WaitScreen {
  std::string text;
  bool operator==(const WaitScreen&) const = default;
};
struct WaitMatch {
  std::string pattern;
  bool operator==(const WaitMatch&) const = default;
};
struct WaitExit {
  bool operator==(const WaitExit&) const = default;
};
// Until the screen has rung this many bells since the start; one more fails the wait, so a
// test can tell one bell from two or three.
struct WaitBells {
  int count;
  bool operator==(const WaitBells&) const = default;
};
// Until the screen (its cells and the cursor) has not changed for this long: the program has
// finished drawing, however many writes it took.
struct WaitStill {
  std::chrono::milliseconds quiet;
  bool operator==(const WaitStill&) const = default;
};
struct Timeout {
  std::chrono::milliseconds bound;
  bool operator==(const Timeout&) const = default;
};
struct Dump {
  bool attributes = false;
  std::string file;  // empty: the dump output
  bool operator==(const Dump&) const = default;
};
// The screen as a picture, a PNG file.
struct Png {
  std::string file;
  bool operator==(const Png&) const = default;
};
// A blank line or a comment.
struct Nothing {
  bool operator==(const Nothing&) const = default;
};

using Step =
    std::variant<Nothing, Keys, WaitRow, WaitScreen, WaitMatch, WaitExit, WaitBells, WaitStill,
                 Timeout, Dump, Png>;

struct Error {
  std::string message;
};

// One line of a script (without its line end).
std::variant<Step, Error> parse_line(std::string_view line);

// The bytes a terminal sends for a key named as the script names it (Enter, Escape, Up, F1,
// C-a, M-0, ...); nothing for a name that is not a key's.
std::optional<std::string> key_bytes(std::string_view name);

}  // namespace console::script
