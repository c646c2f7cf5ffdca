// Files the suite makes under a fixed name of its own (a program's temporary file, a marker
// file) in a folder that others may write to as well. Such a name never follows a link, and
// never opens a file that is not a plain file of this user's: a stale plain file of ours under
// the name is removed and the file created anew, exclusively; anything else under the name (a
// link, a folder, a device or pipe, another user's file) is refused with kAccessDenied and left
// as it is. Files the user names (a capture file, a copy's target) are not of this kind.
#pragma once

#include <string_view>

#include "dos/dos_error.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"

namespace dos {

// Creates the file afresh, open for reading and writing.
DosResult<Handle> create_own_file(DosNames& names, std::string_view dos_name);
// Opens the file this process created before, to write at its end; a missing one is created.
DosResult<Handle> open_own_file_at_end(DosNames& names, std::string_view dos_name);

}  // namespace dos
