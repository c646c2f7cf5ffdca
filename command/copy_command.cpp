// COPY: one file, every match of a wildcard, or several sources joined with "+" (or a wildcard
// joined into one named file) into one destination. /A and /B apply to the name before them and
// every name after, until the next: an /A source ends at its first 1Ah, an /A destination gets
// one 1Ah at its end. A join reads its sources as text unless told otherwise, a plain copy as
// binary. A single file's copy keeps its date and time; a joined file is stamped now. The
// destination is written beside its name and put in place when complete, so a copy cut short
// never leaves half a file, and appending to the first source ("copy a+b") reads it whole first.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "command/arguments.h"
#include "command/shell.h"
#include "common/files.h"
#include "dos/dos_files.h"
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
};

enum class Kind : std::uint8_t { kFile, kConsole, kNull };

Kind kind_of(std::string_view name) {
  if (is_device(name, "CON")) return Kind::kConsole;
  if (is_device(name, "NUL")) return Kind::kNull;
  return Kind::kFile;
}

struct Source {
  std::string name;
  bool ascii = false;
  Kind kind = Kind::kFile;
};

struct Destination {
  std::string name;
  bool ascii = false;
  Kind kind = Kind::kFile;
};

// Words as split_words gives them, with "+" a word of its own outside quotes.
std::vector<std::string> copy_words(std::string_view arguments) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  auto finish = [&] {
    if (in_word) words.push_back(word);
    word.clear();
    in_word = false;
  };
  for (char c : arguments) {
    if (c == '"') {
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == ',' || c == ';')) {
      finish();
    } else if (!quoted && c == '+') {
      finish();
      words.emplace_back("+");
    } else {
      word += c;
      in_word = true;
    }
  }
  finish();
  return words;
}

std::optional<CopyRequest> read_request(Shell& shell, std::string_view arguments) {
  std::vector<CopyName> names;
  std::optional<bool> mode;
  bool joined = false;
  for (const std::string& word : copy_words(arguments)) {
    if (word == "+") {
      joined = !names.empty();
      continue;
    }
    const NameAndSwitches taken = take_switches(word, "ABV");
    if (taken.name.size() == 2 && taken.name[0] == '/') {
      shell.print_line("Invalid parameter");
      return std::nullopt;
    }
    if (!taken.name.empty()) {
      names.push_back({taken.name, mode, joined});
      joined = false;
    }
    for (char letter : taken.switches) {
      if (letter == 'V') continue;  // every write is checked by the host already
      mode = letter == 'A';
      if (!names.empty()) names.back().ascii = mode;
    }
  }
  if (names.empty()) {
    shell.print_line("Invalid number of parameters");
    return std::nullopt;
  }
  CopyRequest request;
  request.last_mode = mode;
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

std::vector<std::string> matches_of(Shell& shell, std::string_view filespec) {
  std::vector<std::string> found;
  common::Run& run = shell.run();
  for (std::optional<common::Text> match = common::find_first(run, filespec); match;
       match = common::find_next(run)) {
    found.emplace_back(match->view());
  }
  return found;
}

// Where one source file goes when copied on its own.
std::string destination_name(Shell& shell, const std::optional<CopyName>& target,
                             std::string_view source) {
  if (!target) return std::string(name_part(source));
  const std::string& name = target->name;
  if (kind_of(name) != Kind::kFile) return name;
  if (names_folder(shell, name)) {
    const char last = name.back();
    const bool separated = last == '\\' || last == '/' || last == ':';
    return name + (separated ? "" : "\\") + std::string(name_part(source));
  }
  if (has_wildcard(name_part(name))) {
    return std::string(folder_part(name)) + map_wildcard_name(name_part(name), name_part(source));
  }
  return name;
}

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity_of(Shell& shell, std::string_view dos_name) {
  dos::DosResult<dos::HostName> host = shell.run().files.names.resolve(dos_name);
  if (!host || !host->exists) return std::nullopt;
  struct stat st {};
  if (stat(host->path().c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// Copies sources into one destination, printing DOS's messages; true when it was written.
class Copier {
 public:
  explicit Copier(Shell& shell) : shell_(shell) {}

  bool copy(std::vector<Source> sources, const Destination& destination, bool keep_stamp,
            bool show_names);

 private:
  // Sends the bytes to the destination; false when they could not all be written.
  bool put(std::span<const std::uint8_t> bytes);
  // One source's bytes, up to its first 1Ah when it is read as text.
  bool transfer(const Source& source);
  bool transfer_console();

  Shell& shell_;
  Kind destination_kind_ = Kind::kFile;
  dos::Handle destination_handle_ = -1;
  std::optional<std::timespec> first_modified_;
  std::array<std::uint8_t, 32768> buffer_{};
};

bool Copier::put(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  switch (destination_kind_) {
    case Kind::kConsole:
      shell_.run().machine.console.write(bytes);
      return true;
    case Kind::kNull:
      return true;
    case Kind::kFile: {
      dos::DosResult<std::size_t> written = dos::write_handle(destination_handle_, bytes);
      return written && *written == bytes.size();
    }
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
  dos::DosResult<dos::HostName> host = shell_.run().files.names.resolve(source.name);
  if (!host || !host->exists) return false;
  dos::DosResult<dos::OpenFile> file =
      dos::open_file(*host, dos::Access::kRead);
  if (!file) return false;
  if (!first_modified_) first_modified_ = file->info.modified;
  bool done = false;
  bool ok = true;
  while (!done && ok) {
    dos::DosResult<std::size_t> got = dos::read_handle(file->handle, buffer_);
    if (!got) {
      ok = false;
      break;
    }
    if (*got == 0) break;
    std::span<const std::uint8_t> bytes(buffer_.data(), *got);
    if (source.ascii) {
      const auto end = std::find(bytes.begin(), bytes.end(), kEndMark);
      done = end != bytes.end();
      bytes = bytes.first(static_cast<std::size_t>(end - bytes.begin()));
    }
    ok = put(bytes);
  }
  static_cast<void>(dos::close_handle(file->handle));
  return ok;
}

bool Copier::copy(std::vector<Source> sources, const Destination& destination, bool keep_stamp,
                  bool show_names) {
  destination_kind_ = destination.kind;
  first_modified_.reset();
  std::optional<dos::ReplacementFile> file;
  dos::DosNames& names = shell_.run().files.names;
  std::optional<dos::HostName> host;

  if (destination.kind == Kind::kFile) {
    const std::optional<Identity> target = identity_of(shell_, destination.name);
    if (target) {
      for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].kind != Kind::kFile || identity_of(shell_, sources[i].name) != target) {
          continue;
        }
        if (sources.size() == 1) {
          shell_.print_line("File cannot be copied onto itself");
          return false;
        }
        if (i > 0) {
          shell_.print_line("Content of destination lost before copy");
          sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i--));
        }
      }
    }
    dos::DosResult<dos::HostName> resolved = names.resolve(destination.name);
    std::optional<dos::HostFileInfo> replaced;
    if (resolved && resolved->exists) {
      dos::DosResult<dos::OpenFile> existing =
          dos::open_file(*resolved, dos::Access::kWrite);
      if (!existing) {
        shell_.print_line(existing.error() == dos::DosError::kAccessDenied
                              ? "Access denied"
                              : "File creation error");
        return false;
      }
      replaced = existing->info;
      static_cast<void>(dos::close_handle(existing->handle));
    }
    if (!resolved || resolved->leaf.empty()) {
      shell_.print_line("File creation error");
      return false;
    }
    dos::DosResult<dos::ReplacementFile> opened =
        dos::ReplacementFile::open_beside(names, *resolved, replaced);
    if (!opened) {
      shell_.print_line("File creation error");
      return false;
    }
    file.emplace(std::move(*opened));
    destination_handle_ = file->handle();
    host = *resolved;
  } else if (destination.kind == Kind::kConsole) {
    // What the console holds back goes out before the copy.
    shell_.run().machine.console.flush();
  }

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
  if (!file) return true;
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  const std::timespec stamp = keep_stamp && first_modified_ ? *first_modified_ : now;
  if (!file->put_in_place(names, stamp)) {
    shell_.print_line("File creation error");
    return false;
  }
  return true;
}

Destination destination_of(std::string name, bool ascii) {
  const Kind kind = kind_of(name);
  return {std::move(name), ascii, kind};
}

void report_count(Shell& shell, int copied) {
  std::string count = std::to_string(copied);
  if (count.size() < 9) count.insert(0, 9 - count.size(), ' ');
  shell.print_line(count + " File(s) copied");
}

// Every match of every source into one destination.
int join(Shell& shell, const CopyRequest& request) {
  std::vector<Source> files;
  for (const CopyName& source : request.sources) {
    const bool ascii = source.ascii.value_or(true);
    if (kind_of(source.name) != Kind::kFile) {
      files.push_back({source.name, ascii, kind_of(source.name)});
      continue;
    }
    for (std::string& match : matches_of(shell, source.name)) {
      files.push_back({std::move(match), ascii, Kind::kFile});
    }
  }
  if (files.empty()) {
    shell.print_line("File not found");
    return 0;
  }
  const Destination destination =
      request.target ? destination_of(destination_name(shell, request.target, files.front().name),
                                      request.target->ascii.value_or(true))
                     : destination_of(files.front().name, request.last_mode.value_or(true));
  Copier copier(shell);
  return copier.copy(std::move(files), destination, false, true) ? 1 : 0;
}

// Each match of the one source into its own destination.
int copy_each(Shell& shell, const CopyRequest& request) {
  const CopyName& source = request.sources.front();
  const bool source_ascii = source.ascii.value_or(false);
  const bool destination_ascii = request.target && request.target->ascii.value_or(false);
  Copier copier(shell);
  if (kind_of(source.name) != Kind::kFile) {
    if (!request.target) {
      shell.print_line("File cannot be copied onto itself");
      return 0;
    }
    const Destination destination =
        destination_of(destination_name(shell, request.target, source.name), destination_ascii);
    return copier.copy({{source.name, source_ascii, kind_of(source.name)}}, destination, false,
                       false)
               ? 1
               : 0;
  }
  const std::vector<std::string> matches = matches_of(shell, source.name);
  if (matches.empty()) {
    shell.print_line("File not found");
    return 0;
  }
  const bool show_names = has_wildcard(source.name) || names_folder(shell, source.name);
  int copied = 0;
  for (const std::string& match : matches) {
    const Destination destination =
        destination_of(destination_name(shell, request.target, match), destination_ascii);
    if (copier.copy({{match, source_ascii, Kind::kFile}}, destination, true, show_names)) {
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
  const int copied = joins ? join(shell, *request) : copy_each(shell, *request);
  report_count(shell, copied);
  return copied > 0 ? kSucceeded : kFailed;
}

}  // namespace command
