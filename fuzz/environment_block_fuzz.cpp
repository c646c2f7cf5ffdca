// A machine's environment block from arbitrary strings, changed by arbitrary SETs, and the
// block a .COM program finds in memory made from it. The input is the first strings (one a
// line) and, after a 01h byte, the changes: "NAME" 02h "VALUE" sets, a line without 02h
// removes. Whatever they are, a variable reads back as it was last set, a change touches no
// other string, a name no variable can have changes nothing, and the program's block holds the
// strings in order, within DOS's 32 KB, ending with the program's name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_loader.h"
#include "dos/environment.h"

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return parts;
}

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

void check_block(const dos::Environment& environment) {
  const std::vector<std::string> strings = com::cp437_strings(environment);
  const std::string_view program = "C:\\TOOLS\\TEST.COM";
  const std::vector<std::uint8_t> block = com::environment_block(strings, program);
  if (block.size() > com::kComMaxEnvironment) std::abort();
  const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
  // The strings, each ended by a NUL, then an empty one.
  std::size_t at = 0;
  std::size_t next_string = 0;
  while (at < bytes.size() && bytes[at] != '\0') {
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) std::abort();
    const std::string_view found = bytes.substr(at, end - at);
    // Strings are left out, never changed or reordered.
    while (next_string < strings.size() && strings[next_string] != found) ++next_string;
    if (next_string == strings.size()) std::abort();
    ++next_string;
    at = end + 1;
  }
  using namespace std::string_literals;
  if (bytes.substr(at) != "\0\x01\0"s + std::string(program) + "\0"s) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t mark = input.find('\x01');
  std::vector<std::string> first;
  for (std::string_view line : split(input.substr(0, mark), '\n')) first.emplace_back(line);
  dos::Environment environment(first);

  for (const std::string& entry : environment.entries()) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) std::abort();
  }
  // A variable named twice reads as its first string, as DOS searches front to back (looked at
  // for the first strings only: each look is a search of the block).
  const std::vector<std::string>& entries = environment.entries();
  for (std::size_t i = 0; i < entries.size() && i < 64; ++i) {
    const std::string_view name = name_of(entries[i]);
    const auto first_of_name = std::find_if(
        entries.begin(), entries.end(),
        [&](const std::string& other) { return name_of(other) == name; });
    if (environment.value(name) != std::string_view(*first_of_name).substr(name.size() + 1)) {
      std::abort();
    }
  }
  check_block(environment);
  if (mark == std::string_view::npos) return 0;

  for (std::string_view change : split(input.substr(mark + 1), '\n')) {
    const std::size_t between = change.find('\x02');
    const std::string_view name = change.substr(0, between);
    const std::optional<std::string_view> value =
        between == std::string_view::npos ? std::nullopt
                                          : std::optional(change.substr(between + 1));
    const std::vector<std::string> before = environment.entries();
    environment.set(name, value);
    const std::vector<std::string>& after = environment.entries();
    const bool can_be_a_name = !name.empty() && name.find('=') == std::string_view::npos &&
                               name.find('\0') == std::string_view::npos;
    if (!can_be_a_name) {
      if (after != before) std::abort();
      continue;
    }
    if (value && !value->empty() && environment.value(name) != *value) std::abort();
    // The variable's strings went from where they stood and, set, it came last, as DOS moves
    // a changed variable to the end; the rest stand in order.
    std::vector<std::string> expected = before;
    std::erase_if(expected, [name](const std::string& entry) { return name_of(entry) == name; });
    if (value && !value->empty()) expected.push_back(std::string(name) + "=" + std::string(*value));
    if (after != expected) std::abort();
  }
  check_block(environment);
  return 0;
}
