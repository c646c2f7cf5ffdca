// PATH's folders, and the turn from DOS's form to the host's and back. A DOS folder is found as
// any DOS name is (dos_path.h: the drive map, letter case on disk), so the host PATH names
// exactly the folders the interpreter's own search looks in.
#include "dos/search_path.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "dos/dos_path.h"
#include "dos/drives.h"
#include "screen/cp437.h"

namespace dos {

namespace {

constexpr std::string_view kPathEntry = "PATH=";

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_folder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host folder one entry of a DOS-form PATH names, absolute; nullopt when it names none.
std::optional<std::string> host_folder(DosNames& names, const std::string& entry) {
  std::string folder;
  if (entry.front() == '/') {
    folder = entry;
    for (char& c : folder) {
      if (c == '\\') c = '/';
    }
    if (!is_folder(folder)) return std::nullopt;
  } else {
    DosResult<std::string> found = names.resolve_folder(screen::cp437::from_utf8(entry));
    if (!found) return std::nullopt;
    folder = std::move(*found);
  }
  if (folder.front() != '/') {
    // Relative to the current directory, as the interpreter's search reads it; a host program
    // may change its own, so it gets the folder itself.
    std::optional<std::string> cwd = current_directory();
    if (!cwd) return std::nullopt;
    folder = (std::filesystem::path(*cwd) / folder).lexically_normal().string();
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.find(':') != std::string::npos) return std::nullopt;
  return folder;
}

}  // namespace

std::vector<std::string> path_folders(std::string_view path) {
  std::vector<std::string> folders;
  std::string folder;
  for (char c : path) {
    const bool drive_colon = c == ':' && folder.size() == 1 && is_letter(folder[0]);
    if (c == ';' || (c == ':' && !drive_colon)) {
      if (!folder.empty()) folders.push_back(folder);
      folder.clear();
    } else {
      folder += c;
    }
  }
  if (!folder.empty()) folders.push_back(folder);
  return folders;
}

bool is_host_form(std::string_view path) {
  if (path.find_first_of(";\\") != std::string_view::npos) return false;
  return !(path.size() >= 2 && is_letter(path[0]) && path[1] == ':');
}

std::string host_form_path(const Environment& environment, std::string_view path) {
  if (is_host_form(path)) return std::string(path);
  DosNames names(environment);
  std::string host;
  for (const std::string& entry : path_folders(path)) {
    const std::optional<std::string> folder = host_folder(names, entry);
    if (!folder) continue;
    if (!host.empty()) host += ':';
    host += *folder;
  }
  return host;
}

std::vector<std::string> host_program_entries(const Environment& environment) {
  const std::string dos_path_entry = std::string(kDosPathVariable) + "=";
  std::vector<std::string> entries;
  entries.reserve(environment.entries().size() + 1);
  std::optional<std::string> dos_form;
  for (const std::string& entry : environment.entries()) {
    if (entry.starts_with(dos_path_entry)) continue;
    if (entry.starts_with(kPathEntry)) {
      const std::string_view path = std::string_view(entry).substr(kPathEntry.size());
      if (!is_host_form(path)) {
        dos_form = std::string(path);
        // An empty PATH, not none: a host program then finds nothing along it, as DOS would,
        // rather than the host's default folders.
        entries.push_back(std::string(kPathEntry) + host_form_path(environment, path));
        continue;
      }
    }
    entries.push_back(entry);
  }
  if (dos_form) entries.push_back(dos_path_entry + *dos_form);
  return entries;
}

void take_back_dos_path(Environment& environment) {
  const std::optional<std::string_view> carried = environment.value(kDosPathVariable);
  if (!carried) return;
  const std::string dos_form(*carried);
  environment.set(kDosPathVariable, std::nullopt);
  if (is_host_form(dos_form)) return;
  const std::optional<std::string_view> given = environment.value("PATH");
  if (host_form_path(environment, dos_form) != given.value_or("")) return;
  environment.set("PATH", dos_form);
}

}  // namespace dos
