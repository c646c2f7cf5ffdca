// A file's DOS attributes on the host (function 43h and every search): read-only is the lack of
// write permission, hidden a name starting with ".", system anything that is neither a file nor
// a folder. Only read-only can be changed, as the file's write permission; the host keeps no
// archive bit.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_path.h"

namespace dos {

// The attributes of the host entry `name` at `path`, as the effective `user` sees them.
std::uint8_t attributes_of(std::string_view name, const std::string& path, const struct stat& st,
                           uid_t user);

// Function 4300h.
DosResult<std::uint8_t> get_attributes(DosNames& names, std::string_view dos_name);
// Function 4301h: read-only turns the write permission off (on again for the owner when it is
// cleared); archive is taken and not kept; hidden and system only as the entry has them already;
// the folder and volume bits, and any change to a folder or a device, are kAccessDenied.
DosStatus set_attributes(DosNames& names, std::string_view dos_name, std::uint8_t attributes);

}  // namespace dos
