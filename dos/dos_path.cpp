// Resolving DOS names part by part. A part spelled as on disk costs one stat; only a part that
// is not found that way is looked for in its folder's folded listing (FolderNames). A ".." is
// never asked of the host: it takes back the folder the walk last went down into (which was
// found on the way, so a missing folder before it is still a missing path, and a link taken
// back leads back to where it was), and beyond those it climbs from where the name starts. A
// drive's folder is its root: the climb stops there, as DOS's ".." stops at a drive's root. A
// name relative to the current directory stays relative ("./...") unless it climbs out of it;
// then it goes on from the current directory's host path, up to the folder of its drive.
#include "dos/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos/devices.h"
#include "dos/drives.h"
#include "dos/dos_name.h"

namespace dos {

namespace {

constexpr const char* kCurrent = ".";

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a walk starts, and the folder ".." never climbs above. A walk from the current
// directory starts at "." with the floor left empty unless the drive was named ("D:NAME"): the
// floor is looked for only when the name climbs.
struct Start {
  std::string base;
  std::string floor;
  bool from_current_directory = false;
};

// Takes the drive (and a leading separator) off the name and says where its parts start.
DosResult<Start> start_of(const Environment& environment, std::string_view& name) {
  if (name.size() >= 2 && name[1] == ':') {
    const char letter = upper_ascii(name[0]);
    if (letter < 'A' || letter > 'Z') return DosFailure{DosError::kInvalidDrive};
    std::optional<std::string> root = drive_folder(environment, letter);
    if (!root) return DosFailure{DosError::kInvalidDrive};
    name.remove_prefix(2);
    if (!name.empty() && is_separator(name[0])) return Start{*root, *root};
    // "D:NAME" starts in the current directory when that lies on drive D.
    std::optional<std::string> cwd = current_directory();
    std::optional<std::string> real = real_path(*root);
    if (cwd && real && holds(*real, *cwd)) return Start{std::string(kCurrent), *real, true};
    return Start{*root, *root};
  }
  if (!name.empty() && is_separator(name[0])) {
    std::optional<char> drive = current_drive(environment);
    std::string root = drive ? drive_folder(environment, *drive).value_or("/") : "/";
    return Start{root, root};
  }
  return Start{std::string(kCurrent), "", true};
}

// A walk from the current directory that climbs starts from its host path instead, with the
// folder of the drive holding it as its floor (the host's root where no drive holds it).
DosStatus start_from_current_directory(const Environment& environment, Start& start) {
  std::optional<std::string> cwd = current_directory();
  if (!cwd) return DosFailure{DosError::kPathNotFound};
  if (start.floor.empty()) {
    std::optional<DriveOf> drive = drive_holding(environment, *cwd);
    start.floor = drive ? drive->root : "/";
  }
  start.base = std::move(*cwd);
  return Done{};
}

// One folder up, lexically, never above `floor` (which `folder` starts with).
void climb(std::string& folder, const std::string& floor) {
  if (folder == floor || folder == "/") return;
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos || slash < floor.size()) {
    folder = floor;
  } else {
    folder.resize(slash == 0 ? 1 : slash);
  }
}

}  // namespace

std::string HostName::path() const { return leaf.empty() ? folder : join_host_path(folder, leaf); }

std::string join_host_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> DosNames::find_folder(const std::string& folder,
                                                 const std::string& name) {
  const std::string path = join_host_path(folder, name);
  if (folders_.opened_in_stretch(path)) return name;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return name;
    return std::nullopt;
  }
  if (errno != ENOENT) return std::nullopt;
  std::optional<std::string> on_disk = folders_.find(folder, name).name;
  if (on_disk && is_directory(join_host_path(folder, *on_disk))) return on_disk;
  return std::nullopt;
}

DosResult<LookedUpName> DosNames::walk(std::string_view dos_name, bool folder_only) {
  dos_name = up_to_nul(dos_name);
  DosResult<Start> start = start_of(*environment_, dos_name);
  if (!start) return DosFailure{start.error()};
  const bool names_folder = folder_only || dos_name.empty() || is_separator(dos_name.back());

  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= dos_name.size(); ++i) {
    if (i == dos_name.size() || is_separator(dos_name[i])) {
      if (i > begin) parts.push_back(dos_name.substr(begin, i - begin));
      begin = i + 1;
    }
  }

  std::string folder = std::move(start->base);
  // The folders this walk went down from, for a ".." to take back.
  std::vector<std::string> above;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      if (!above.empty()) {
        folder = std::move(above.back());
        above.pop_back();
        continue;
      }
      // A drive's folder may itself be given as "." (relative to where the program started):
      // only the flag tells a walk from the current directory.
      if (start->from_current_directory) {
        const DosStatus anchored = start_from_current_directory(*environment_, *start);
        if (!anchored) return DosFailure{anchored.error()};
        start->from_current_directory = false;
        folder = start->base;
      }
      climb(folder, start->floor);
      continue;
    }
    const bool is_leaf = !names_folder && i + 1 == parts.size();
    const std::string_view name = without_trailing_dots(part);
    if (name.empty() || has_wildcard(name)) {
      return DosFailure{is_leaf ? DosError::kFileNotFound : DosError::kPathNotFound};
    }
    std::string host = host_spelling(name);
    if (!is_leaf) {
      std::optional<std::string> on_disk = find_folder(folder, host);
      if (!on_disk) return DosFailure{DosError::kPathNotFound};
      above.push_back(folder);
      folder = join_host_path(folder, *on_disk);
      continue;
    }
    // A device is in every folder there is, whatever the folder holds.
    if (const std::optional<std::string_view> device = device_named(name)) {
      return LookedUpName{device_host_name(*device), std::nullopt};
    }
    return look_up_leaf(std::move(folder), std::move(host));
  }
  return LookedUpName{{std::move(folder), "", true}, std::nullopt};
}

DosResult<LookedUpName> DosNames::look_up_leaf(std::string folder, std::string host) {
  struct stat st {};
  const int folder_handle = folders_.steady_handle(folder);
  const bool seen =
      folder_handle >= 0
          ? fstatat(folder_handle, host.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
          : fstatat(AT_FDCWD, join_host_path(folder, host).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (seen) {
    LookedUpName found{{std::move(folder), std::move(host), true}, std::nullopt};
    if (S_ISREG(st.st_mode)) found.file_modified = st.st_mtim;
    return found;
  }
  if (errno == ENOENT) {
    FolderNames::Found found = folders_.find(folder, host);
    if (found.name) {
      return LookedUpName{{std::move(folder), std::move(*found.name), true}, std::nullopt};
    }
    // A folder that cannot be listed may still take new files.
    if (!found.folder_read && !is_directory(folder)) return DosFailure{DosError::kPathNotFound};
  }
  return LookedUpName{{std::move(folder), std::move(host), false}, std::nullopt};
}

DosResult<HostName> DosNames::resolve(std::string_view dos_name) {
  DosResult<LookedUpName> found = walk(dos_name, false);
  if (!found) return DosFailure{found.error()};
  return std::move(found->name);
}

DosResult<LookedUpName> DosNames::look_up(std::string_view dos_name) {
  return walk(dos_name, false);
}

DosResult<LookedUpName> DosNames::look_up_host_leaf(std::string_view dos_folder,
                                                    std::string_view host_leaf) {
  if (host_leaf.empty() || host_leaf.find('/') != std::string_view::npos || host_leaf == "." ||
      host_leaf == "..") {
    return DosFailure{DosError::kFileNotFound};
  }
  DosResult<std::string> folder = resolve_folder(dos_folder);
  if (!folder) return DosFailure{folder.error()};
  return look_up_leaf(std::move(*folder), std::string(host_leaf));
}

DosResult<std::string> DosNames::resolve_folder(std::string_view dos_name) {
  DosResult<LookedUpName> found = walk(dos_name, true);
  if (!found) return DosFailure{found.error()};
  if (!is_directory(found->name.folder)) return DosFailure{DosError::kPathNotFound};
  return std::move(found->name.folder);
}

}  // namespace dos
