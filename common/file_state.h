// The file state one run of a program owns: the work path that holds the filespec being
// searched and then the full name of each match, where the name part of that path begins, the
// search with its record (the transfer area), and the remembered folder listings.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/path_buffer.h"
#include "dos/dos_path.h"
#include "dos/file_copy.h"
#include "dos/file_search.h"

namespace common {

// The filespec being searched, then the full name of each match.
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
  std::size_t name_part = 0;
  CopyObserver* copy_observer = nullptr;

  // After a match: the full name, and its name part alone.
  std::string_view full_name() const { return work_path.view(); }
  std::string_view found_name() const { return work_path.view().substr(name_part); }
};

}  // namespace common
