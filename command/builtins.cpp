// The small builtins, the table of all of them, and the shell's output and keys. Messages are
// DOS's own words; every line ends CR LF.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "command/arguments.h"
#include "command/interpreter.h"
#include "command/prompt.h"
#include "command/shell.h"
#include "common/breaks.h"
#include "common/files.h"
#include "common/keys.h"
#include "common/programs.h"
#include "screen/cp437.h"
#include "dos/dos_files.h"
#include "dos/dos_folders.h"
#include "dos/drives.h"
#include "dos/file_handle.h"
#include "dos/search_path.h"

namespace command {

namespace {

// Several names share one handler (CD and CHDIR, DEL and ERASE, MD and MKDIR, RD and RMDIR, REN
// and RENAME), and the array size must match the number of entries.
constexpr std::array<Builtin, 34> kBuiltins = {{
    {"BREAK", command_break},     {"CALL", command_call},     {"CD", command_cd},
    {"CHDIR", command_cd},        {"CLS", command_cls},       {"COMMAND", command_command},
    {"COPY", command_copy},       {"CTTY", command_ctty},     {"DATE", command_date},
    {"DEL", command_del},         {"DIR", command_dir},       {"ECHO", command_echo},
    {"ERASE", command_del},       {"EXIT", command_exit},     {"FOR", command_for},
    {"GOTO", command_goto},       {"IF", command_if},         {"MD", command_md},
    {"MKDIR", command_md},        {"PATH", command_path},     {"PAUSE", command_pause},
    {"PROMPT", command_prompt},   {"RD", command_rd},         {"REM", command_rem},
    {"REN", command_ren},         {"RENAME", command_ren},    {"RMDIR", command_rd},
    {"SET", command_set},         {"SHIFT", command_shift},   {"TIME", command_time},
    {"TYPE", command_type},       {"VER", command_ver},       {"VERIFY", command_verify},
    {"VOL", command_vol},
}};

// PATH as DOS stores it, each folder in upper case; the host's form ("/usr/bin:/bin"), and a
// host folder in DOS's form, keep their letter case.
std::string path_spelling(std::string_view path) {
  // The host form is returned unchanged.
  if (dos::is_host_form(path)) return std::string(path);
  std::string spelled;
  // Each ";"-separated folder goes through dos_spelling; empty pieces keep their separators, so
  // "A;;B" still has both semicolons.
  while (true) {
    const std::size_t end = path.find(';');
    spelled += dos_spelling(path.substr(0, end));
    if (end == std::string_view::npos) break;
    spelled += ';';
    path.remove_prefix(end + 1);
  }
  return spelled;
}

std::string current_folder_name(Shell& shell) {
  return dos::dos_folder_name(shell.run().machine.environment, ".");
}

}  // namespace

void Shell::print(std::string_view bytes) {
  // Bytes go to the console as they are, with no translation.
  run_.machine.console.write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void Shell::print_line(std::string_view bytes) {
  print(bytes);
  print("\r\n");
}

screen::KeyCode Shell::read_key() {
  // The key comes back as whatever common::read_key left in the run's last exit code.
  common::read_key(run_);
  return run_.last_exit_code;
}

std::optional<screen::KeyCode> Shell::read_key_or_break() {
  // The console and the video are flushed first, so everything printed is on screen before the
  // wait.
  run_.machine.console.flush();
  run_.machine.video.flush();
  return run_.machine.keyboard.read_key();
}

void Shell::pause() {
  print("Press any key to continue . . .");
  read_key();
  print("\r\n");
}

std::span<const Builtin> builtins() { return kBuiltins; }

// The first character after ECHO is a separator and is dropped. "ECHO." therefore prints an empty
// line, and "ECHO.ON" prints "ON" rather than switching echo on.
std::uint8_t command_echo(Shell& shell, std::string_view arguments) {
  const bool blank_start =
      arguments.empty() || arguments.front() == ' ' || arguments.front() == '\t';
  const std::string_view text = arguments.empty() ? arguments : arguments.substr(1);
  // Only a blank start followed by blanks reports the echo state; "ECHO" alone reports it too.
  if (blank_start && trimmed(text).empty()) {
    shell.print_line(shell.echo_on ? "ECHO is on" : "ECHO is off");
    return kSucceeded;
  }
  if (blank_start && (common::text_equal_nocase(trimmed(text), "ON") ||
                      common::text_equal_nocase(trimmed(text), "OFF"))) {
    shell.echo_on = common::text_equal_nocase(trimmed(text), "ON");
    return kSucceeded;
  }
  // Anything else is printed as it stands, with its inner and trailing blanks kept.
  shell.print_line(text);
  return kSucceeded;
}

std::uint8_t command_ver(Shell& shell, std::string_view) {
  shell.print("\r\n" + std::string(kVersionLine) + "\r\n\r\n");
  return kSucceeded;
}

std::uint8_t command_cls(Shell& shell, std::string_view) {
  // This is the ANSI escape sequence that clears the screen.
  shell.print("\x1b[2J");
  return kSucceeded;
}

std::uint8_t command_exit(Shell& shell, std::string_view) {
  // EXIT only sets the flag and hands back the shell's exit code.
  shell.exit_requested = true;
  return shell.exit_code;
}

std::uint8_t command_cd(Shell& shell, std::string_view arguments) {
  const std::string_view target = argument_text(arguments);
  if (target.empty()) {
    shell.print_line(current_folder_name(shell));
    return kSucceeded;
  }
  // A bare "D:" prints the current folder when D is the current drive; for any other existing
  // drive it prints that drive's root, "D:\".
  if (target.size() == 2 && target[1] == ':') {
    const std::string here = current_folder_name(shell);
    if (here.size() >= 2 && dos::upper_ascii(here[0]) == dos::upper_ascii(target[0]) && here[1] == ':') {
      shell.print_line(here);
    } else if (!dos::drive_folder(shell.run().machine.environment, target[0])) {
      shell.print_line(kInvalidDrive);
      return kFailed;
    } else {
      shell.print_line(std::string(1, dos::upper_ascii(target[0])) + ":\\");
    }
    return kSucceeded;
  }
  // Any other argument changes the folder, and a failure shows one message whatever its cause.
  if (!dos::change_folder(shell.run().files.names, target)) {
    shell.print_line("Invalid directory");
    return kFailed;
  }
  return kSucceeded;
}

std::uint8_t command_md(Shell& shell, std::string_view arguments) {
  const std::string_view name = argument_text(arguments);
  if (name.empty()) {
    shell.print_line("Required parameter missing");
    return kFailed;
  }
  if (!dos::make_folder(shell.run().files.names, name)) {
    shell.print_line("Unable to create directory");
    return kFailed;
  }
  return kSucceeded;
}

std::uint8_t command_rd(Shell& shell, std::string_view arguments) {
  const std::string_view name = argument_text(arguments);
  if (name.empty()) {
    shell.print_line("Required parameter missing");
    return kFailed;
  }
  if (!dos::remove_folder(shell.run().files.names, name)) {
    shell.print_line("Invalid path, not directory,");
    shell.print_line("or directory not empty");
    return kFailed;
  }
  return kSucceeded;
}

namespace {

// /P is the only switch DEL knows, in either case.
bool known_del_switch(std::string_view text) { return text == "P" || text == "p"; }

// "C:\SUB\A.TXT,    Delete (Y/N)?" and a Y or an N.
bool confirm_delete(Shell& shell, std::string_view name) {
  // Keys other than Y or N, masked to their low byte, start a new line and ask again.
  for (;;) {
    shell.print(std::string(name) + ",    Delete (Y/N)?");
    const char answer = dos::upper_ascii(static_cast<char>(shell.read_key() & 0xFF));
    if (answer == 'Y' || answer == 'N') {
      shell.print(std::string(1, answer) + "\r\n");
      return answer == 'Y';
    }
    shell.print("\r\n");
  }
}

}  // namespace

std::uint8_t command_del(Shell& shell, std::string_view arguments) {
  std::string filespec;
  bool ask_each = false;
  for (const std::string& word : split_words(arguments)) {
    const WordSwitches taken = take_word_switches(word, known_del_switch);
    // A switch not understood deletes nothing.
    if (!taken.unknown.empty()) {
      shell.print_line(invalid_switch(taken.unknown));
      return kFailed;
    }
    // Any known switch on any word turns on asking for each file.
    ask_each = ask_each || !taken.switches.empty();
    if (taken.name.empty()) continue;
    if (!filespec.empty()) {
      shell.print_line("Too many parameters");
      return kFailed;
    }
    filespec = taken.name;
  }
  if (filespec.empty()) {
    shell.print_line("Required parameter missing");
    return kFailed;
  }
  common::Run& run = shell.run();
  // An existing folder named without a wildcard is emptied, so "DEL SUB" becomes "SUB\*.*".
  const bool names_folder = !has_wildcard(filespec) && filespec.back() != '\\' &&
                            filespec.back() != '/' && run.files.names.resolve_folder(filespec).ok();
  if (names_folder) filespec += "\\*.*";
  // A name ending in a slash or a drive colon means every file there: "A:" becomes "A:*.*".
  if (filespec.back() == '\\' || filespec.back() == '/' || filespec.back() == ':')
    filespec += "*.*";
  // A whole folder is only deleted after an answer that starts with Y. Any other answer returns
  // success with nothing deleted, and /P skips this question.
  if (name_part(filespec) == "*.*" && !ask_each) {
    shell.print_line("All files in directory will be deleted!");
    shell.print("Are you sure (Y/N)?");
    common::Text answer;
    common::input_line(run, answer);
    if (answer.empty() || dos::upper_ascii(answer[0]) != 'Y') return kSucceeded;
  }
  // The matches are taken first, so a question is asked of each before anything goes.
  std::vector<std::pair<std::string, dos::HostName>> matches;
  for (std::optional<std::string_view> match = common::find_first(run, filespec); match;
       match = common::find_next(run)) {
    matches.emplace_back(std::string(*match), run.files.search.host_name());
  }
  if (matches.empty()) {
    shell.print_line("File not found");
    return kFailed;
  }
  // The folder shown in each question comes from the first match, upper-cased; it is built only
  // when /P asks.
  const std::string shown_folder =
      ask_each ? dos::upper_ascii(dos::dos_folder_name(run.machine.environment,
                                                       matches.front().second.folder))
               : std::string();
  bool refused = false;
  for (const auto& [name, host] : matches) {
    const std::string leaf(name_part(name));
    if (ask_each &&
        !confirm_delete(shell, shown_folder + (shown_folder.ends_with('\\') ? "" : "\\") + leaf)) {
      continue;
    }
    // By the host name the search found, which needs no look-up again.
    if (!dos::delete_file(run.files.names, host)) {
      // A refusal does not stop the loop: the other files are still deleted, and the command fails
      // at the end.
      shell.print_line("Access denied - " + leaf);
      refused = true;
    }
  }
  return refused ? kFailed : kSucceeded;
}

std::uint8_t command_ren(Shell& shell, std::string_view arguments) {
  const std::vector<std::string> words = split_words(arguments);
  // REN needs exactly two words: the files and the new name.
  if (words.size() != 2) {
    shell.print_line("Invalid number of parameters");
    return kFailed;
  }
  // The new name may hold no folder; a name_part shorter than the word means it does.
  if (name_part(words[1]).size() != words[1].size()) {
    shell.print_line("Invalid parameter");
    return kFailed;
  }
  common::Run& run = shell.run();
  // The matches are taken first: renaming as the search goes could meet a new name again.
  // Each is renamed by its DOS name, the new name laid over what its match gives for patterns.
  std::vector<std::pair<std::string, std::string>> matches;
  for (std::optional<std::string_view> match = common::find_first(run, words[0]); match;
       match = common::find_next(run)) {
    matches.emplace_back(*match, run.files.search.name_for_patterns());
  }
  // No match counts as a failure, as does any single failed rename.
  bool failed = matches.empty();
  for (const auto& [from, pattern_name] : matches) {
    // The new name stays in the match's folder, built by map_wildcard_name from the second word
    // and the match's name for patterns.
    const std::string to =
        std::string(folder_part(from)) + map_wildcard_name(words[1], pattern_name);
    if (!dos::rename_file(run.files.names, from, to)) failed = true;
  }
  if (failed) {
    shell.print_line("Duplicate file name or File not found");
    return kFailed;
  }
  return kSucceeded;
}

std::uint8_t command_set(Shell& shell, std::string_view arguments) {
  // Blanks stay in the name and the value, as DOS keeps them: "SET A = x" names "A ".
  const std::string_view text = command_text(arguments);
  // With no arguments, each environment entry is listed, turned from UTF-8 to code page 437.
  if (trimmed(text).empty()) {
    for (std::string_view entry : shell.run().machine.environment.entries()) {
      shell.print_line(screen::cp437::from_utf8(entry));
    }
    return kSucceeded;
  }
  const std::size_t equals = text.find('=');
  // A missing "=" or an empty name is a syntax error.
  if (equals == std::string_view::npos || equals == 0) {
    shell.print_line("Syntax error");
    return kFailed;
  }
  // Only the name is upper-cased; the value is kept as typed.
  const std::string name = dos::upper_ascii(text.substr(0, equals));
  const std::string_view value = text.substr(equals + 1);
  shell.run().machine.environment.set(screen::cp437::to_utf8(name),
                                      screen::cp437::to_utf8(value));
  return kSucceeded;
}

std::uint8_t command_path(Shell& shell, std::string_view arguments) {
  const std::string_view text = argument_text(arguments);
  if (text.empty()) {
    // An unset or empty PATH prints "No Path".
    std::optional<std::string> path = common::env_lookup(shell.run(), "PATH");
    shell.print_line(path && !path->empty() ? "PATH=" + *path : std::string("No Path"));
    return kSucceeded;
  }
  shell.run().machine.environment.set(
      "PATH", text == ";" ? std::nullopt
                          : std::optional<std::string>(screen::cp437::to_utf8(path_spelling(text))));
  return kSucceeded;
}

std::uint8_t command_type(Shell& shell, std::string_view arguments) {
  const std::vector<std::string> words = split_words(arguments);
  if (words.empty()) {
    shell.print_line("Required parameter missing");
    return kFailed;
  }
  common::Run& run = shell.run();
  dos::DosResult<dos::Handle> file =
      has_wildcard(words.front())
          ? dos::DosResult<dos::Handle>(
                dos::DosFailure{dos::DosError::kFileNotFound})
          : dos::open_file(run.files.names, words.front(), dos::Access::kRead);
  if (!file) {
    shell.print_line("File not found - " + dos_spelling(words.front()));
    return kFailed;
  }
  // Closed on every way out, a break's too.
  const dos::FileHandle source(*file);
  // The file is copied in 16 KiB pieces, never held whole.
  std::array<std::uint8_t, 16384> buffer{};
  for (;;) {
    // Each piece is a console write: a break typed meanwhile ends the command, BREAK on or off.
    common::check_console_break(run);
    dos::DosResult<std::size_t> got = dos::read_handle(source.get(), buffer);
    // A failed read ends the output the same way as the end of the file.
    if (!got || *got == 0) break;
    const std::span<const std::uint8_t> bytes(buffer.data(), *got);
    // Text ends at its end mark: what follows a 1Ah is never shown.
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0x1A});
    run.machine.console.write(bytes.first(static_cast<std::size_t>(end - bytes.begin())));
    if (end != bytes.end()) break;
  }
  return kSucceeded;
}

std::uint8_t command_command(Shell& shell, std::string_view arguments) {
  // "command.com /c ver" names the same interpreter.
  for (std::string_view suffix : {".COM", ".EXE"}) {
    if (arguments.size() >= 4 && dos::upper_ascii(arguments.substr(0, 4)) == suffix) {
      arguments.remove_prefix(4);
    }
  }
  common::ProgramEnd end = common::execute(shell.run().machine, arguments, run);
  // An end by break is thrown on as the ProgramEnd itself, so it also ends the command that ran
  // COMMAND.
  if (end.kind == common::EndKind::kBreak) throw end;
  return end.exit_code;
}

}  // namespace command
