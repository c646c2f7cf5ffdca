// Writing a whole text to a descriptor: short writes go on where they stopped, an interrupted
// write is tried again; false when the descriptor takes nothing more (closed, full, gone).
// Only write(2) is called, so a signal handler may use it.
#pragma once

#include <string_view>

namespace host {

bool write_fully(int fd, std::string_view bytes);

}  // namespace host
