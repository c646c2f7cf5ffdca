// Argument words, switches and wildcard names.
#include "command/arguments.h"

#include "dos/command_tail.h"
#include "dos/devices.h"

namespace command {

namespace {

// Shared by split_words and by command_text, which drops only one of these characters before the
// blanks.
constexpr std::string_view kSeparators = " \t,;=";

bool is_separator(char c) { return kSeparators.find(c) != std::string_view::npos; }

// A file name cut at its last dot, with `dot` telling whether there was one.
struct Parts {
  std::string_view name;
  std::string_view extension;
  bool dot = false;
};

// Cuts at the last dot, so "A.B.C" gives name "A.B" and extension "C"; with no dot, the whole text
// is the name and the extension is empty.
Parts split_extension(std::string_view file) {
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {file, {}, false};
  return {file.substr(0, dot), file.substr(dot + 1), true};
}

// Pattern "?X*" over source "ABCD" traces to 'A', 'X', then "CD", giving "AXCD". A '?' past the
// source's end adds nothing, and pattern characters after '*' are dropped.
std::string map_part(std::string_view pattern, std::string_view source) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') {
      if (i < source.size()) out += source.substr(i);
      break;
    }
    if (pattern[i] == '?') {
      if (i < source.size()) out += source[i];
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> split_words(std::string_view arguments) {
  return dos::split_quoted_words(arguments, {kSeparators});
}

// `letters` is searched for the upper-cased character, so only its upper-case letters match.
// "*.txt/w/p" with "WP" gives name "*.txt" and switches "WP": each letter is inserted at the
// front, so typed order is kept.
NameAndSwitches take_switches(std::string_view word, std::string_view letters) {
  NameAndSwitches result;
  std::string found;
  while (word.size() >= 2 && word[word.size() - 2] == '/' &&
         letters.find(dos::upper_ascii(word.back())) != std::string_view::npos) {
    found.insert(found.begin(), dos::upper_ascii(word.back()));
    word.remove_suffix(2);
  }
  result.name = std::string(word);
  result.switches = found;
  return result;
}

WordSwitches take_word_switches(std::string_view word, SwitchTest known) {
  WordSwitches result;
  if (!word.empty() && word.front() == '/') {
    // With no second '/', find gives npos, and npos - 1 still reaches to the word's end.
    const std::string_view first = word.substr(1, word.find('/', 1) - 1);
    // A word of switches alone: every one of them must be known.
    if (known(first) || first.size() + 1 == word.size()) {
      std::string_view rest = word;
      while (!rest.empty()) {
        const std::size_t end = rest.find('/', 1);
        const std::string_view text = rest.substr(1, end == std::string_view::npos ? end : end - 1);
        if (!known(text)) {
          // Appended, not "/" + text: GCC's optimiser sees an overlap that cannot happen.
          result.unknown.assign(1, '/').append(text);
          return result;
        }
        result.switches.emplace_back(text);
        // Removing up to `end` leaves the next '/' at the front for the following pass.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
      }
      return result;
    }
  }
  for (;;) {
    const std::size_t slash = word.rfind('/');
    // Stopping at a slash in first place keeps a leading "/" with the name, so "x.txt/A-D" gives
    // name "x.txt" and switches {"A-D"}.
    if (slash == std::string_view::npos || slash == 0 || !known(word.substr(slash + 1))) break;
    result.switches.insert(result.switches.begin(), std::string(word.substr(slash + 1)));
    word.remove_suffix(word.size() - slash);
  }
  result.name = std::string(word);
  return result;
}

std::string invalid_switch(std::string_view typed) {
  return "Invalid switch - " + std::string(typed);
}

std::optional<std::string_view> device_of(std::string_view name) {
  // "CON:" names the device, where a name part would be taken after the colon.
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  return dos::device_named(dos::name_part(name));
}

bool is_device(std::string_view name, std::string_view device) {
  const std::optional<std::string_view> named = device_of(name);
  return named && *named == device;
}

std::string dos_spelling(std::string_view name) {
  return name.find('/') == std::string_view::npos ? dos::upper_ascii(name) : std::string(name);
}

// Pattern "*.BAK" over "REPORT.TXT" gives "REPORT" and "BAK", so "REPORT.BAK". An empty mapped
// extension leaves no dot: "*" over "A.TXT" gives "A".
std::string map_wildcard_name(std::string_view pattern, std::string_view source) {
  const Parts target = split_extension(pattern);
  const Parts from = split_extension(source);
  std::string name = map_part(target.name, from.name);
  const std::string extension = map_part(target.extension, from.extension);
  if (!extension.empty()) name += "." + extension;
  return name;
}

std::string_view command_text(std::string_view arguments) {
  // Only one leading separator goes, so ",,x" keeps ",x", while any run of blanks or TABs after it
  // is removed.
  if (!arguments.empty() && is_separator(arguments.front())) arguments.remove_prefix(1);
  while (!arguments.empty() && (arguments.front() == ' ' || arguments.front() == '\t')) {
    arguments.remove_prefix(1);
  }
  return arguments;
}

std::string_view argument_text(std::string_view arguments) {
  return trimmed(command_text(arguments));
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace command
