// Folder services on the host. Every change to a folder goes through FolderNames' notes, so the
// next case-insensitive look-up in it neither misses nor invents a name.
#include "dos/dos_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/dos_name.h"
#include "dos/drives.h"
#include "dos/short_names.h"
#include "screen/cp437.h"

namespace dos {

namespace {

// Builds the DOS failure from last_dos_error(), so it belongs straight after the host call that
// failed.
DosFailure failure_from_errno() { return DosFailure{last_dos_error()}; }

// The DOS name `leaf` has among the names of `parent`: its own, or its alias there. Only a name
// that is no DOS name by itself costs a reading of its folder.
std::string dos_name_within(const std::filesystem::path& parent, const std::string& leaf) {
  // A leaf that is already a DOS name by itself returns here without any reading of `parent`.
  if (std::optional<std::string> own = own_dos_name(leaf)) return *own;
  std::vector<std::string> names;
  std::error_code error;
  // With an error code, a folder that cannot be read ends the loop with `error` set, and the leaf
  // then falls back to its code page 437 spelling.
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::vector<std::string_view> views(names.begin(), names.end());
  const auto place = std::find(views.begin(), views.end(), leaf);
  if (error || place == views.end()) return screen::cp437::from_utf8(leaf);
  const std::vector<FolderDosName> dos_names = folder_dos_names(views);
  const std::string& alias = dos_names[static_cast<std::size_t>(place - views.begin())].name;
  return alias.empty() ? screen::cp437::from_utf8(leaf) : alias;
}

}  // namespace

DosStatus make_folder(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  // An empty leaf means the name resolved to a folder itself (a drive root or a trailing "\"),
  // which cannot be made again.
  if (name->exists || name->leaf.empty()) return DosFailure{DosError::kAccessDenied};
  // The listing is noted before mkdir and the new name only after it succeeds, so a failed mkdir
  // adds no name.
  names.folders().before_change(name->folder);
  if (mkdir(name->path().c_str(), 0777) != 0) return failure_from_errno();
  names.folders().added(name->folder, name->leaf);
  return Done{};
}

DosStatus remove_folder(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  // A device name resolves in every folder, so it never names a folder to remove.
  if (!name->exists || name->leaf.empty() || name->device) {
    return DosFailure{DosError::kPathNotFound};
  }
  const std::string path = name->path();
  std::optional<std::string> target = real_path(path);
  std::optional<std::string> current = real_path(".");
  // Both sides are real paths, so links cannot hide the match: removing C:\WORK while in
  // C:\WORK\NOTES gives kAccessDenied, while in C:\WORK itself gives kCurrentDirectory.
  if (target && current && holds(*target, *current)) {
    // A folder above the current one is not empty.
    return DosFailure{*target == *current ? DosError::kCurrentDirectory : DosError::kAccessDenied};
  }
  names.folders().before_change(name->folder);
  if (rmdir(path.c_str()) != 0) {
    // Any other rmdir failure, a non-empty folder included, is kAccessDenied.
    return DosFailure{errno == ENOTDIR ? DosError::kPathNotFound : DosError::kAccessDenied};
  }
  names.folders().removed(name->folder);
  return Done{};
}

DosStatus change_folder(DosNames& names, std::string_view dos_name) {
  DosResult<std::string> folder = names.resolve_folder(dos_name);
  if (!folder) return DosFailure{folder.error()};
  if (chdir(folder->c_str()) != 0) return failure_from_errno();
  return Done{};
}

DosStatus rename_file(DosNames& names, std::string_view from, std::string_view to) {
  DosResult<HostName> source = names.resolve(from);
  if (!source) return DosFailure{source.error()};
  if (!source->exists || source->leaf.empty()) return DosFailure{DosError::kFileNotFound};
  DosResult<HostName> target = names.resolve(to);
  if (!target) return DosFailure{target.error()};
  if (target->leaf.empty() || source->device || target->device) {
    return DosFailure{DosError::kAccessDenied};
  }
  // lstat compares the entries themselves, not what links lead to, so only the same entry under
  // another spelling passes.
  if (target->exists) {
    struct stat a {};
    struct stat b {};
    const bool same = lstat(source->path().c_str(), &a) == 0 &&
                      lstat(target->path().c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                      a.st_ino == b.st_ino;
    if (!same) return DosFailure{DosError::kAccessDenied};
    if (target->leaf == source->leaf) return Done{};
    // The same file in other letter case: the new spelling is what was asked for.
    target->leaf = host_spelling(name_part(to));
  }
  // Both folders are noted before the host rename, the same one twice when source and target share
  // it.
  names.folders().before_change(source->folder);
  names.folders().before_change(target->folder);
  if (std::rename(source->path().c_str(), target->path().c_str()) != 0) {
    return failure_from_errno();
  }
  // A move between folders is recorded as a removal from one and an addition to the other.
  if (source->folder == target->folder) {
    names.folders().renamed(source->folder, source->leaf, target->leaf);
  } else {
    names.folders().removed(source->folder);
    names.folders().added(target->folder, target->leaf);
  }
  return Done{};
}

std::string dos_folder_name(const Environment& environment, const std::string& host_folder) {
  std::optional<std::string> real = real_path(host_folder);
  if (!real) {
    // A name not (yet) on disk: its absolute spelling, as the host would resolve it.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(host_folder, error);
    if (error) return screen::cp437::from_utf8(host_folder);
    // lexically_normal drops "." and ".." parts without asking the disk.
    real = absolute.lexically_normal().string();
  }
  std::optional<DriveOf> drive = drive_holding(environment, *real);
  if (!drive) return screen::cp437::from_utf8(*real);
  std::string dos_name{drive->letter, ':', '\\'};
  std::filesystem::path parent = drive->root;
  // Only the part below the drive's root is spelled. With root /d and real /d/work/notes, the
  // parts "work" and "notes" give "C:\WORK\NOTES".
  for (const std::filesystem::path& part :
       std::filesystem::path(real->substr(drive->root.size())).relative_path()) {
    if (part.empty()) continue;
    // The drive prefix already ends in "\", so a separator is added only between later parts.
    if (dos_name.back() != '\\') dos_name += '\\';
    dos_name += dos_name_within(parent, part.string());
    // Each part's alias depends on its own folder's listing, so `parent` follows the walk down.
    parent /= part;
  }
  return dos_name;
}

bool is_drive_root(const Environment& environment, const std::string& host_folder) {
  std::optional<std::string> real = real_path(host_folder);
  if (!real) return false;
  std::optional<DriveOf> drive = drive_holding(environment, *real);
  // An exact string match: a folder below the root, or the root spelled another way, is not the
  // root.
  return drive && drive->root == *real;
}

DosResult<std::uint64_t> free_bytes(const std::string& host_folder) {
  struct statvfs st {};
  if (statvfs(host_folder.c_str(), &st) != 0) return failure_from_errno();
  // f_bavail counts the blocks an unprivileged user may take, scaled by the fragment size.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

DosResult<DiskSpace> disk_space(const std::string& host_folder) {
  struct statvfs st {};
  if (statvfs(host_folder.c_str(), &st) != 0) return failure_from_errno();
  return DiskSpace{static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize,
                   static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize};
}

DosResult<Handle> create_temporary_file() {
  const std::string folder = std::filesystem::temp_directory_path().string();
  // O_TMPFILE makes a file with no name in the folder, so it goes when its last descriptor closes.
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without unnamed files: a fresh name, taken away at once.
  std::string pattern = folder + "/dosdeck-pipe-XXXXXX";
  fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return failure_from_errno();
  // Unlinking at once leaves only the open descriptor holding the file, as in the unnamed case.
  unlink(pattern.c_str());
  return fd;
}

DosResult<PipeEnds> create_pipe() {
  int ends[2] = {-1, -1};
  // O_CLOEXEC keeps both ends out of started programs; dup2 onto a standard handle gives a copy
  // without that flag.
  if (pipe2(ends, O_CLOEXEC) != 0) return failure_from_errno();
  return PipeEnds{ends[0], ends[1]};
}

DosStatus rewind_handle(Handle handle) {
  if (lseek(handle, 0, SEEK_SET) < 0) return failure_from_errno();
  return Done{};
}

}  // namespace dos
