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
inline constexpr std::uint8_t kDevice = 0x40;  // a device's name (dos/devices.h), found anywhere
}  // namespace attribute

// What DOS keeps in the transfer area after a match.
struct SearchRecord {
  std::uint8_t attribute = 0;
  FileStamp stamp;
  // Sizes past 4 GiB read as the largest 32-bit size.
  std::uint32_t size = 0;
  // The whole size, for sums that must not wrap.
  std::uint64_t host_size = 0;
  // The DOS name (dos/short_names.h): code page 437, upper case, at most 8 + 3 characters.
  std::string name;
  // Whether that name is an alias, the host name being no DOS name.
  bool aliased = false;
};

class FileSearch {
 public:
  // Starts a search: `filespec` is a folder (optional) and a name pattern, as DOS takes it.
  // Hidden, system and directory entries are found only when their bits are in
  // `search_attributes`; ordinary files, read-only ones included, always are. Every entry is
  // found by its DOS name; one with an alias by its long name too. A device's name without
  // wildcards is found in every folder there is, as the one match, dated now.
  DosStatus first(DosNames& names, std::string_view filespec, std::uint8_t search_attributes);
  // kNoMoreFiles when the search has no further match.
  DosStatus next();
  // The match of the last successful first or next.
  const SearchRecord& record() const { return record_; }
  // The host's name of that match, so a caller can open it without looking the name up again.
  HostName host_name() const { return {folder_, match_host_name_, true, device_match_}; }
  // The name a target made by a pattern ("*.BAK") takes its characters from: the host name
  // as DOS spells it where that is the DOS name in another letter case, so "a.txt" becomes
  // "a.BAK" as it did; else the alias, as the DOS of long-name systems made it.
  std::string name_for_patterns() const;

  // How many times a folder was read for a search; tests hold it to one per search.
  std::size_t folder_reads() const { return folder_reads_; }

 private:
  struct Candidate {
    std::size_t entry = 0;  // in entries_
    std::string dos_name;
    bool aliased = false;
  };

  std::string folder_;
  // The folder, open while its candidates are looked at: each is looked up from it by its own
  // name, not by its whole path again.
  FileHandle folder_handle_;
  // The folder's names and their kinds as the listing gives them, for the search's life.
  std::vector<std::string> entries_;
  std::vector<unsigned char> kinds_;
  std::vector<Candidate> candidates_;
  std::size_t next_ = 0;
  std::uint8_t search_attributes_ = 0;
  unsigned user_ = 0;  // the effective user, who decides what is read-only
  SearchRecord record_;
  bool device_match_ = false;
  std::string match_host_name_;
  std::size_t folder_reads_ = 0;
};

}  // namespace dos
