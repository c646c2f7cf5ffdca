// The drive map: which host folder each drive letter stands for. It lives in the machine's
// environment block as DOSDECK_DRIVE_A to DOSDECK_DRIVE_Z (C: is "/" unless set), so a machine's
// drives are its own and a started program inherits them with the rest of the environment. The
// current drive is the one whose folder holds the process's current directory most closely.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dos/environment.h"

namespace dos {

// The host folder of a drive letter (either case); nullopt for a drive without a folder.
std::optional<std::string> drive_folder(const Environment& environment, char letter);

struct DriveOf {
  char letter;
  std::string root;  // the real path of the drive's folder
};
// The drive whose folder (its real path) holds the real host path most closely.
std::optional<DriveOf> drive_holding(const Environment& environment, std::string_view real);
// The drive holding the current directory; nullopt when none does, and then "\" names the
// host's root.
std::optional<char> current_drive(const Environment& environment);

// The host's own answers the drive map is built on.
std::optional<std::string> current_directory();
std::optional<std::string> real_path(const std::string& path);
// Whether the absolute host path lies in (or is) the absolute folder.
bool holds(std::string_view folder, std::string_view path);

}  // namespace dos
