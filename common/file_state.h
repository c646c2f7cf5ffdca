// The file state one run of a program owns: the work path that holds the filespec being
// searched, the full name of each match, where the name part of both begins, the search with
// its record (the transfer area), and the remembered folder listings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/path_buffer.h"
#include "dos/dos_path.h"
#include "dos/file_copy.h"
#include "dos/file_search.h"

namespace common {

// The filespec being searched, in DOS's 64 bytes.
using WorkPath = PathBuffer;

// Sees every step copy_file takes, with its size; tests and benchmarks watch copies through it.
using dos::CopyObserver;
using dos::Transfer;

struct FileState {
  // Drive letters come from the machine's environment block.
  explicit FileState(const dos::Environment& environment) : names(environment) {}

  dos::DosNames names;
  dos::FileSearch search;
  WorkPath work_path;
  // The filespec's folder part and the found DOS name (at most 63 bytes and 12).
  std::string match;
  std::size_t name_part = 0;
  CopyObserver* copy_observer = nullptr;

  // After a match: the full name, and its name part alone.
  std::string_view full_name() const { return match; }
  std::string_view found_name() const { return std::string_view(match).substr(name_part); }
};

}  // namespace common
