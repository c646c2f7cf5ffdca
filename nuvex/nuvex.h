// NUVEX, the safeguarded copy: copies every match of a source filespec to a destination, where
// an existing file is replaced only by a later one. A filespec missing from the command line is
// asked for on a screen with the DOS BASICS panel; every run ends with the syntax reminder.
#pragma once

#include <string_view>

#include "common/run.h"

namespace nuvex {

// What the copy of every match came to. Skips are on purpose (a target as new as its source or
// newer, read-only or not); failures are files an error kept from being copied, a read-only
// target older than its source among them.
struct CopyTally {
  int copied = 0;
  int skipped = 0;
  int failed = 0;

  bool operator==(const CopyTally&) const = default;
};

// Copies every match of `source` under the target pattern with the newer-only rule, printing an
// error report for each file that fails. It is the program's copying step without its screens.
CopyTally copy_matches(common::Run& run, std::string_view source, std::string_view target);

// The whole program. Exit code 0, or 1 when the source matches nothing or any file failed to
// copy.
void run(common::Run& run);

}  // namespace nuvex
