// The file state one run of a program owns: the work path that holds the filespec being
// searched and then the full name of each match, where the name part of that path begins, the
// search with its record (the transfer area), and the remembered folder listings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/dos_path.h"
#include "dos/file_copy.h"
#include "dos/file_search.h"

namespace common {

// 64 bytes with the terminator: DOS's buffer for a search path. Nothing longer is ever taken,
// so nothing is ever cut or written past its end.
class WorkPath {
 public:
  static constexpr std::size_t kBytes = 64;
  static constexpr std::size_t kCapacity = kBytes - 1;

  // Both refuse (and change nothing) when the result would not fit.
  bool assign(std::string_view bytes);
  bool append(std::string_view bytes);
  void truncate(std::size_t size);

  std::string_view view() const { return {bytes_.data(), size_}; }
  std::size_t size() const { return size_; }

 private:
  std::array<char, kBytes> bytes_{};
  std::size_t size_ = 0;
};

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
