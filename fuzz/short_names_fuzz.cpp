// A folder's DOS names from arbitrary host names. The input is a folder's names split at NULs
// (a folder holds each name once, never "", ".", ".." nor a "/"): every name gets a DOS name of
// 8 + 3 characters at most, upper case, unique in the folder, that is a DOS name by itself; a
// name that is a DOS name keeps it unless a lower name in byte order has it; and the same names
// in another order get the same DOS names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_name.h"
#include "dos/short_names.h"

namespace {

bool fits_columns(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::size_t base = std::min(dot, name.size());
  if (base == 0 || base > 8) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::set<std::string_view> unique;
  for (std::size_t start = 0; start <= input.size();) {
    std::size_t end = input.find('\0', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view name = input.substr(start, end - start);
    if (!name.empty() && name != "." && name != ".." &&
        name.find('/') == std::string_view::npos) {
      unique.insert(name);
    }
    start = end + 1;
  }
  const std::vector<std::string_view> names(unique.rbegin(), unique.rend());
  const std::vector<dos::FolderDosName> dos_names = dos::folder_dos_names(names);
  if (dos_names.size() != names.size()) std::abort();

  std::set<std::string> seen;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& dos_name = dos_names[i].name;
    // Only past ten million names of one basis does a name go without; no input here has that.
    if (dos_name.empty() || !fits_columns(dos_name)) std::abort();
    if (dos::upper_ascii(dos_name) != dos_name) std::abort();
    if (dos::own_dos_name(dos::host_spelling(dos_name)) != dos_name) std::abort();
    if (!seen.insert(dos_name).second) std::abort();
    const std::optional<std::string> own = dos::own_dos_name(names[i]);
    if (dos_names[i].alias == (own && *own == dos_name)) std::abort();
    if (dos_names[i].alias && !dos::may_be_alias(dos_name)) std::abort();
  }

  // The byte order of the names is the order of `unique`; given in it, the answer is the same.
  const std::vector<std::string_view> sorted(unique.begin(), unique.end());
  const std::vector<dos::FolderDosName> again = dos::folder_dos_names(sorted);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (again[i].name != dos_names[sorted.size() - 1 - i].name) std::abort();
  }
  return 0;
}
