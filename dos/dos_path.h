// DOS names on host folders. A program names a file in code page 437 with an optional drive
// letter and "\" or "/" between folders; the host path it stands for is found here, each part
// looked up whatever its letter case on disk (a part spelled exactly as on disk wins). Drive
// letters are the host folders of the machine's drive map (dos/drives.h); the current
// directory is the process's own. A drive's folder is its root: ".." never climbs above it. A
// link inside it is followed wherever it points, as the user who made it meant.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/environment.h"
#include "dos/folder_names.h"

namespace dos {

// A DOS name resolved on the host: the folder that holds it and its name there (UTF-8).
struct HostName {
  std::string folder;
  // Empty when the DOS name stands for a folder itself ("C:\", "C:", "..").
  std::string leaf;
  bool exists = false;
  // A DOS device (dos/devices.h): the host device it opens, never renamed, deleted or replaced.
  bool device = false;

  std::string path() const;
};

// A resolved name and what its look-up saw of an existing plain file: its modification time,
// so a caller that only compares times need not open the file. Empty for links, folders,
// devices and names found by their folder's listing: what those stand for is known only by
// opening them.
struct LookedUpName {
  HostName name;
  std::optional<std::timespec> file_modified;
};

std::string join_host_path(std::string_view folder, std::string_view name);

class DosNames {
 public:
  // Drive letters are looked up in `environment`, which must outlive the names.
  explicit DosNames(const Environment& environment) : environment_(&environment) {}

  // A name whose last part is missing resolves (exists is false), so it can be created; a
  // missing folder on the way is kPathNotFound, a drive without a folder kInvalidDrive. A
  // trailing dot names no extension ("REPORT." is REPORT). Wildcards never resolve.
  DosResult<HostName> resolve(std::string_view dos_name);
  // The same, with what the look-up saw of the file.
  DosResult<LookedUpName> look_up(std::string_view dos_name);
  // The same for a name whose last part is given as the host spells it, where no DOS name can
  // spell it (a search's match found by its stand-in): `dos_folder` is a DOS name that must be
  // a folder, as resolve_folder takes it.
  DosResult<LookedUpName> look_up_host_leaf(std::string_view dos_folder,
                                            std::string_view host_leaf);
  // The same for a name that must be a folder: every part is a folder, a trailing "\" allowed;
  // the empty name is the current directory.
  DosResult<std::string> resolve_folder(std::string_view dos_name);

  FolderNames& folders() { return folders_; }
  const Environment& environment() const { return *environment_; }

 private:
  DosResult<LookedUpName> walk(std::string_view dos_name, bool folder_only);
  // The last part of a name in a folder found already.
  DosResult<LookedUpName> look_up_leaf(std::string folder, std::string host);
  std::optional<std::string> find_folder(const std::string& folder, const std::string& name);

  const Environment* environment_;
  FolderNames folders_;
};

}  // namespace dos
