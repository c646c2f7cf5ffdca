// Host names to DOS names: a name's own, or an alias numbered within its folder.
#include "dos/short_names.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "dos/dos_name.h"
#include "screen/cp437.h"

namespace dos {

namespace {

constexpr std::size_t kBaseSize = 8;
constexpr std::size_t kExtensionSize = 3;
constexpr std::size_t kAliasBaseSize = 6;
// A code page 437 character stands here for one the host name holds that no DOS name may:
// a control byte never appears in a DOS name, so it never collides with a real character.
constexpr char kUnusable = '\x01';

// Characters a DOS name may hold besides letters, digits and code page 437's upper half.
bool allowed_in_name(std::uint8_t byte) {
  if (byte >= 0x80) return true;
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
      (byte >= '0' && byte <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(byte)) !=
         std::string_view::npos;
}

bool is_printable_ascii(char c) { return c >= 0x20 && c <= 0x7E; }

// The host name in code page 437, each character that cannot be spelled (the code page lacks
// it, a broken sequence's byte, or a glyph of the control range) as kUnusable. Printable ASCII,
// nearly every name, is the same in both.
std::string spelled(std::string_view host_name) {
  if (std::all_of(host_name.begin(), host_name.end(), is_printable_ascii)) {
    return std::string(host_name);
  }
  std::string bytes;
  bytes.reserve(host_name.size());
  while (!host_name.empty()) {
    const screen::cp437::Decoded character = screen::cp437::decode_front(host_name);
    if (character.byte && *character.byte >= 0x20 &&
        screen::cp437::to_unicode(*character.byte) == character.code_point) {
      bytes += static_cast<char>(*character.byte);
    } else {
      bytes += kUnusable;
    }
    host_name.remove_prefix(character.length);
  }
  return bytes;
}

bool all_allowed(std::string_view field) {
  return std::all_of(field.begin(), field.end(),
                     [](char c) { return allowed_in_name(static_cast<std::uint8_t>(c)); });
}

// Up to `most` usable characters of a field: blanks and dots left out, what a DOS name may not
// hold made "_", letters upper-cased.
std::string usable(std::string_view field, std::size_t most) {
  std::string out;
  for (const char c : field) {
    if (out.size() == most) break;
    if (c == ' ' || c == '.') continue;
    out += allowed_in_name(static_cast<std::uint8_t>(c)) ? upper_ascii(c) : '_';
  }
  return out;
}

}  // namespace

namespace {

// Whether code page 437 bytes are a DOS name in some letter case.
bool is_dos_name(std::string_view bytes) {
  const std::size_t dot = bytes.find('.');
  const std::string_view base = bytes.substr(0, dot);
  if (base.empty() || base.size() > kBaseSize || !all_allowed(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = bytes.substr(dot + 1);
  return !extension.empty() && extension.size() <= kExtensionSize && all_allowed(extension);
}

}  // namespace

std::optional<std::string> own_dos_name(std::string_view host_name) {
  if (host_name.empty() || host_name.size() > 4 * (kBaseSize + 1 + kExtensionSize)) {
    return std::nullopt;
  }
  // Printable ASCII is its own spelling: nothing is made for a name that is no DOS name.
  if (std::all_of(host_name.begin(), host_name.end(), is_printable_ascii)) {
    if (!is_dos_name(host_name)) return std::nullopt;
    return upper_ascii(host_name);
  }
  const std::string bytes = spelled(host_name);
  if (!is_dos_name(bytes)) return std::nullopt;
  return upper_ascii(bytes);
}

bool may_be_alias(std::string_view dos_name) {
  return dos_name.find('~') != std::string_view::npos;
}

AliasBasis alias_basis(std::string_view host_name) {
  const std::string bytes = spelled(host_name);
  std::string_view name = bytes;
  // Leading dots are left out before the last one is looked for: ".profile" has no extension.
  name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {usable(name, kAliasBaseSize), {}};
  return {usable(name.substr(0, dot), kAliasBaseSize),
          usable(name.substr(dot + 1), kExtensionSize)};
}

std::string alias_of(const AliasBasis& basis, std::uint32_t number) {
  const std::string digits = std::to_string(number);
  if (number == 0 || digits.size() + 1 > kBaseSize) return {};
  // Built by appending: GCC's optimiser sees overflows that cannot happen in a "+" chain here.
  std::string alias(basis.base, 0, std::min(kAliasBaseSize, kBaseSize - 1 - digits.size()));
  alias.append(1, '~').append(digits);
  if (!basis.extension.empty()) alias.append(1, '.').append(basis.extension);
  return alias;
}

std::vector<FolderDosName> folder_dos_names(std::span<const std::string_view> host_names) {
  std::vector<FolderDosName> names(host_names.size());
  // Each own DOS name goes to the lowest host name in byte order that has it.
  std::unordered_map<std::string, std::size_t> owners;
  owners.reserve(host_names.size());
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    std::optional<std::string> own = own_dos_name(host_names[i]);
    if (!own) continue;
    auto [owner, inserted] = owners.try_emplace(*own, i);
    if (!inserted && host_names[i] < host_names[owner->second]) owner->second = i;
    names[i].name = std::move(*own);
  }
  std::unordered_set<std::string> taken;
  taken.reserve(host_names.size());
  std::vector<std::size_t> need_alias;
  for (std::size_t i = 0; i < host_names.size(); ++i) {
    if (!names[i].name.empty() && owners.at(names[i].name) == i) {
      taken.insert(names[i].name);
    } else {
      names[i].name.clear();
      names[i].alias = true;
      need_alias.push_back(i);
    }
  }
  if (need_alias.empty()) return names;

  // Numbers go out in byte order of the host names (the index breaks a tie of equal names,
  // which no folder holds), each basis counting on from where it stopped.
  std::sort(need_alias.begin(), need_alias.end(), [&](std::size_t a, std::size_t b) {
    return host_names[a] != host_names[b] ? host_names[a] < host_names[b] : a < b;
  });
  std::unordered_map<std::string, std::uint32_t> next_number;
  for (const std::size_t i : need_alias) {
    const AliasBasis basis = alias_basis(host_names[i]);
    std::string key = basis.base;
    key.append(1, '.').append(basis.extension);
    std::uint32_t& number = next_number.try_emplace(std::move(key), 1).first->second;
    for (;; ++number) {
      std::string alias = alias_of(basis, number);
      if (alias.empty()) break;
      if (taken.insert(alias).second) {
        names[i].name = std::move(alias);
        ++number;
        break;
      }
    }
  }
  return names;
}

}  // namespace dos
