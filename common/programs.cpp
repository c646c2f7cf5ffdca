// Environment look-up, the program search of run_program, the interpreter of run_command, and
// the Ctrl-C flag. Names are tried in the run's 64-byte work path, as the file search uses it, so
// a program path that would not fit is simply not tried. DOS answers function 4Dh only once per
// ended program, so after a start that failed the last exit code reads 0.
#include "common/programs.h"

#include "common/screen.h"

#include <algorithm>

#include "common/breaks.h"
#include "common/text.h"
#include "dos/command_tail.h"
#include "dos/dos_name.h"
#include "screen/cp437.h"

namespace common {

namespace {

using dos::ExitWord;
using dos::FileControlBlock;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view up_to_cr(std::string_view text) { return text.substr(0, text_length(text)); }

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::optional<ExitWord> start(Run& run, const dos::HostName& program, std::string_view tail) {
  flush_output(run);
  dos::ProgramStart request{program, std::string(tail.substr(0, dos::kMaxCommandTail)),
                            run.first_block, run.second_block, run.machine.environment};
  dos::DosResult<ExitWord> word = run.machine.programs.load_and_execute(request);
  if (!word) return std::nullopt;
  return *word;
}

std::optional<ExitWord> start_file(Run& run, std::string_view path, std::string_view tail) {
  dos::DosResult<dos::HostName> file = dos::find_program_file(run.files.names, path);
  if (!file) return std::nullopt;
  return start(run, *file, tail);
}

// Tries the program path in the work path: without an extension as .com and then .exe; never
// a batch file. Only the file's own name is looked at for its dot, so a folder such as
// C:\MY.DIR does not stand for the extension of what it holds.
std::optional<ExitWord> try_program_path(Run& run, std::string_view tail) {
  WorkPath& path = run.files.work_path;
  const std::string_view whole = path.view();
  const std::size_t name_at = dos::name_part_start(whole);
  const std::size_t dot = whole.find('.', name_at);
  if (dot == std::string_view::npos) {
    const std::size_t size = path.size();
    for (std::string_view extension : {".com", ".exe"}) {
      path.truncate(size);
      if (!path.append(extension)) continue;
      const std::string tried(path.view());
      if (std::optional<ExitWord> word = start_file(run, tried, tail)) return word;
    }
    path.truncate(size);
    return std::nullopt;
  }
  const std::string_view extension = whole.substr(dot + 1);
  if (extension.size() >= 3 && dos::upper_ascii(extension[0]) == 'B' && dos::upper_ascii(extension[1]) == 'A' &&
      dos::upper_ascii(extension[2]) == 'T') {
    return std::nullopt;
  }
  const std::string tried(whole);
  return start_file(run, tried, tail);
}

}  // namespace

bool is_internal_command(std::string_view name) {
  static constexpr std::string_view kInternal[] = {
      "BREAK", "CALL",  "CD",    "CHDIR", "CLS",  "COMMAND", "COPY",   "CTTY", "DATE",
      "DEL",   "DIR",   "ECHO",  "ERASE", "EXIT", "FOR",     "GOTO",   "IF",   "MD",
      "MKDIR", "PATH",  "PAUSE", "PROMPT", "RD",  "REM",     "REN",    "RENAME", "RMDIR",
      "SET",   "SHIFT", "TIME",  "TYPE",  "VER",  "VERIFY",  "VOL"};
  for (std::string_view internal : kInternal) {
    if (text_equal_nocase(name, internal)) return true;
  }
  return false;
}

namespace {

// A host executable named exactly `name`, as the interpreter would find it: with its folder
// when it has one, else along PATH and then in the suite's own folder (never the current
// folder without a folder named). Started here, the tail reaches it as its words: handed to
// the interpreter, the tail would be read again as a command line.
std::optional<ExitWord> try_host_executable(Run& run, std::string_view name,
                                            std::string_view tail) {
  auto try_path = [&](const std::string& path) -> std::optional<ExitWord> {
    dos::DosResult<dos::HostName> file = dos::find_program_file(run.files.names, path);
    if (!file || !dos::is_host_executable(*file)) return std::nullopt;
    return start(run, *file, tail);
  };
  if (name.empty() || name.find('.') != std::string_view::npos) return std::nullopt;
  // COMMAND is the command interpreter, as DOS finds COMMAND.COM: started with the tail as
  // its own command line (RunDOS), which it then reads with DOS's meaning.
  if (text_equal_nocase(name, "COMMAND")) {
    dos::DosResult<dos::HostName> interpreter = command_interpreter(run);
    if (!interpreter) return std::nullopt;
    return start(run, *interpreter, tail);
  }
  // The interpreter's own commands come before any program of their name (/usr/bin/date).
  if (is_internal_command(name)) return std::nullopt;
  if (name.find_first_of("\\/:") != std::string_view::npos) return try_path(std::string(name));
  const std::optional<std::string> path_variable = env_lookup(run, "PATH");
  for (const std::string& folder : path_folders(path_variable.value_or(""))) {
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    if (auto word = try_path(folder + (separated ? "" : "\\") + std::string(name))) return word;
  }
  const std::string suite = dos::executable_folder();
  if (suite.empty()) return std::nullopt;
  return try_path(suite + "/" + std::string(name));
}

// The tail as the interpreter must read it when it gets the tail only to find the program
// (a batch file, or nothing at all): every "|", "<" and ">" that would pipe or redirect is put
// between double quotes, which the interpreter and the program's word splitting both drop, so
// they stay characters of the program's words.
std::string words_only(std::string_view tail) {
  std::string out;
  bool quoted = false;
  for (char c : tail) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '|' || c == '<' || c == '>')) {
      out += '"';
      out += c;
      out += '"';
    } else {
      out += c;
    }
  }
  return out;
}

void take_exit_word(Run& run, std::optional<ExitWord> word) {
  run.last_exit_code = word.value_or(0);
}

}  // namespace

std::optional<std::string> env_lookup(Run& run, std::string_view name) {
  name = name.substr(0, name.find('\0'));
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  for (std::string_view entry : run.machine.environment.entries()) {
    if (entry.size() <= name.size() || entry[name.size()] != '=') continue;
    if (dos::equal_ignoring_case(name, entry.substr(0, name.size()))) {
      return screen::cp437::from_utf8(entry.substr(name.size() + 1));
    }
  }
  return std::nullopt;
}

dos::DosResult<dos::HostName> command_interpreter(Run& run) {
  std::optional<std::string> comspec = env_lookup(run, "COMSPEC");
  if (!comspec || comspec->empty()) {
    dos::HostName ours = run.machine.programs.default_interpreter();
    if (!ours.exists) return dos::DosFailure{dos::DosError::kFileNotFound};
    return ours;
  }
  std::string_view value = *comspec;
  value = value.substr(0, value.find(' '));
  dos::DosResult<dos::HostName> file =
      dos::find_program_file(run.files.names, value);
  if (file || value.find('/') == std::string_view::npos) return file;
  return dos::find_program_file(run.files.names, value.substr(0, value.find('/')));
}

void run_command(Run& run, std::string_view tail) {
  check_break(run);
  dos::DosResult<dos::HostName> interpreter = command_interpreter(run);
  if (!interpreter) {
    take_exit_word(run, std::nullopt);
    return;
  }
  take_exit_word(run, start(run, *interpreter, up_to_cr(tail)));
}

void run_program(Run& run, std::string_view name, std::string_view tail) {
  check_break(run);
  name = name.substr(0, name.find('\0'));
  tail = without_trailing_blanks(up_to_cr(tail));
  fill_file_control_blocks(tail, run.first_block, run.second_block);

  WorkPath& path = run.files.work_path;
  if (path.assign(name)) {
    if (std::optional<ExitWord> word = try_program_path(run, tail))
      return take_exit_word(run, word);
  }
  const std::optional<std::string> path_variable = env_lookup(run, "PATH");
  for (const std::string& folder : path_folders(path_variable.value_or(""))) {
    if (!path.assign(folder)) continue;
    if (folder.back() != '\\' && folder.back() != '/' && !path.append("\\")) continue;
    if (!path.append(name)) continue;
    if (std::optional<ExitWord> word = try_program_path(run, tail))
      return take_exit_word(run, word);
  }

  if (std::optional<ExitWord> word = try_host_executable(run, name, tail)) {
    return take_exit_word(run, word);
  }

  std::string interpreter_tail = "/C ";
  interpreter_tail += name;
  interpreter_tail += ' ';
  interpreter_tail += words_only(tail);
  run_command(run, interpreter_tail);
}

void set_break(Run& run, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (text_equal_nocase(text, "ON")) set_break_checking(run, true);
  if (text_equal_nocase(text, "OFF")) set_break_checking(run, false);
}

void set_break_checking(Run& run, bool on) { run.machine.programs.set_break_checking(on); }

FileControlBlock file_control_block(std::string_view word) {
  FileControlBlock block;
  if (word.size() >= 2 && word[1] == ':' && is_letter(word[0])) {
    block.drive = static_cast<std::uint8_t>(dos::upper_ascii(word[0]) - 'A' + 1);
    word.remove_prefix(2);
  }
  const std::size_t dot = word.find('.');
  const std::string_view name = word.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : word.substr(dot + 1);
  for (std::size_t i = 0; i < std::min(name.size(), block.name.size()); ++i) {
    block.name[i] = dos::upper_ascii(name[i]);
  }
  for (std::size_t i = 0; i < std::min(extension.size(), block.extension.size()); ++i) {
    block.extension[i] = dos::upper_ascii(extension[i]);
  }
  return block;
}

void fill_file_control_blocks(std::string_view tail, FileControlBlock& first,
                              FileControlBlock& second) {
  std::string_view words[2];
  std::size_t found = 0;
  std::size_t i = 0;
  while (found < 2) {
    while (i < tail.size() && tail[i] == ' ') ++i;
    if (i >= tail.size()) break;
    const std::size_t end = std::min(tail.find(' ', i), tail.size());
    words[found++] = tail.substr(i, end - i);
    i = end;
  }
  first = file_control_block(words[0]);
  second = file_control_block(words[1]);
}

}  // namespace common
