// DIR: the listing in DOS's columns (name, extension, size or <DIR>, date, time), wide with /W,
// a pause per screenful with /P, then the count and the free space. Entries come in directory
// order, as DOS lists them, each by its DOS name; a file whose DOS name is an alias shows its long
// host name after the time, as the DOS of long-name systems showed it (not in the wide listing).
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/shell.h"
#include "dos/dos_folders.h"
#include "dos/dos_time.h"
#include "dos/file_search.h"

namespace command {

namespace {

// A screenful less the line the pause prompt takes.
constexpr int kLinesPerPause = 23;
constexpr int kWideColumns = 5;

struct Entry {
  std::string name;
  bool folder = false;
  std::uint32_t size = 0;
  dos::FileStamp stamp;
  // The host name as DOS spells it, where the DOS name is an alias of it.
  std::string long_name;
};

std::string padded_left(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string padded_right(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string two_digits(int value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}

// "NAME     EXT": a DOS name always fits 8 + 3.
std::string name_columns(const std::string& name) {
  if (name == "." || name == "..") return padded_right(name, 12);
  const std::size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  return padded_right(base, 8) + " " + padded_right(extension, 3);
}

std::string date_text(dos::FileStamp stamp) {
  return padded_left(std::to_string(stamp.month()), 2) + "-" + two_digits(stamp.day()) + "-" +
         two_digits(stamp.year() % 100);
}

std::string time_text(dos::FileStamp stamp) {
  const int hour = stamp.hour();
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return padded_left(std::to_string(twelve), 2) + ":" + two_digits(stamp.minute()) +
         (hour < 12 ? "a" : "p");
}

std::string entry_line(const Entry& entry) {
  std::string line = name_columns(entry.name);
  line += entry.folder ? std::string(" <DIR>   ") : padded_left(std::to_string(entry.size), 9);
  line += "  " + date_text(entry.stamp) + "  " + time_text(entry.stamp);
  if (!entry.long_name.empty()) line += " " + entry.long_name;
  return line;
}

std::optional<Entry> folder_entry(const std::string& name, const std::string& host_path) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return Entry{name, true, 0, dos::stamp_from_host(st.st_mtim.tv_sec), {}};
}

// Prints lines, pausing after each screenful when asked to.
class Pager {
 public:
  Pager(Shell& shell, bool pause) : shell_(shell), pause_(pause) {}
  void line(std::string_view text) {
    if (pause_ && lines_ == kLinesPerPause) {
      shell_.print("Strike a key when ready . . . ");
      shell_.read_key();
      shell_.print("\r\n");
      lines_ = 0;
    }
    shell_.print_line(text);
    ++lines_;
  }

 private:
  Shell& shell_;
  bool pause_;
  int lines_ = 0;
};

// What DIR was asked: the filespec (empty for the current folder) and the two switches.
struct DirRequest {
  std::string filespec;
  bool pause = false;
  bool wide = false;
};

// The folder to list, as typed (empty, or ending in a separator) and on the host, and the
// pattern of names in it.
struct DirTarget {
  std::string folder;
  std::string host_folder;
  std::string pattern = "*.*";
};

bool ends_in_separator(std::string_view name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/' || name.back() == ':');
}

std::optional<DirRequest> read_request(Shell& shell, std::string_view arguments) {
  DirRequest request;
  for (const std::string& word : split_words(arguments)) {
    const NameAndSwitches taken = take_switches(word, "PW");
    request.pause = request.pause || taken.switches.find('P') != std::string::npos;
    request.wide = request.wide || taken.switches.find('W') != std::string::npos;
    if (taken.name.empty()) continue;
    if (taken.name.size() == 2 && taken.name[0] == '/') {
      shell.print_line("Invalid parameter");
      return std::nullopt;
    }
    if (!request.filespec.empty()) {
      shell.print_line("Too many parameters");
      return std::nullopt;
    }
    request.filespec = taken.name;
  }
  return request;
}

// A filespec that names a folder lists all of it; any other is a folder part and a pattern
// ("*.txt", or "notes" as "notes.*").
std::optional<DirTarget> find_target(Shell& shell, const std::string& filespec) {
  dos::DosNames& names = shell.run().files.names;
  DirTarget target;
  if (ends_in_separator(filespec) ||
      (!filespec.empty() && !has_wildcard(filespec) && names.resolve_folder(filespec).ok())) {
    target.folder = filespec;
  } else if (!filespec.empty()) {
    target.folder = std::string(folder_part(filespec));
    target.pattern = std::string(name_part(filespec));
    if (target.pattern.find('.') == std::string::npos) target.pattern += ".*";
  }
  dos::DosResult<std::string> host_folder = names.resolve_folder(target.folder);
  if (!host_folder) {
    shell.print_line(host_folder.error() == dos::DosError::kInvalidDrive
                         ? kInvalidDrive
                         : std::string_view("File not found"));
    return std::nullopt;
  }
  target.host_folder = *host_folder;
  if (!target.folder.empty() && !ends_in_separator(target.folder)) target.folder += '\\';
  return target;
}

void print_header(Pager& pager, const std::string& dos_folder) {
  pager.line("");
  if (dos_folder.size() >= 2 && dos_folder[1] == ':') {
    pager.line(std::string(" Volume in drive ") + dos_folder[0] + " has no label");
  }
  pager.line(" Directory of  " + dos_folder);
  pager.line("");
}

// The entries in directory order, "." and ".." first when the whole of a folder below a
// drive's root is listed.
std::vector<Entry> read_entries(dos::DosNames& names, const DirTarget& target) {
  std::vector<Entry> entries;
  if (target.pattern == "*.*" && !dos::is_drive_root(names.environment(), target.host_folder)) {
    if (auto here = folder_entry(".", target.host_folder)) entries.push_back(*here);
    if (auto parent = folder_entry("..", target.host_folder + "/..")) entries.push_back(*parent);
  }
  dos::FileSearch search;
  for (dos::DosStatus status =
           search.first(names, target.folder + target.pattern, dos::attribute::kDirectory);
       status; status = search.next()) {
    const dos::SearchRecord& record = search.record();
    entries.push_back({record.name, (record.attribute & dos::attribute::kDirectory) != 0,
                       record.size, record.stamp,
                       record.aliased ? dos::dos_spelling(search.host_name().leaf).name : ""});
  }
  return entries;
}

void print_wide(Pager& pager, const std::vector<Entry>& entries) {
  std::string row;
  int in_row = 0;
  for (const Entry& entry : entries) {
    if (in_row > 0) row += "    ";
    row += name_columns(entry.name);
    if (++in_row == kWideColumns) {
      pager.line(row);
      row.clear();
      in_row = 0;
    }
  }
  if (in_row > 0) pager.line(row);
}

void print_long(Pager& pager, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) pager.line(entry_line(entry));
}

void print_totals(Pager& pager, std::size_t count, const std::string& host_folder) {
  const dos::DosResult<std::uint64_t> free = dos::free_bytes(host_folder);
  // Disks past DOS's sizes take more than the column has; a blank still keeps the words apart.
  std::string free_text = std::to_string(free ? *free : 0);
  free_text = free_text.size() >= 10 ? " " + free_text : padded_left(free_text, 10);
  pager.line(padded_left(std::to_string(count), 9) + " File(s)" + free_text + " bytes free");
}

}  // namespace

std::uint8_t command_dir(Shell& shell, std::string_view arguments) {
  const std::optional<DirRequest> request = read_request(shell, arguments);
  if (!request) return kFailed;
  const std::optional<DirTarget> target = find_target(shell, request->filespec);
  if (!target) return kFailed;
  Pager pager(shell, request->pause);
  print_header(pager,
               dos::dos_folder_name(shell.run().machine.environment, target->host_folder));
  const std::vector<Entry> entries = read_entries(shell.run().files.names, *target);
  if (entries.empty()) {
    pager.line("File not found");
    return kFailed;
  }
  if (request->wide) {
    print_wide(pager, entries);
  } else {
    print_long(pager, entries);
  }
  print_totals(pager, entries.size(), target->host_folder);
  return kSucceeded;
}

}  // namespace command
