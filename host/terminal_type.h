// Whether the user's terminal, as TERM names it, takes the cursor codes direct mode draws with.
// A terminal that does not ("dumb", TERM unset or empty, or a name the terminfo database does
// not describe) gets the screen as text lines, as a program with no terminal writes it.
#pragma once

#include <string_view>

namespace host {

bool terminal_takes_cursor_codes();
// The same for a TERM value, looking in `terminfo_dirs` (folders in the order they are
// searched) for its description.
bool terminal_takes_cursor_codes(std::string_view term, std::string_view terminfo_dirs);

}  // namespace host
