// The file services the programs call: searching by a DOS filespec, copying one file with its
// date and time (optionally only over an older target), reporting a DOS error in words, and the
// two patterns built on them: deleting every match of a filespec and writing text into a file
// through standard output. The library never prints on its own; callers decide from the results.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/run.h"
#include "common/text.h"
#include "dos/dos_error.h"
#include "dos/dos_name.h"

namespace common {

// Where the name part of a DOS name begins: after its last "\", "/" or drive ":".
using dos::name_part_start;

// The first match of `filespec` (ordinary files only), as its full name: the filespec's drive
// and folder followed by the found name. Not found for an empty or blank filespec; a filespec
// ending in "\" searches "*.*" there; one without wildcards in its last part that finds nothing
// is tried once more as a folder. Filespecs that do not fit the 64-byte work path are not
// found; a match is named by its DOS name (dos/short_names.h), whatever the length of its host
// name. The name stays valid until the next search.
std::optional<std::string_view> find_first(Run& run, std::string_view filespec);
// The next match of the latest find_first.
std::optional<std::string_view> find_next(Run& run);

// The size in bytes of the match of the latest find_first or find_next (FFFFFFFFh past 4 GiB).
std::uint32_t found_size(const Run& run);
// The same match's whole size, past 4 GiB too.
std::uint64_t found_host_size(const Run& run);

// At most `most` bytes from the start of the match of the latest find_first or find_next, read
// by the host name the search found.
dos::DosResult<std::string> read_match(Run& run, std::size_t most);

// Whether `pattern` names an existing folder: a name without wildcards whose last part is a
// folder (hidden ones too: on this host a folder is hidden only for the dot its name starts
// with, and a user who names one means it), or a last part "." or "..". Leaves the run's search
// as it is.
bool names_folder(Run& run, std::string_view pattern);

enum class CopyRule : std::uint8_t { kAlways, kNewerOnly };
enum class CopyOutcome : std::uint8_t { kCopied, kSkipped, kFailed };

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::kCopied;
  // Why a copy failed; kNone otherwise.
  dos::DosError error = dos::DosError::kNone;

  bool operator==(const CopyResult&) const = default;
};

// Copies `source` to `target` with the source's date and time. With kNewerOnly an existing
// target is replaced only by a source whose stamp is later (kSkipped otherwise). Where both
// are plain files that is decided before either is opened, so a target that is up to date is
// skipped even when it is read-only or the source unreadable. "CON" is standard output,
// copied to whatever the stamps. The copy is written beside the target and put in its place
// only when complete, so a failure leaves the old target as it was; a read-only target is
// never replaced, nor one that is not a plain file (a FIFO, a socket, a device: kAccessDenied,
// found without opening it), and a file is never copied onto itself.
CopyResult copy_file(Run& run, std::string_view source, std::string_view target, CopyRule rule);
// copy_file from the match of the latest find_first or find_next, whose stamp the search
// record already holds: a target that is up to date then costs one look at its name.
CopyResult copy_match(Run& run, std::string_view target, CopyRule rule);

// Prints "*** ERROR ***  ", the code's text and LF CR with print_text. A code without a text
// of its own prints as "DOS error" and its number. The line is an error line (below) too.
void report_dos_error(Run& run, std::uint16_t code);
void report_dos_error(Run& run, dos::DosError error);

// A line that reports an error (or a change the program made to what it was given, such as a
// text converted), handed to the console as one, without its line end: where standard error is
// not the screen (a log), the line is kept there too. Prints nothing.
void log_error_line(Run& run, std::string_view line);

// Deletes every match of `filespec`; failures are passed over. Answers how many were deleted.
int delete_matches(Run& run, std::string_view filespec);

// kCreate and kAppend open the file the user named as it is named. kCreateOwn and kAppendOwn
// are for a file the program makes under a fixed name of its own (a temporary file, a marker):
// it never follows a link nor opens anything but a plain file of this user's (a stale one is
// removed and created anew); anything else under the name is refused and left as it is.
enum class FileWrite : std::uint8_t { kCreate, kAppend, kCreateOwn, kAppendOwn };

// Makes a file of the program's own under a fixed name (as kCreateOwn does) holding exactly
// `bytes`, which no escape notation touches. A write cut short (a full disk) takes the part
// written away again and answers kDiskFull.
dos::DosStatus write_own_file(Run& run, std::string_view file_name, std::string_view bytes);

// Points standard output at the file (created afresh, or opened at its end to add to it) and
// runs `print` in DOS output mode, so everything it prints with print_text lands in the file;
// then standard output and the output mode are as they were. When the file cannot be opened
// nothing is printed and the DOS error is answered. With no `print` (an empty marker) the file
// is made and closed, standard output never touched.
dos::DosStatus write_into_file(Run& run, std::string_view file_name, FileWrite mode,
                                    const std::function<void()>& print);

}  // namespace common
