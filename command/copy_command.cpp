// COPY: one file, every match of a wildcard, or several sources joined with "+" (or a wildcard
// joined into one named file) into one destination. /A and /B apply to the name before them and
// every name after, until the next: an /A source ends at its first 1Ah, an /A destination gets
// one 1Ah at its end. A join reads its sources as text unless told otherwise, a plain copy as
// binary. A single file's copy keeps its date and time; a joined file is stamped now. The
// destination is written beside its name and put in place when complete, so a copy cut short
// never leaves half a file, and appending to the first source ("copy a+b") reads it whole first.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/shell.h"
#include "common/breaks.h"
#include "common/files.h"
#include "common/programs.h"
#include "dos/command_tail.h"
#include "dos/dos_files.h"
#include "dos/file_copy.h"
#include "dos/file_handle.h"
#include "dos/replacement_file.h"
#include "screen/keyboard.h"

namespace command {

namespace {

constexpr std::uint8_t kEndMark = 0x1A;

struct CopyName {
  std::string name;
  std::optional<bool> ascii;  // set by /A (true) or /B (false)
  bool joined = false;        // written after a "+"
};

struct CopyRequest {
  std::vector<CopyName> sources;
  std::optional<CopyName> target;
  // The mode the last switch left, for a join that has no destination of its own.
  std::optional<bool> last_mode;
  // Ask before an existing file is overwritten.
  bool confirm = false;
};

enum class Kind : std::uint8_t { kFile, kConsole, kNull };

// The console is the terminal; every other device takes what is written and gives nothing.
Kind kind_of(std::string_view name) {
  if (is_device(name, "CON")) return Kind::kConsole;
  return device_of(name) ? Kind::kNull : Kind::kFile;
}

// A match of a search: its DOS name, the host name the search found it by, and the name a
// target pattern is laid over.
struct Match {
  std::string name;
  dos::HostName host;
  std::string pattern_name;
};

struct Source {
  std::string name;
  bool ascii = false;
  Kind kind = Kind::kFile;
  // A match's host name, which needs no look-up again.
  std::optional<dos::HostName> host;
};

Source source_of(Match&& match, bool ascii) {
  return {std::move(match.name), ascii, Kind::kFile, std::move(match.host)};
}

struct Destination {
  std::string name;
  bool ascii = false;
  Kind kind = Kind::kFile;
  // Where the name keeps a source's DOS name unchanged: that source's host name (its long
  // name, its letter case).
  std::optional<std::string> host_leaf;
};

// Words as split_words gives them, with "+" a word of its own outside quotes.
std::vector<std::string> copy_words(std::string_view arguments) {
  return dos::split_quoted_words(arguments, {" \t,;", "+"});
}

bool known_switch(std::string_view text) {
  const std::string upper = dos::upper_ascii(text);
  return upper == "A" || upper == "B" || upper == "V" || upper == "Y" || upper == "-Y";
}

// Whether the command's switches, or else COPYCMD's, ask before a file is overwritten;
// nullopt when neither says.
std::optional<bool> confirm_from(const std::vector<std::string>& switches) {
  std::optional<bool> confirm;
  for (const std::string& text : switches) {
    const std::string upper = dos::upper_ascii(text);
    if (upper == "Y") confirm = false;
    if (upper == "-Y") confirm = true;
  }
  return confirm;
}

std::optional<CopyRequest> read_request(Shell& shell, std::string_view arguments) {
  std::vector<CopyName> names;
  std::optional<bool> mode;
  std::vector<std::string> all_switches;
  bool joined = false;
  for (const std::string& word : copy_words(arguments)) {
    if (word == "+") {
      joined = !names.empty();
      continue;
    }
    const WordSwitches taken = take_word_switches(word, known_switch);
    if (!taken.unknown.empty()) {
      shell.print_line(invalid_switch(taken.unknown));
      return std::nullopt;
    }
    if (!taken.name.empty()) {
      names.push_back({taken.name, mode, joined});
      joined = false;
    }
    for (const std::string& text : taken.switches) {
      all_switches.push_back(text);
      const char letter = dos::upper_ascii(text.front());
      // Every write is checked by the host already (/V); /Y and /-Y are read below.
      if (letter != 'A' && letter != 'B') continue;
      mode = letter == 'A';
      if (!names.empty()) names.back().ascii = mode;
    }
  }
  std::optional<bool> confirm = confirm_from(all_switches);
  if (!confirm) {
    if (std::optional<std::string> preset = common::env_lookup(shell.run(), "COPYCMD")) {
      std::vector<std::string> preset_switches;
      for (const std::string& word : split_words(*preset)) {
        const WordSwitches taken = take_word_switches(word, known_switch);
        if (!taken.unknown.empty() || !taken.name.empty()) {
          shell.print_line(invalid_switch(taken.unknown.empty() ? taken.name : taken.unknown));
          return std::nullopt;
        }
        preset_switches.insert(preset_switches.end(), taken.switches.begin(),
                               taken.switches.end());
      }
      confirm = confirm_from(preset_switches);
    }
  }
  if (names.empty()) {
    shell.print_line("Invalid number of parameters");
    return std::nullopt;
  }
  CopyRequest request;
  request.last_mode = mode;
  // Typed at the prompt, COPY asks before it overwrites; a batch file's COPY does not, nor
  // does the one line of /C, which a script or a host program runs with nobody to answer.
  request.confirm = confirm.value_or(shell.at_prompt && shell.batches.empty());
  request.sources.push_back(names.front());
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (names[i].joined && !request.target) {
      request.sources.push_back(names[i]);
    } else if (!request.target) {
      request.target = names[i];
    } else {
      shell.print_line("Too many parameters");
      return std::nullopt;
    }
  }
  return request;
}

bool names_folder(Shell& shell, std::string_view name) {
  if (name.empty()) return false;
  const char last = name.back();
  if (last == '\\' || last == '/' || last == ':') return true;
  return !has_wildcard(name) && shell.run().files.names.resolve_folder(name).ok();
}

std::vector<Match> matches_of(Shell& shell, std::string_view filespec) {
  std::vector<Match> found;
  common::Run& run = shell.run();
  for (std::optional<std::string_view> match = common::find_first(run, filespec); match;
       match = common::find_next(run)) {
    found.push_back({std::string(*match), run.files.search.host_name(),
                     run.files.search.name_for_patterns()});
  }
  return found;
}

dos::DosResult<dos::HostName> resolve_source(Shell& shell, const Source& source) {
  if (source.host) return *source.host;
  return shell.run().files.names.resolve(source.name);
}

dos::DosResult<dos::HostName> resolve_destination(Shell& shell, const Destination& destination) {
  dos::DosNames& names = shell.run().files.names;
  if (!destination.host_leaf) return names.resolve(destination.name);
  dos::DosResult<dos::LookedUpName> found =
      names.look_up_host_leaf(folder_part(destination.name), *destination.host_leaf);
  if (!found) return dos::DosFailure{found.error()};
  return std::move(found->name);
}

// Where one source file goes when copied on its own; a target pattern is laid over
// `pattern_name`, the source's own name part or what its match gives for patterns.
std::string destination_name(Shell& shell, const std::optional<CopyName>& target,
                             std::string_view source, std::string_view pattern_name) {
  if (!target) return std::string(name_part(source));
  const std::string& name = target->name;
  if (kind_of(name) != Kind::kFile) return name;
  if (names_folder(shell, name)) {
    const char last = name.back();
    const bool separated = last == '\\' || last == '/' || last == ':';
    return name + (separated ? "" : "\\") + std::string(name_part(source));
  }
  if (has_wildcard(name_part(name))) {
    return std::string(folder_part(name)) + map_wildcard_name(name_part(name), pattern_name);
  }
  return name;
}

// Which host file a name stands for, a link followed; nullopt for a name without one.
std::optional<dos::HostFileInfo> identity_of(const dos::DosResult<dos::HostName>& host) {
  if (!host || !host->exists) return std::nullopt;
  struct stat st {};
  if (stat(host->path().c_str(), &st) != 0) return std::nullopt;
  return dos::HostFileInfo{.device = st.st_dev, .inode = st.st_ino};
}

// Keeps an /A source's bytes up to its first end mark.
dos::FilteredPiece up_to_end_mark(std::span<const std::uint8_t> piece) {
  const auto end = std::find(piece.begin(), piece.end(), kEndMark);
  return {static_cast<std::size_t>(end - piece.begin()), end != piece.end()};
}

// Copies sources into one destination, printing DOS's messages; true when it was written.
class Copier {
 public:
  // `confirm`: ask before a file that exists is overwritten.
  Copier(Shell& shell, bool confirm) : shell_(shell), confirm_(confirm) {}

  bool copy(std::vector<Source> sources, const Destination& destination, bool keep_stamp,
            bool show_names);

 private:
  // Takes out the sources that are the destination itself; false when the copy must stop.
  bool leave_out_destination(std::vector<Source>& sources, const Destination& destination);
  // The file the sources are written into, beside the destination; nullopt after a message.
  std::optional<dos::ReplacementFile> open_destination(const Destination& destination);
  bool transfer_all(const std::vector<Source>& sources, const Destination& destination,
                    bool show_names);
  // Sends the bytes to the destination; false when they could not all be written.
  bool put(std::span<const std::uint8_t> bytes);
  // One source's bytes, up to its first 1Ah when it is read as text.
  bool transfer(const Source& source);
  bool transfer_console();
  bool place(bool keep_stamp);
  // Whether an existing destination may be overwritten; asks while the user has not said All.
  // The source's name, when it is shown, comes before the question, and `show_names` is
  // cleared then.
  bool may_overwrite(const std::vector<Source>& sources, const Destination& destination,
                     bool& show_names);

  Shell& shell_;
  bool confirm_;
  Kind destination_kind_ = Kind::kFile;
  std::optional<dos::ReplacementFile> file_;
  std::optional<std::timespec> first_modified_;
};

bool Copier::put(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  switch (destination_kind_) {
    case Kind::kConsole:
      shell_.run().machine.console.write(bytes);
      return true;
    case Kind::kNull:
      return true;
    case Kind::kFile:
      return file_->write(bytes).ok();
  }
  return false;
}

bool Copier::transfer_console() {
  // The console as DOS reads it: typed lines with their echo, to the end mark (Ctrl-Z).
  std::string line;
  std::string text;
  bool after_cr = false;
  for (;;) {
    const screen::KeyCode key = shell_.read_key();
    if (key > 0xFF) continue;
    const char c = static_cast<char>(key);
    if (key == kEndMark) {
      shell_.print("^Z\r\n");
      break;
    }
    if (key == '\n' && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = key == '\r';
    if (key == '\r' || key == '\n') {
      shell_.print("\r\n");
      text += line + "\r\n";
      line.clear();
    } else if (key == screen::keys::kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        shell_.print("\b \b");
      }
    } else {
      line += c;
      shell_.print(std::string_view(&c, 1));
    }
  }
  text += line;
  return put({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool Copier::transfer(const Source& source) {
  if (source.kind == Kind::kConsole) return transfer_console();
  if (source.kind == Kind::kNull) return true;
  dos::DosNames& names = shell_.run().files.names;
  dos::DosResult<dos::HostName> host = resolve_source(shell_, source);
  if (!host || !host->exists) return false;
  dos::DosResult<dos::OpenFile> file = dos::open_file(names, *host, dos::Access::kRead);
  if (!file) return false;
  const dos::FileHandle close_source(file->handle);
  if (!first_modified_) first_modified_ = file->info.modified;
  const dos::CopyFilter filter = up_to_end_mark;
  // A break ends the command with the destination unplaced: as it was, or absent.
  const dos::BetweenPieces check = common::break_check_between_pieces(shell_.run());
  const dos::PourOptions options{source.ascii ? &filter : nullptr, nullptr, 0, &check};
  if (destination_kind_ == Kind::kFile) return file_->fill_from(file->handle, options).ok();
  const dos::ByteSink sink = [this](std::span<const std::uint8_t> bytes) {
    put(bytes);
    return dos::DosResult<std::size_t>(bytes.size());
  };
  return dos::pour(file->handle, sink, options).ok();
}

bool Copier::leave_out_destination(std::vector<Source>& sources,
                                   const Destination& destination) {
  const std::optional<dos::HostFileInfo> target =
      identity_of(resolve_destination(shell_, destination));
  if (!target) return true;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].kind != Kind::kFile) continue;
    const std::optional<dos::HostFileInfo> source = identity_of(resolve_source(shell_, sources[i]));
    if (!source || !source->same_file(*target)) continue;
    if (sources.size() == 1) {
      shell_.print_line("File cannot be copied onto itself");
      return false;
    }
    // The first source is read whole into the new file before the destination is replaced.
    if (i > 0) {
      shell_.print_line("Content of destination lost before copy");
      sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i--));
    }
  }
  return true;
}

std::optional<dos::ReplacementFile> Copier::open_destination(const Destination& destination) {
  dos::DosNames& names = shell_.run().files.names;
  dos::DosResult<dos::HostName> resolved = resolve_destination(shell_, destination);
  std::optional<dos::HostFileInfo> replaced;
  if (resolved && resolved->exists) {
    dos::DosResult<dos::HostFileInfo> existing = dos::check_target(*resolved);
    if (!existing) {
      shell_.print_line(existing.error() == dos::DosError::kAccessDenied ? "Access denied"
                                                                           : "File creation error");
      return std::nullopt;
    }
    replaced = *existing;
  }
  if (!resolved || resolved->leaf.empty()) {
    shell_.print_line("File creation error");
    return std::nullopt;
  }
  dos::DosResult<dos::ReplacementFile> opened =
      dos::ReplacementFile::open_beside(names, *resolved, replaced);
  if (!opened) {
    shell_.print_line("File creation error");
    return std::nullopt;
  }
  return std::move(*opened);
}

bool Copier::transfer_all(const std::vector<Source>& sources, const Destination& destination,
                          bool show_names) {
  for (const Source& source : sources) {
    if (show_names) shell_.print_line(source.name);
    if (!transfer(source)) {
      shell_.print_line(destination.kind == Kind::kFile ? "Insufficient disk space" : "Read error");
      return false;
    }
  }
  if (destination.ascii) {
    const std::uint8_t mark = kEndMark;
    if (!put({&mark, 1})) {
      shell_.print_line("Insufficient disk space");
      return false;
    }
  }
  return true;
}

bool Copier::place(bool keep_stamp) {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  const std::timespec stamp = keep_stamp && first_modified_ ? *first_modified_ : now;
  if (!file_->put_in_place(shell_.run().files.names, stamp)) {
    shell_.print_line("File creation error");
    return false;
  }
  return true;
}

bool Copier::may_overwrite(const std::vector<Source>& sources, const Destination& destination,
                           bool& show_names) {
  if (!confirm_) return true;
  const std::optional<dos::HostFileInfo> target =
      identity_of(resolve_destination(shell_, destination));
  if (!target) return true;
  // Appending to the first source ("copy a+b") overwrites nothing the user did not name.
  for (const Source& source : sources) {
    const std::optional<dos::HostFileInfo> id = identity_of(resolve_source(shell_, source));
    if (source.kind == Kind::kFile && id && id->same_file(*target)) return true;
  }
  if (show_names) {
    for (const Source& source : sources) shell_.print_line(source.name);
    show_names = false;
  }
  for (;;) {
    shell_.print("Overwrite " + dos::upper_ascii(destination.name) + " (Yes/No/All)?");
    const char answer = dos::upper_ascii(static_cast<char>(shell_.read_key() & 0xFF));
    if (answer != 'Y' && answer != 'N' && answer != 'A') {
      shell_.print("\r\n");
      continue;
    }
    shell_.print(std::string(1, answer) + "\r\n");
    if (answer == 'A') confirm_ = false;
    return answer != 'N';
  }
}

bool Copier::copy(std::vector<Source> sources, const Destination& destination, bool keep_stamp,
                  bool show_names) {
  destination_kind_ = destination.kind;
  first_modified_.reset();
  file_.reset();
  if (destination.kind == Kind::kFile) {
    if (!leave_out_destination(sources, destination)) return false;
    if (!may_overwrite(sources, destination, show_names)) return false;
    file_ = open_destination(destination);
    if (!file_) return false;
  } else if (destination.kind == Kind::kConsole) {
    // What the console holds back goes out before the copy.
    shell_.run().machine.console.flush();
  }
  const bool done = transfer_all(sources, destination, show_names) && (!file_ || place(keep_stamp));
  // A copy that was not put in place is removed now, not at the next one.
  file_.reset();
  return done;
}

// The destination named `name`; `from` is the source it is named after, if any.
Destination destination_of(std::string name, bool ascii, const Source* from = nullptr) {
  const Kind kind = kind_of(name);
  Destination destination{std::move(name), ascii, kind, std::nullopt};
  if (kind == Kind::kFile && from != nullptr && from->host &&
      from->host->leaf != name_part(from->name) &&
      dos::keeps_found_name(destination.name, name_part(from->name))) {
    destination.host_leaf = from->host->leaf;
  }
  return destination;
}

void report_count(Shell& shell, int copied) {
  std::string count = std::to_string(copied);
  if (count.size() < 9) count.insert(0, 9 - count.size(), ' ');
  shell.print_line(count + " file(s) copied");
}

// Every match of every source into one destination.
int join(Shell& shell, const CopyRequest& request) {
  std::vector<Source> files;
  std::string first_pattern_name;
  for (const CopyName& source : request.sources) {
    const bool ascii = source.ascii.value_or(true);
    if (kind_of(source.name) != Kind::kFile) {
      files.push_back({source.name, ascii, kind_of(source.name), std::nullopt});
      continue;
    }
    for (Match& match : matches_of(shell, source.name)) {
      if (files.empty()) first_pattern_name = match.pattern_name;
      files.push_back(source_of(std::move(match), ascii));
    }
  }
  if (files.empty()) {
    shell.print_line("File not found");
    return 0;
  }
  const Destination destination =
      request.target
          ? destination_of(destination_name(shell, request.target, files.front().name,
                                            files.front().host ? std::string_view(first_pattern_name)
                                                               : name_part(files.front().name)),
                           request.target->ascii.value_or(true), &files.front())
                     : destination_of(files.front().name, request.last_mode.value_or(true),
                                      &files.front());
  Copier copier(shell, request.confirm);
  return copier.copy(std::move(files), destination, false, true) ? 1 : 0;
}

// Each match of the one source into its own destination.
int copy_each(Shell& shell, const CopyRequest& request) {
  const CopyName& source = request.sources.front();
  const bool source_ascii = source.ascii.value_or(false);
  const bool destination_ascii = request.target && request.target->ascii.value_or(false);
  Copier copier(shell, request.confirm);
  if (kind_of(source.name) != Kind::kFile) {
    if (!request.target) {
      shell.print_line("File cannot be copied onto itself");
      return 0;
    }
    const Destination destination =
        destination_of(destination_name(shell, request.target, source.name, name_part(source.name)),
                       destination_ascii);
    const Source device{source.name, source_ascii, kind_of(source.name), std::nullopt};
    return copier.copy({device}, destination, false, false) ? 1 : 0;
  }
  std::vector<Match> matches = matches_of(shell, source.name);
  if (matches.empty()) {
    shell.print_line("File not found");
    return 0;
  }
  const bool show_names = has_wildcard(source.name) || names_folder(shell, source.name);
  int copied = 0;
  for (Match& match : matches) {
    const std::string to = destination_name(shell, request.target, match.name, match.pattern_name);
    Source from = source_of(std::move(match), source_ascii);
    const Destination destination = destination_of(to, destination_ascii, &from);
    if (copier.copy({from}, destination, true, show_names)) {
      ++copied;
    }
  }
  return copied;
}

}  // namespace

std::uint8_t command_copy(Shell& shell, std::string_view arguments) {
  const std::optional<CopyRequest> request = read_request(shell, arguments);
  if (!request) return kFailed;
  const CopyName& first = request->sources.front();
  const bool joins = request->sources.size() > 1 || (has_wildcard(first.name) && request->target &&
                                                     !has_wildcard(request->target->name) &&
                                                     !names_folder(shell, request->target->name));
  // One command: each folder it touches is looked up once, not once per file.
  const dos::FolderNames::Steady steady(shell.run().files.names.folders());
  const int copied = joins ? join(shell, *request) : copy_each(shell, *request);
  report_count(shell, copied);
  return copied > 0 ? kSucceeded : kFailed;
}

}  // namespace command
