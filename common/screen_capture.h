// Capturing the text screen into a file: a row read back through the BIOS as the screen shows
// it, a row added to the end of the capture file (opened and closed for every row, so what was
// written is on disk after each), and the whole capture of the 25 rows with the bell after it.
#pragma once

#include <string_view>

#include "common/run.h"
#include "common/text.h"
#include "dos/dos_error.h"

namespace common {

// The rows a capture reads: the rows of the PC's text mode, from the top.
inline constexpr int kCapturedRows = 25;

// The 80 cells of the row `rows_above` rows above the cursor's row, read cell by cell through
// the BIOS (characters only), without the blanks at its end; a cell holding code 0 reads as a
// blank, as the screen shows it. The cursor is put back where it was.
Text read_screen_line(Run& run, int rows_above = 0);

// Adds `row` and CR LF at the end of the capture file, created when it does not exist and
// never emptied. The row's bytes are written as they are. Answers the DOS error when the file
// could be neither opened nor created, or not every byte was written (a full disk).
dos::DosStatus append_to_capture_file(Run& run, std::string_view file_name, std::string_view row);

// One bell through the BIOS.
void sound_bell(Run& run);
// The signal of a capture that could not write every row: two bells, so a failure never
// sounds like success.
void sound_capture_failed(Run& run);

// The 25 rows from the top appended to the capture file as 25 lines; the screen and the cursor
// are left as they were; then the bell, or the failure signal when any row was not written
// (the rows after it are still tried, and what was written stays). A name without drive or
// folder is found in the folder current at the capture.
void capture_screen(Run& run, std::string_view file_name);

}  // namespace common
