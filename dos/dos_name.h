// DOS names as text, the one place every layer takes them apart: ASCII letter case, wildcards,
// the folder part and the name part, and the two spellings of a name, code page 437 for DOS and
// UTF-8 on the host.
//
// The host spelling of a DOS name maps every byte to its code page 437 glyph, the control range
// included: byte 01h is the host's "☺", as the screen shows it, and so a name found by a search
// resolves to the same file again. (Text that is not a name, the words of a command line handed
// to a host program, keeps its control bytes as they are: see split_command_line.)
//
// What DOS and its programs see of a host folder is each name's DOS name, its own or an alias
// (dos/short_names.h). The long host name is spelled for DOS only to be matched and shown: a
// character code page 437 lacks, each byte of a broken sequence, a "\" or ":" show as "?".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos {

// Only a to z fold to A to Z; every other byte stays (code page 437's accented letters, UTF-8's
// multi-byte forms).
constexpr char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string upper_ascii(std::string_view text);
bool equal_ignoring_case(std::string_view first, std::string_view second);

// Whether the text holds "*" or "?".
bool has_wildcard(std::string_view name);

// DOS wildcard matching, both sides code page 437, ASCII letters in either case. Name and
// extension are matched apart, each split at its last dot (a name without a dot has an empty
// extension): "*" stands for any run of characters, "?" for one character or, at the end, for
// none ("FILE????" matches "FILE"). So "*.*" matches every name, "*." and "*" the names without
// an extension, "*.tar.gz" what ends in ".tar.gz".
bool matches_wildcards(std::string_view pattern, std::string_view name);

// Where the name part begins: after the last "\", "/" or drive ":" (0 when there is none).
std::size_t name_part_start(std::string_view name);
// The part after the last "\", "/" or ":".
std::string_view name_part(std::string_view name);
// Everything up to the name part: the drive and folders, with their last separator.
std::string_view folder_part(std::string_view name);

// A name part without its trailing dots: "REPORT." names REPORT, which has no extension.
std::string_view without_trailing_dots(std::string_view part);

// Whether the last part of `target` is a search match's DOS name `found` unchanged (trailing
// dots aside), so that it stands for the same host name as the match: a copy into a folder or
// under "*.*" keeps the source's host name (its long name, its letter case), as the DOS of
// long-name systems kept it.
bool keeps_found_name(std::string_view target, std::string_view found);

// The host's UTF-8 spelling of a DOS name (code page 437).
std::string host_spelling(std::string_view dos_name);

// The DOS spelling of a host name, "?" for what it cannot spell: `exact` when it spells all.
struct DosSpelling {
  std::string name;
  bool exact = true;
};
DosSpelling dos_spelling(std::string_view host_name);

}  // namespace dos
