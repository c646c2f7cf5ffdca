// Keys, timed waits and line input. A key read that meets a Ctrl-C (or the end of input) ends
// the program as a DOS break does; every wait first hands pending output to the display.
#pragma once

#include <string_view>

#include "common/run.h"
#include "screen/keyboard.h"

namespace common {

// Key codes as read_key answers them: a character, or the scan code times 256.
using KeyCode = screen::KeyCode;
namespace keys = screen::keys;

// The time of day by the machine's clock.
using TimeOfDay = dos::DosTime;
TimeOfDay time_of_day(Run& run);

// Waits for one key; last exit code := its key code.
void read_key(Run& run);

// Returns at the n-th change of the clock's second, or as soon as a key is waiting (the key
// stays unread, so it is the next key the program reads). A Ctrl-C waiting ends the program by
// break.
void wait_key_seconds(Run& run, std::string_view seconds);

// Reads one edited line of up to 127 characters, echoed to standard output, then moves the
// cursor to the next line. The end of input after some characters ends the line (a file's last
// line may lack its line end); with none typed it is a break.
void input_line(Run& run, Text& destination);

}  // namespace common
