// Writing a whole text to a descriptor: short writes go on where they stopped, an interrupted
// write is tried again; false when the descriptor takes nothing more (closed, full, gone).
#pragma once

#include <string_view>

namespace host {

bool write_fully(int fd, std::string_view bytes);

}  // namespace host
