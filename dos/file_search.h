// Find first / find next (DOS functions 4Eh and 4Fh) on a host folder: DOS wildcards, the
// search attribute, and the search record a program reads after each match. The folder is read
// once when the search starts; each later match costs only the stat of that one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_name.h"
#include "dos/dos_path.h"
#include "dos/dos_time.h"
#include "dos/file_handle.h"

namespace dos {

namespace attribute {
inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;  // a host name starting with "."
inline constexpr std::uint8_t kSystem = 0x04;  // anything but a file or a folder (a pipe, a device)
inline constexpr std::uint8_t kDirectory = 0x10;
}  // namespace attribute

// What DOS keeps in the transfer area after a match.
struct SearchRecord {
  std::uint8_t attribute = 0;
  FileStamp stamp;
  // Sizes past 4 GiB read as the largest 32-bit size.
  std::uint32_t size = 0;
  // The whole size, for sums that must not wrap.
  std::uint64_t host_size = 0;
  // Code page 437, spelled as on disk; where DOS cannot spell the host name, its stand-in
  // (dos/dos_name.h), which names no file: the host name is the search's to give.
  std::string name;
  bool stands_in = false;
};

class FileSearch {
 public:
  // Starts a search: `filespec` is a folder (optional) and a name pattern, as DOS takes it.
  // Hidden, system and directory entries are found only when their bits are in
  // `search_attributes`; ordinary files, read-only ones included, always are. A name a DOS
  // program could not give back (a "\" in it, a character code page 437 lacks, bytes that are
  // not UTF-8) is found by its stand-in, "?" for each such character.
  DosStatus first(DosNames& names, std::string_view filespec, std::uint8_t search_attributes);
  // kNoMoreFiles when the search has no further match.
  DosStatus next();
  // The match of the last successful first or next.
  const SearchRecord& record() const { return record_; }
  // The host's name of that match, so a caller can open it without looking the name up again.
  HostName host_name() const { return {folder_, match_host_name_, true}; }

  // How many times a folder was read for a search; tests hold it to one per search.
  std::size_t folder_reads() const { return folder_reads_; }

 private:
  struct Candidate {
    std::string host_name;
    std::string dos_name;  // empty when it is spelled as the host name
    bool stands_in = false;
  };

  std::string folder_;
  // The folder, open while its candidates are looked at: each is looked up from it by its own
  // name, not by its whole path again.
  FileHandle folder_handle_;
  std::vector<Candidate> candidates_;
  std::size_t next_ = 0;
  std::uint8_t search_attributes_ = 0;
  unsigned user_ = 0;  // the effective user, who decides what is read-only
  SearchRecord record_;
  std::string match_host_name_;
  std::size_t folder_reads_ = 0;
};

}  // namespace dos
