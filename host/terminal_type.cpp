// The terminfo database keeps a description of a terminal named N in a folder of the search
// list as <first letter of N>/N (or, on some systems, <that letter's hex code>/N). Only whether
// the description exists is asked: nothing is read, so a start costs a stat or two.
#include "host/terminal_type.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace host {
namespace {

bool described_in(std::string_view folder, std::string_view term) {
  if (folder.empty()) return false;
  std::string path(folder);
  path += '/';
  path += term.front();
  path += '/';
  path += term;
  if (access(path.c_str(), R_OK) == 0) return true;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term.front()));
  path.assign(folder);
  path += '/';
  path += hex;
  path += '/';
  path += term;
  return access(path.c_str(), R_OK) == 0;
}

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view{} : std::string_view{value};
}

}  // namespace

bool terminal_takes_cursor_codes(std::string_view term, std::string_view terminfo_dirs) {
  if (term.empty() || term == "dumb" || term.find('/') != std::string_view::npos ||
      term.front() == '.') {
    return false;
  }
  while (true) {
    const std::size_t colon = terminfo_dirs.find(':');
    if (described_in(terminfo_dirs.substr(0, colon), term)) return true;
    if (colon == std::string_view::npos) return false;
    terminfo_dirs.remove_prefix(colon + 1);
  }
}

bool terminal_takes_cursor_codes() {
  // The search order of the terminfo library: TERMINFO, ~/.terminfo, TERMINFO_DIRS (an empty
  // entry there standing for the system's folder), then the system's folders.
  constexpr std::string_view kSystemFolders = "/etc/terminfo:/lib/terminfo:/usr/share/terminfo";
  std::string folders(variable("TERMINFO"));
  if (const std::string_view home = variable("HOME"); !home.empty()) {
    folders += ':';
    folders += home;
    folders += "/.terminfo";
  }
  for (std::string_view dirs = variable("TERMINFO_DIRS"); !dirs.empty();) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    folders += ':';
    folders += dir.empty() ? std::string_view{"/usr/share/terminfo"} : dir;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  folders += ':';
  folders += kSystemFolders;
  return terminal_takes_cursor_codes(variable("TERM"), folders);
}

}  // namespace host
