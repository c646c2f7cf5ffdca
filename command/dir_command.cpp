// DIR: the listing in DOS's columns (name, extension, size or <DIR>, date, time), or wide (/W),
// or bare names (/B); the files of given attributes (/A), in a given order (/O), of every
// folder below too (/S), in lower case (/L), a pause per screenful (/P). DIRCMD's switches come
// before the command's own, which may turn them off again ("/-W"). Entries come in directory
// order unless /O says otherwise, each by its DOS name; a file whose DOS name is an alias shows
// its long host name after the time, as the DOS of long-name systems showed it (in the columns
// listing only).
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command/arguments.h"
#include "command/shell.h"
#include "common/programs.h"
#include "dos/dos_folders.h"
#include "dos/drives.h"
#include "dos/dos_time.h"
#include "dos/file_search.h"
#include "screen/screen_types.h"

namespace command {

namespace {

// The screen's rows less the pause prompt's and the line it leaves the cursor on.
constexpr int kLinesPerPause = screen::kModeRows - 2;
constexpr int kWideColumns = 5;
constexpr std::size_t kWideColumnWidth = 16;
// Every file has been written since it was last backed up, as far as the host tells.
constexpr std::uint8_t kArchive = 0x20;

struct Entry {
  std::string name;
  std::uint8_t attribute = 0;
  std::uint64_t size = 0;
  dos::FileStamp stamp;
  // The host name as DOS spells it, where the DOS name is an alias of it.
  std::string long_name;

  bool folder() const { return (attribute & dos::attribute::kDirectory) != 0; }
};

// One key of /O: N name, E extension, S size, D date and time, G folders first; `reversed`
// for a "-" before it.
struct OrderKey {
  char letter;
  bool reversed;
};

// What DIR was asked.
struct DirRequest {
  std::string filespec;
  bool pause = false;
  bool wide = false;
  bool bare = false;
  bool lower = false;
  bool subfolders = false;
  // Without /A, hidden and system entries are left out; with it, the entries that have every
  // attribute of `with` and none of `without`.
  bool attributes_given = false;
  std::uint8_t with = 0;
  std::uint8_t without = 0;
  std::vector<OrderKey> order;  // empty: directory order
};

constexpr std::string_view kAttributeLetters = "DHSRA";
constexpr std::string_view kOrderLetters = "NESDG";

std::uint8_t attribute_bit(char letter) {
  switch (letter) {
    case 'D': return dos::attribute::kDirectory;
    case 'H': return dos::attribute::kHidden;
    case 'S': return dos::attribute::kSystem;
    case 'R': return dos::attribute::kReadOnly;
    default: return kArchive;
  }
}

// The letters after /A or /O (an optional ":" first), each perhaps after a "-"; nullopt when
// one is not of `letters`.
std::optional<std::vector<OrderKey>> switch_letters(std::string_view text,
                                                    std::string_view letters) {
  if (!text.empty() && text.front() == ':') text.remove_prefix(1);
  std::vector<OrderKey> keys;
  bool minus = false;
  for (char c : text) {
    const char letter = dos::upper_ascii(c);
    if (letter == '-' && !minus) {
      minus = true;
      continue;
    }
    if (letters.find(letter) == std::string_view::npos || letter == '-') return std::nullopt;
    keys.push_back({letter, minus});
    minus = false;
  }
  if (minus) return std::nullopt;
  return keys;
}

// Applies one switch (the text after "/"); false when DIR has no such switch.
bool apply_switch(DirRequest& request, std::string_view text) {
  const std::string upper = dos::upper_ascii(text);
  const bool off = !upper.empty() && upper.front() == '-';
  const std::string_view name = std::string_view(upper).substr(off ? 1 : 0);
  if (name.size() == 1) {
    switch (name.front()) {
      case 'P': request.pause = !off; return true;
      case 'W': request.wide = !off; return true;
      case 'B': request.bare = !off; return true;
      case 'L': request.lower = !off; return true;
      case 'S': request.subfolders = !off; return true;
      default: break;
    }
  }
  if (name.empty() || (name.front() != 'A' && name.front() != 'O')) return false;
  if (off) {
    if (name.size() != 1) return false;
    if (name.front() == 'A') request.attributes_given = false;
    if (name.front() == 'O') request.order.clear();
    return true;
  }
  const bool attributes = name.front() == 'A';
  const std::optional<std::vector<OrderKey>> keys =
      switch_letters(name.substr(1), attributes ? kAttributeLetters : kOrderLetters);
  if (!keys) return false;
  if (attributes) {
    request.attributes_given = true;
    request.with = 0;
    request.without = 0;
    for (const OrderKey& key : *keys) {
      (key.reversed ? request.without : request.with) |= attribute_bit(key.letter);
    }
  } else {
    // /O alone: folders first, then by name.
    request.order = keys->empty() ? std::vector<OrderKey>{{'G', false}, {'N', false}} : *keys;
  }
  return true;
}

bool known_switch(std::string_view text) {
  DirRequest scratch;
  return apply_switch(scratch, text);
}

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

// "1,234,567".
std::string with_separators(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

struct NameParts {
  std::string base;
  std::string extension;
};

NameParts parts_of(const std::string& name) {
  if (name == "." || name == "..") return {name, ""};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// "NAME     EXT": a DOS name always fits 8 + 3.
std::string name_columns(const std::string& name) {
  const NameParts parts = parts_of(name);
  if (parts.extension.empty() && parts.base.front() == '.') return padded_right(name, 12);
  return padded_right(parts.base, 8) + " " + padded_right(parts.extension, 3);
}

std::string date_text(dos::FileStamp stamp) {
  return two_digits(stamp.month()) + "-" + two_digits(stamp.day()) + "-" +
         two_digits(stamp.year() % 100);
}

std::string time_text(dos::FileStamp stamp) {
  const int hour = stamp.hour();
  const int twelve = hour % 12 == 0 ? 12 : hour % 12;
  return padded_left(std::to_string(twelve), 2) + ":" + two_digits(stamp.minute()) +
         (hour < 12 ? "a" : "p");
}

std::string entry_line(const Entry& entry, bool lower) {
  std::string line = name_columns(lower ? lower_ascii(entry.name) : entry.name);
  line += entry.folder() ? padded_right(" <DIR>", 14) : padded_left(with_separators(entry.size), 14);
  // Appended piece by piece: GCC's optimiser sees overlaps in a "+" chain that cannot happen.
  line.append(" ").append(date_text(entry.stamp)).append("  ").append(time_text(entry.stamp));
  if (!entry.long_name.empty()) line.append(" ").append(entry.long_name);
  return line;
}

std::string totals_line(std::size_t count, std::uint64_t bytes) {
  return padded_left(std::to_string(count), 9) + " file(s)" +
         padded_left(with_separators(bytes), 15) + " bytes";
}

// The volume's serial number, the same for a drive whenever it is listed: FNV-1a of the drive
// letter and its host folder, "XXXX-XXXX".
std::string serial_number(const dos::Environment& environment, char letter) {
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](char c) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  };
  mix(letter);
  for (char c : dos::drive_folder(environment, letter).value_or("")) mix(c);
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int shift = 28; shift >= 0; shift -= 4) {
    if (shift == 12) text += '-';
    text += kHex[(hash >> shift) & 0xF];
  }
  return text;
}

std::optional<Entry> folder_entry(const std::string& name, const std::string& host_path) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return Entry{name, dos::attribute::kDirectory, 0, dos::stamp_from_host(st.st_mtim.tv_sec), {}};
}

// Prints lines, pausing after each screenful when asked to.
class Pager {
 public:
  Pager(Shell& shell, bool pause) : shell_(shell), pause_(pause) {}
  void line(std::string_view text) {
    if (pause_ && lines_ == kLinesPerPause) {
      shell_.print("Press any key to continue . . .");
      shell_.read_key();
      shell_.print("\r\n\r\n");
      lines_ = 1;
      // Where the listing goes on, after the blank line.
      shell_.print_line("(continuing " + folder_ + ")");
      ++lines_;
    }
    shell_.print_line(text);
    ++lines_;
  }
  void set_folder(std::string folder) { folder_ = std::move(folder); }

 private:
  Shell& shell_;
  bool pause_;
  int lines_ = 0;
  std::string folder_;
};

// The folder to list, as typed (empty, or ending in a separator), on the host, and as DOS
// shows it; and the pattern of names in it.
struct DirTarget {
  std::string folder;
  std::string host_folder;
  std::string shown;
  std::string pattern = "*.*";
};

bool ends_in_separator(std::string_view name) {
  return !name.empty() && (name.back() == '\\' || name.back() == '/' || name.back() == ':');
}

// DIRCMD's words, then the command's.
std::optional<DirRequest> read_request(Shell& shell, std::string_view arguments) {
  std::vector<std::string> words;
  if (std::optional<std::string> preset = common::env_lookup(shell.run(), "DIRCMD")) {
    words = split_words(*preset);
  }
  for (std::string& word : split_words(arguments)) words.push_back(std::move(word));
  DirRequest request;
  for (const std::string& word : words) {
    const WordSwitches taken = take_word_switches(word, known_switch);
    if (!taken.unknown.empty()) {
      shell.print_line(invalid_switch(taken.unknown));
      return std::nullopt;
    }
    for (const std::string& text : taken.switches) apply_switch(request, text);
    if (taken.name.empty()) continue;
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
  target.shown = dos::dos_folder_name(shell.run().machine.environment, target.host_folder);
  if (!target.folder.empty() && !ends_in_separator(target.folder)) target.folder += '\\';
  return target;
}

bool wanted(const DirRequest& request, const Entry& entry) {
  if (!request.attributes_given) {
    return (entry.attribute & (dos::attribute::kHidden | dos::attribute::kSystem)) == 0;
  }
  return (entry.attribute & request.with) == request.with && (entry.attribute & request.without) == 0;
}

// The entries of one folder that DIR shows, in directory order: "." and ".." first when the
// whole of a folder below a drive's root is listed.
std::vector<Entry> read_entries(dos::DosNames& names, const DirRequest& request,
                                const DirTarget& target) {
  std::vector<Entry> entries;
  if (target.pattern == "*.*" && !dos::is_drive_root(names.environment(), target.host_folder)) {
    for (auto dots : {folder_entry(".", target.host_folder),
                      folder_entry("..", target.host_folder + "/..")}) {
      if (dots && wanted(request, *dots)) entries.push_back(*dots);
    }
  }
  constexpr std::uint8_t kEvery =
      dos::attribute::kDirectory | dos::attribute::kHidden | dos::attribute::kSystem;
  dos::FileSearch search;
  for (dos::DosStatus status = search.first(names, target.folder + target.pattern, kEvery);
       status; status = search.next()) {
    const dos::SearchRecord& record = search.record();
    Entry entry{record.name, record.attribute, record.host_size, record.stamp,
                record.aliased ? dos::dos_spelling(search.host_name().leaf).name : ""};
    if (entry.folder()) entry.size = 0;
    if (!entry.folder()) entry.attribute |= kArchive;
    if (wanted(request, entry)) entries.push_back(std::move(entry));
  }
  return entries;
}

// Negative, zero or positive as `a` comes before, with or after `b` by the key.
int compare(const Entry& a, const Entry& b, char letter) {
  const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (letter) {
    case 'N': {
      const NameParts pa = parts_of(a.name);
      const NameParts pb = parts_of(b.name);
      const int base = pa.base.compare(pb.base);
      return base != 0 ? base : pa.extension.compare(pb.extension);
    }
    case 'E': return parts_of(a.name).extension.compare(parts_of(b.name).extension);
    case 'S': return sign(a.size, b.size);
    case 'D': return sign(a.stamp, b.stamp);
    default: return sign(!a.folder(), !b.folder());
  }
}

void sort_entries(std::vector<Entry>& entries, const std::vector<OrderKey>& order) {
  if (order.empty()) return;
  std::stable_sort(entries.begin(), entries.end(), [&order](const Entry& a, const Entry& b) {
    for (const OrderKey& key : order) {
      const int c = compare(a, b, key.letter);
      if (c != 0) return key.reversed ? c > 0 : c < 0;
    }
    return false;
  });
}

std::string wide_name(const Entry& entry, bool lower) {
  const std::string name = lower ? lower_ascii(entry.name) : entry.name;
  return entry.folder() ? "[" + name + "]" : name;
}

void print_wide(Pager& pager, const std::vector<Entry>& entries, bool lower) {
  std::string row;
  int in_row = 0;
  for (const Entry& entry : entries) {
    if (in_row > 0) row = padded_right(std::move(row), kWideColumnWidth * in_row);
    row += wide_name(entry, lower);
    if (++in_row == kWideColumns) {
      pager.line(row);
      row.clear();
      in_row = 0;
    }
  }
  if (in_row > 0) pager.line(row);
}

struct Sums {
  std::size_t files = 0;
  std::uint64_t bytes = 0;
  std::size_t folders_listed = 0;
};

// Lists the request's entries in the target folder, and with /S in each folder below it.
// `seen` holds the folders on the way down, so a link back up is not followed round.
class Lister {
 public:
  Lister(Shell& shell, const DirRequest& request, Pager& pager)
      : shell_(shell), request_(request), pager_(pager) {}

  void list(const DirTarget& target) {
    struct stat st {};
    if (stat(target.host_folder.c_str(), &st) != 0) return;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (!seen_.insert(id).second) return;
    list_one(target);
    if (request_.subfolders) {
      for (const DirTarget& below : folders_below(target)) list(below);
    }
    seen_.erase(id);
  }

  const Sums& sums() const { return sums_; }

 private:
  void list_one(const DirTarget& target) {
    std::vector<Entry> entries = read_entries(shell_.run().files.names, request_, target);
    if (entries.empty()) return;
    sort_entries(entries, request_.order);
    pager_.set_folder(target.shown);
    std::uint64_t bytes = 0;
    for (const Entry& entry : entries) bytes += entry.size;
    sums_.files += entries.size();
    sums_.bytes += bytes;
    ++sums_.folders_listed;
    if (request_.bare) {
      for (const Entry& entry : entries) {
        if (entry.name == "." || entry.name == "..") continue;
        std::string line = request_.subfolders ? prefix(target.shown) + entry.name : entry.name;
        pager_.line(request_.lower ? lower_ascii(line) : line);
      }
      return;
    }
    if (sums_.folders_listed > 1) pager_.line("");
    pager_.line(" Directory of " + target.shown);
    pager_.line("");
    if (request_.wide) {
      print_wide(pager_, entries, request_.lower);
    } else {
      for (const Entry& entry : entries) pager_.line(entry_line(entry, request_.lower));
    }
    pager_.line(totals_line(entries.size(), bytes));
  }

  static std::string prefix(const std::string& folder) {
    return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
  }

  std::vector<DirTarget> folders_below(const DirTarget& target) {
    std::vector<DirTarget> below;
    dos::FileSearch search;
    for (dos::DosStatus status =
             search.first(shell_.run().files.names, target.folder + "*.*", dos::attribute::kDirectory);
         status; status = search.next()) {
      const dos::SearchRecord& record = search.record();
      if ((record.attribute & dos::attribute::kDirectory) == 0) continue;
      DirTarget sub;
      sub.folder = target.folder + record.name + "\\";
      sub.host_folder = search.host_name().path();
      sub.shown = prefix(target.shown) + record.name;
      sub.pattern = target.pattern;
      below.push_back(std::move(sub));
    }
    return below;
  }

  Shell& shell_;
  const DirRequest& request_;
  Pager& pager_;
  Sums sums_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

std::string free_line(const std::string& host_folder) {
  const dos::DosResult<std::uint64_t> free = dos::free_bytes(host_folder);
  return padded_left(with_separators(free ? *free : 0), 32) + " bytes free";
}

}  // namespace

std::uint8_t command_dir(Shell& shell, std::string_view arguments) {
  const std::optional<DirRequest> request = read_request(shell, arguments);
  if (!request) return kFailed;
  const std::optional<DirTarget> target = find_target(shell, request->filespec);
  if (!target) return kFailed;
  Pager pager(shell, request->pause);
  if (!request->bare) {
    pager.line("");
    if (target->shown.size() >= 2 && target->shown[1] == ':') {
      const char letter = target->shown[0];
      pager.line(std::string(" Volume in drive ") + letter + " has no label");
      pager.line(" Volume Serial Number is " +
                 serial_number(shell.run().machine.environment, letter));
    }
  }
  Lister lister(shell, *request, pager);
  lister.list(*target);
  const Sums& sums = lister.sums();
  if (sums.folders_listed == 0) {
    // The folder's own line stands before the message, as DOS shows it.
    if (!request->bare && !request->subfolders) {
      pager.line(" Directory of " + target->shown);
      pager.line("");
    } else if (!request->bare) {
      pager.line("");
    }
    pager.line("File not found");
    return kFailed;
  }
  if (request->bare) return kSucceeded;
  if (request->subfolders) {
    pager.line("");
    pager.line("Total files listed:");
    pager.line(totals_line(sums.files, sums.bytes));
  }
  pager.line(free_line(target->host_folder));
  return kSucceeded;
}

}  // namespace command
