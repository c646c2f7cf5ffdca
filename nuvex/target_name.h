// The name each match is copied to: the target pattern the user gave (a drive, a folder, a name
// with wildcards, or nothing) applied to the match's file name, the way DOS's own copy reads
// such patterns. The name is built in a buffer of DOS's 64 bytes and never grows past it.
#pragma once

#include <optional>
#include <string_view>

#include "common/path_buffer.h"

namespace nuvex {

using TargetName = common::PathBuffer;

// The target name for `file_name` (a name without folders) under `pattern`; `folder` is what
// common::names_folder answered for the pattern. The pattern's drive and folders are kept as written
// and its last part is laid over the file name: "?" takes the file name's character there,
// "*" the rest of its name or extension, other characters replace it. A pattern that ends
// with its drive or folders, or is empty, gives the file name itself. No name: the result
// would not fit in 63 bytes.
std::optional<TargetName> make_target_name(std::string_view pattern, bool folder,
                                           std::string_view file_name);

}  // namespace nuvex
