// Which program of the suite an executable is: built into each one with the file name its
// target installs as (packaging/CMakeLists.txt), so host_main finds its usage by that name.
#include "common/host_main.h"

namespace common {

std::string_view this_program_file() { return DOSDECK_PROGRAM_FILE; }

}  // namespace common
