// The drive map read from the environment block at each use: SET may change it between two look-
// ups, and 26 short searches of a small block cost nothing beside the realpath each drive takes.
#include "dos/drives.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "dos/dos_name.h"

namespace dos {

namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

}  // namespace

// Upper-cases the letter and reads DOSDECK_DRIVE_ plus that letter; an unset or empty value means
// no folder, except C:, which is then "/". Trailing slashes are trimmed but a lone "/" is kept, so
// "/mnt/d//" becomes "/mnt/d".
std::optional<std::string> drive_folder(const Environment& environment, char letter) {
  letter = upper_ascii(letter);
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  const std::string variable = std::string("DOSDECK_DRIVE_") + letter;
  const std::optional<std::string_view> value = environment.value(variable);
  if (!value || value->empty()) {
    if (letter == 'C') return std::string("/");
    return std::nullopt;
  }
  std::string folder(*value);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Compares real paths of the drive folders, skipping any whose realpath fails. The longest holding
// root wins, so with C: as "/" and D: as "/home/u", the path "/home/u/x" is on D:. On equal
// lengths the earlier letter stays, since only a strictly longer root replaces it.
std::optional<DriveOf> drive_holding(const Environment& environment, std::string_view real) {
  std::optional<DriveOf> best;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> folder = drive_folder(environment, letter);
    if (!folder) continue;
    std::optional<std::string> root = real_path(*folder);
    if (root && holds(*root, real) && (!best || root->size() > best->root.size())) {
      best = DriveOf{letter, *root};
    }
  }
  return best;
}

std::optional<char> current_drive(const Environment& environment) {
  std::optional<std::string> cwd = current_directory();
  if (!cwd) return std::nullopt;
  std::optional<DriveOf> drive = drive_holding(environment, *cwd);
  if (!drive) return std::nullopt;
  return drive->letter;
}

std::optional<std::string> current_directory() {
  std::unique_ptr<char, FreeDeleter> cwd(getcwd(nullptr, 0));
  if (!cwd) return std::nullopt;
  return std::string(cwd.get());
}

std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, FreeDeleter> real(realpath(path.c_str(), nullptr));
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The root "/" holds every absolute path. Otherwise the prefix must end at a part boundary:
// "/home/u" holds "/home/u" and "/home/u/x" but not "/home/user".
bool holds(std::string_view folder, std::string_view path) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace dos
