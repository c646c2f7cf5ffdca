/*
 * Turns one script line into a Step or an Error: the first blank-separated word picks a parser,
 * which checks its arguments in full. Blank lines and lines starting with # give Nothing. Key
 * names become terminal bytes through key_bytes, which tries the fixed table first, then the Alt
 * and Ctrl forms.
 */
#include "console/script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "console/script_pattern.h"

namespace console::script {
namespace {

// A name as the script writes it and the bytes a terminal sends for it.
struct NamedKey {
  std::string_view name;
  std::string_view bytes;
};

// As an xterm in its usual modes sends them, which is what the programs' key decoder and the
// terminal description inside both expect.
constexpr std::array<NamedKey, 32> kNamedKeys = {{
    {"Enter", "\r"},        {"Escape", "\x1b"},     {"Esc", "\x1b"},       {"Tab", "\t"},
    {"S-Tab", "\x1b[Z"},    {"BSpace", "\x7f"},     {"Backspace", "\x7f"}, {"Space", " "},
    {"Up", "\x1b[A"},       {"Down", "\x1b[B"},     {"Right", "\x1b[C"},   {"Left", "\x1b[D"},
    {"Home", "\x1b[H"},     {"End", "\x1b[F"},      {"PageUp", "\x1b[5~"}, {"PageDown", "\x1b[6~"},
    {"Insert", "\x1b[2~"},  {"Delete", "\x1b[3~"},  {"F1", "\x1bOP"},      {"F2", "\x1bOQ"},
    {"F3", "\x1bOR"},       {"F4", "\x1bOS"},       {"F5", "\x1b[15~"},    {"F6", "\x1b[17~"},
    {"F7", "\x1b[18~"},     {"F8", "\x1b[19~"},     {"F9", "\x1b[20~"},    {"F10", "\x1b[21~"},
    {"F11", "\x1b[23~"},    {"F12", "\x1b[24~"},    {"C-Space", std::string_view("\0", 1)},
    {"C-\\", "\x1c"},
}};

// Blanks and tabs go from both ends, a carriage return only from the end, so CRLF line ends parse
// the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// The next blank-separated word, taken off the front of `s`.
std::string_view next_word(std::string_view& s) {
  s = trim(s);
  // With no blank left, find_first_of gives npos, and the whole rest is the word.
  const std::size_t end = std::min(s.find_first_of(" \t"), s.size());
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  s = trim(s);
  return word;
}

// A word key_bytes does not know is typed as its own text; only the last word decides the pause,
// so "keys Down Esc" sets pause_after and "keys Esc x" does not.
std::variant<Step, Error> parse_keys(std::string_view rest) {
  Keys keys;
  while (!rest.empty()) {
    const std::string_view word = next_word(rest);
    if (const auto named = key_bytes(word)) {
      keys.bytes += *named;
      // Only a lone Esc needs time to itself; the bytes of other keys stand alone anyway.
      keys.pause_after = *named == "\x1b";
    } else {
      keys.bytes += word;
      keys.pause_after = false;
    }
  }
  // Reached only when no word follows keys, since every word adds at least one byte.
  if (keys.bytes.empty()) return Error{"keys: no key named"};
  return Step{keys};
}

// A number of seconds, more than none and at most a day, to the millisecond.
std::optional<std::chrono::milliseconds> parse_seconds(std::string_view rest) {
  // stod may parse a prefix, so used must cover the whole text: "1.5" gives 1500 ms, while "2s",
  // nan, inf, 0, negatives and anything over 86400 are rejected.
  double seconds = 0;
  const std::string text(rest);
  std::size_t used = 0;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used == 0 || used != text.size() || !std::isfinite(seconds) || seconds <= 0 ||
      seconds > 86400) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::variant<Step, Error> parse_wait(std::string_view rest) {
  const std::string_view what = next_word(rest);
  if (what == "row") {
    const std::string_view number = next_word(rest);
    int row = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), row);
    // Rows are 1 to 25 in the script and counted from 0 in the step: "wait row 3 Ready" gives row
    // 2.
    if (ec != std::errc{} || end != number.data() + number.size() || row < 1 || row > 25) {
      return Error{"wait row: a row from 1 to 25 is needed"};
    }
    if (rest.empty()) return Error{"wait row: no text"};
    return Step{WaitRow{row - 1, std::string(rest)}};
  }
  if (what == "screen") {
    if (rest.empty()) return Error{"wait screen: no text"};
    return Step{WaitScreen{std::string(rest)}};
  }
  if (what == "match") {
    if (rest.empty()) return Error{"wait match: no pattern"};
    // Compiled only to reject a bad pattern at parse time; the step keeps the text.
    const auto compiled = Pattern::compile(rest);
    if (const auto* why = std::get_if<std::string>(&compiled)) {
      return Error{"wait match: not a regular expression taken here (" + *why + ")"};
    }
    return Step{WaitMatch{std::string(rest)}};
  }
  // exit takes nothing after it; "wait exit now" falls through to the usage error.
  if (what == "exit" && rest.empty()) return Step{WaitExit{}};
  if (what == "bells") {
    int count = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    // The count must fill the rest exactly: "wait bells" and "wait bells 2 3" both fail.
    if (ec != std::errc{} || end != rest.data() + rest.size() || count < 0) {
      return Error{"wait bells: a number of bells is needed"};
    }
    return Step{WaitBells{count}};
  }
  if (what == "still") {
    const auto quiet = parse_seconds(rest);
    if (!quiet) return Error{"wait still: a number of seconds is needed"};
    return Step{WaitStill{*quiet}};
  }
  return Error{"wait: row R TEXT, screen TEXT, match REGEX, exit, bells N or still SECONDS"};
}

std::variant<Step, Error> parse_timeout(std::string_view rest) {
  const auto bound = parse_seconds(rest);
  if (!bound) return Error{"timeout: a number of seconds is needed"};
  return Step{Timeout{*bound}};
}

std::variant<Step, Error> parse_dump(std::string_view rest) {
  Dump dump;
  std::string_view word = next_word(rest);
  if (word == "attributes") {
    dump.attributes = true;
    word = next_word(rest);
  }
  // At most "attributes" and one file; plain "dump" leaves the file empty.
  if (!rest.empty()) return Error{"dump: [attributes] [FILE]"};
  dump.file = std::string(word);
  return Step{dump};
}

}  // namespace

// The table is searched first, so named keys such as Esc and C-Space win over the general forms
// below.
std::optional<std::string> key_bytes(std::string_view name) {
  for (const auto& key : kNamedKeys) {
    if (key.name == name) return std::string(key.bytes);
  }
  // Alt with a character (M-0 is GRABKEEP's hot key), as a terminal sends it: Esc first.
  if (name.size() == 3 && name.starts_with("M-") && name[2] > ' ' && name[2] < 0x7F) {
    return std::string{'\x1b', name[2]};
  }
  // C-a to C-z, and C-[ C-] C-^ C-_ with them.
  if (name.size() == 3 && name.starts_with("C-")) {
    char c = name[2];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Upper case folds to lower, so C-a and C-A both give byte 1, and C-z gives 26.
    if ((c >= 'a' && c <= 'z')) return std::string(1, static_cast<char>(c - 'a' + 1));
    if (c == '[' || c == ']' || c == '^' || c == '_') {
      // Masking to the low five bits gives the usual control bytes; C-[ yields the same byte as
      // Escape.
      return std::string(1, static_cast<char>(c & 0x1F));
    }
  }
  return std::nullopt;
}

std::variant<Step, Error> parse_line(std::string_view line) {
  std::string_view rest = trim(line);
  if (rest.empty() || rest.front() == '#') return Step{Nothing{}};
  const std::string_view word = next_word(rest);
  if (word == "keys") return parse_keys(rest);
  if (word == "type") {
    // The rest of the line as it stands after the one blank that ends the word.
    const std::size_t at = line.find("type") + 4;
    std::string_view text = line.substr(std::min(at + 1, line.size()));
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) return Error{"type: no text"};
    return Step{Keys{std::string(text), false}};
  }
  if (word == "wait") return parse_wait(rest);
  if (word == "timeout") return parse_timeout(rest);
  if (word == "dump") return parse_dump(rest);
  if (word == "png") {
    const std::string_view file = next_word(rest);
    // Exactly one word: a file name with blanks is refused.
    if (file.empty() || !rest.empty()) return Error{"png: FILE"};
    return Step{Png{std::string(file)}};
  }
  return Error{"unknown word: " + std::string(word)};
}

}  // namespace console::script
