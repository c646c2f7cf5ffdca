// DOS names as text: case, wildcards, parts and spellings.
#include "dos/dos_name.h"

#include <algorithm>

#include "screen/cp437.h"

namespace dos {

namespace {

bool is_wild(char c) { return c == '*' || c == '?'; }

bool is_printable_ascii(char c) { return c >= 0x20 && c <= 0x7E; }

// One field (name or extension). "*" backtracks to the latest star only, which keeps the work
// linear in practice and bounded by the product of the two lengths.
bool field_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || upper_ascii(pattern[p]) == upper_ascii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && is_wild(pattern[p])) ++p;
  return p == pattern.size();
}

std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Characters a DOS name cannot hold, though code page 437 has them: they separate its parts.
bool separates_parts(std::uint8_t byte) { return byte == '\\' || byte == ':'; }

}  // namespace

std::string upper_ascii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = upper_ascii(c);
  return upper;
}

bool equal_ignoring_case(std::string_view first, std::string_view second) {
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](char a, char b) { return upper_ascii(a) == upper_ascii(b); });
}

bool has_wildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

bool matches_wildcards(std::string_view pattern, std::string_view name) {
  const auto [pattern_base, pattern_extension] = split_extension(pattern);
  const auto [name_base, name_extension] = split_extension(name);
  return field_matches(pattern_base, name_base) && field_matches(pattern_extension, name_extension);
}

std::size_t name_part_start(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? 0 : cut + 1;
}

std::string_view name_part(std::string_view name) { return name.substr(name_part_start(name)); }

std::string_view folder_part(std::string_view name) {
  return name.substr(0, name_part_start(name));
}

std::string_view without_trailing_dots(std::string_view part) {
  while (!part.empty() && part.back() == '.') part.remove_suffix(1);
  return part;
}

bool keeps_found_name(std::string_view target, std::string_view found) {
  return without_trailing_dots(name_part(target)) == without_trailing_dots(found);
}

std::string host_spelling(std::string_view dos_name) {
  // Printable ASCII, nearly every name, is the same in both.
  if (std::all_of(dos_name.begin(), dos_name.end(), is_printable_ascii)) {
    return std::string(dos_name);
  }
  return screen::cp437::to_utf8(dos_name);
}

DosSpelling dos_spelling(std::string_view host_name) {
  DosSpelling spelling;
  spelling.name.reserve(host_name.size());
  while (!host_name.empty()) {
    const screen::cp437::Decoded character = screen::cp437::decode_front(host_name);
    // The byte names the character back only where its glyph is that very character (a raw
    // control byte's glyph is a symbol; a look-alike's is another character).
    if (character.byte && !separates_parts(*character.byte) &&
        screen::cp437::to_unicode(*character.byte) == character.code_point) {
      spelling.name += static_cast<char>(*character.byte);
    } else {
      spelling.name += '?';
      spelling.exact = false;
    }
    host_name.remove_prefix(character.length);
  }
  return spelling;
}

}  // namespace dos
