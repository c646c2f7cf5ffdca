// The name each match is copied to: the target pattern the user gave (a drive, a folder, a name
// with wildcards, or nothing) applied to the match's file name, the way DOS's own copy reads
// such patterns. The name is built in a bounded buffer and never grows past it: room for the
// longest pattern, a backslash and the longest host file name, so that a file DOS's 64 bytes
// could not name is copied too (a backup made with NUVEX misses nothing the search finds).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/path_buffer.h"

namespace nuvex {

// The longest pattern a text holds, a "\", the longest host file name (255 bytes) and the end.
inline constexpr std::size_t kTargetNameBytes = 127 + 1 + 255 + 1;
using TargetName = common::BoundedPath<kTargetNameBytes>;

// The target name for `file_name` (a name without folders) under `pattern`; `folder` is what
// common::names_folder answered for the pattern. The pattern's drive and folders are kept as written
// and its last part is laid over the file name: "?" takes the file name's character there,
// "*" the rest of its name or extension, other characters replace it. A pattern that ends
// with its drive or folders, or is empty, gives the file name itself. No name: the result
// would not fit in the buffer.
std::optional<TargetName> make_target_name(std::string_view pattern, bool folder,
                                           std::string_view file_name);

}  // namespace nuvex
