// The DOS name of every host file: what DOS and its programs see of a host folder is names of
// at most 8 characters and an extension of at most 3, in upper case.
//
// A host name that is a DOS name in some letter case is that name, upper-cased ("hi.com" is
// HI.COM). Any other (too long, several dots, blanks, a leading dot, characters a DOS name may
// not hold or code page 437 lacks) gets an alias: its usable characters upper-cased, blanks and
// dots left out and every other character a DOS name may not hold made "_"; the first six of
// them before the last dot, "~", a number from 1 up, and the first three after the last dot
// ("CMakeLists.txt" is CMAKEL~1.TXT). From ~10 on the base gives up a character for each digit
// the number takes, so the alias stays within 8 characters.
//
// An alias is unique in its folder, against the folder's own DOS names and its other aliases,
// and depends only on the set of names the folder holds: names are given their numbers in byte
// order, so the same folder contents always give the same aliases. Two host names that differ
// only in letter case cannot both be the one DOS name: the lower in byte order is, the other
// gets an alias.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// The DOS name (code page 437, upper case) a host name is by itself, when it is one.
std::optional<std::string> own_dos_name(std::string_view host_name);

// Whether a DOS name can be an alias: only aliases are looked for in a folder's alias table.
bool may_be_alias(std::string_view dos_name);

// What a host name's aliases are made of: up to six usable characters of its base and up to
// three of its last extension, code page 437, upper case; either may be empty.
struct AliasBasis {
  std::string base;
  std::string extension;
};
AliasBasis alias_basis(std::string_view host_name);

// The alias numbered `number` (1 and up): "CMAKEL~1.TXT", "CMAKE~10.TXT". Empty when the
// number leaves no room in 8 characters (past 9,999,999).
std::string alias_of(const AliasBasis& basis, std::uint32_t number);

// The DOS name of each of a folder's host names, in the order given: its own name or its
// alias; empty for a name that gets none (a folder of more than ten million names with one
// basis). Linear in the names but for sorting those that need an alias.
struct FolderDosName {
  std::string name;
  bool alias = false;
};
std::vector<FolderDosName> folder_dos_names(std::span<const std::string_view> host_names);

}  // namespace dos
