// Reading the line, pointing the standard handles for each stage, and finding what a command
// name stands for: a builtin, one of DOS's filters (FIND, SORT, MORE), a DOS program image, or a
// host executable. A pipe is a temporary file between two stages, which run one after the other
// as under DOS, so builtins, filters, .COM images and host programs can stand on either side of
// it alike; a stage's output reaches the file through the interpreter (PipeFile), which so sees a
// full disk and ends the line there. Once a command whose output went into a file has ended, the
// console says whether the file took it all.
#include "command/interpreter.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "command/arguments.h"
#include "command/batch_script.h"
#include "command/command_line.h"
#include "command/filters.h"
#include "command/pipe_file.h"
#include "command/prompt.h"
#include "common/about.h"
#include "common/numbers.h"
#include "common/programs.h"
#include "common/screen.h"
#include "dos/command_tail.h"
#include "dos/dos_files.h"
#include "dos/dos_folders.h"
#include "dos/drives.h"
#include "dos/file_handle.h"
#include "dos/redirection.h"
#include "dos/programs.h"

namespace command {

namespace {

using dos::Handle;

constexpr Handle kStandardInput = 0;

bool ends_builtin_name(char c) {
  return c == ' ' || c == '\t' || c == '/' || c == '.' || c == '\\' || c == ',' || c == ';' ||
         c == '=' || c == '+' || c == '[' || c == ']' || c == '"';
}

// The builtin a command starts with: its name, then the end or a character that ends a name
// ("echo.", "cd..", "dir/w").
const Builtin* builtin_named(std::string_view text) {
  for (const Builtin& builtin : builtins()) {
    const std::string_view name = builtin.name;
    if (text.size() < name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = dos::upper_ascii(text[i]) == name[i];
    if (same && (text.size() == name.size() || ends_builtin_name(text[name.size()]))) {
      return &builtin;
    }
  }
  return nullptr;
}

dos::DosResult<Handle> open_null(dos::Access access) {
  dos::DosResult<dos::OpenFile> file =
      dos::open_file(dos::HostName{"/dev", "null", true}, access);
  if (!file) return dos::DosFailure{file.error()};
  return file->handle;
}

dos::DosResult<Handle> open_input(common::Run& run, const std::string& name) {
  if (is_device(name, "NUL")) return open_null(dos::Access::kRead);
  return dos::open_file(run.files.names, name, dos::Access::kRead);
}

dos::DosResult<Handle> open_output(common::Run& run, const std::string& name, bool append) {
  if (is_device(name, "NUL")) return open_null(dos::Access::kWrite);
  if (append) return dos::open_to_append(run.files.names, name);
  return dos::create_file(run.files.names, name);
}

// How many batch files may be under way, each calling the next.
constexpr std::size_t kMaxCalls = 32;

enum class ProgramKind : std::uint8_t { kProgram, kBatch };

struct FoundProgram {
  dos::HostName file;
  ProgramKind kind;
};

bool extension_is(std::string_view path, std::string_view extension) {
  const std::string_view leaf = name_part(path);
  const std::size_t dot = leaf.rfind('.');
  return dot != std::string_view::npos &&
         dos::equal_ignoring_case(leaf.substr(dot + 1), extension);
}

// A DOS program image (.COM, .EXE), a batch file, or, where `host_allowed`, a host executable.
std::optional<FoundProgram> try_program(common::Run& run, const std::string& path,
                                        bool host_allowed) {
  dos::DosResult<dos::HostName> file = dos::find_program_file(run.files.names, path);
  if (!file) return std::nullopt;
  if (extension_is(path, "BAT")) return FoundProgram{*file, ProgramKind::kBatch};
  if (extension_is(path, "COM") || extension_is(path, "EXE")) {
    return FoundProgram{*file, ProgramKind::kProgram};
  }
  if (host_allowed && dos::is_host_executable(*file)) {
    return FoundProgram{*file, ProgramKind::kProgram};
  }
  return std::nullopt;
}

std::optional<FoundProgram> try_in_folder(common::Run& run, const std::string& prefix,
                                          std::string_view name, bool host_allowed) {
  const std::string path = prefix + std::string(name);
  if (name_part(name).find('.') != std::string_view::npos) {
    return try_program(run, path, host_allowed);
  }
  for (std::string_view extension : {".COM", ".EXE", ".BAT"}) {
    if (auto found = try_program(run, path + std::string(extension), false)) return found;
  }
  if (host_allowed) return try_program(run, path, true);
  return std::nullopt;
}

// DOS's search (FIND, SORT and MORE stand between the current folder and PATH: see
// command/filters.h and run_external): a name with a folder only there; else the current
// directory (for DOS images only: a host executable in it runs when named with its folder,
// ".\prog", as a Unix shell has it, so no file dropped into a folder ever stands in for a
// command), then PATH in order, and last the folder the suite is installed in and its data
// folder, so its programs always find one another and the files installed with them.
std::optional<FoundProgram> find_program(common::Run& run, std::string_view name) {
  if (name.find_first_of("\\/:") != std::string_view::npos) {
    return try_in_folder(run, "", name, true);
  }
  if (auto found = try_in_folder(run, "", name, false)) return found;
  const std::optional<std::string> path = common::env_lookup(run, "PATH");
  for (const std::string& folder : common::path_folders(path.value_or(""))) {
    const bool separated = folder.back() == '\\' || folder.back() == '/';
    if (auto found = try_in_folder(run, separated ? folder : folder + "\\", name, true)) {
      return found;
    }
  }
  for (const std::string& suite : {dos::executable_folder(), dos::data_folder()}) {
    if (suite.empty()) continue;
    if (auto found = try_in_folder(run, suite + "/", name, true)) return found;
  }
  return std::nullopt;
}

// `COMMAND /?` (or --help, --version) that this interpreter runs itself, at its prompt or in a
// batch file, is answered as DOS output, which `>` redirects; from a host shell host_main has
// answered before the interpreter starts.
bool answer_question(common::Run& run) {
  const common::ProgramAbout* about = common::program_about(dos::kInterpreterFile);
  const std::optional<std::string> text =
      about ? common::answer(*about, common::question_in(run.command_tail)) : std::nullopt;
  if (!text) return false;
  std::string lines;
  for (char c : *text) {
    if (c == '\n') lines.push_back('\r');
    lines.push_back(c);
  }
  run.machine.console.write({reinterpret_cast<const std::uint8_t*>(lines.data()), lines.size()});
  return true;
}

// DOS's interpreter puts COMSPEC in the environment it gives its programs, so "%COMSPEC% /C"
// runs it again; one the host set is kept.
void name_interpreter(common::Run& run) {
  const std::optional<std::string> comspec = common::env_lookup(run, "COMSPEC");
  if (comspec && !comspec->empty()) return;
  const dos::HostName self = run.machine.programs.default_interpreter();
  if (self.exists) run.machine.environment.set("COMSPEC", self.path());
}

}  // namespace

std::optional<std::string_view> line_of_tail(std::string_view tail) {
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i + 1 < tail.size() && tail[i] == '/' && dos::upper_ascii(tail[i + 1]) == 'C') {
      std::string_view line = tail.substr(i + 2);
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      return line.substr(0, line.find('\r'));
    }
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
  }
  return std::nullopt;
}

void run(common::Run& run) {
  common::set_dos_output(run);
  if (answer_question(run)) {
    common::end_with_code(run, "0");
    return;
  }
  const std::optional<std::string_view> line = line_of_tail(run.command_tail);
  if (line && run.tail_too_long) {
    // The tail DOS passes holds 126 bytes: what was given past them is not run.
    common::print_text(run, kLineTooLong);
    common::print_text(run, "\r\n");
    common::exit_with_code(run, common::number_text(kFailed));
    return;
  }
  name_interpreter(run);
  Interpreter interpreter(run);
  const std::uint8_t code = line ? interpreter.execute(*line) : interpreter.interact();
  common::exit_with_code(run, common::number_text(code));
}

std::uint8_t Interpreter::execute(std::string_view line) {
  shell_.exit_code = run_line(line);
  return shell_.exit_code;
}

std::uint8_t Interpreter::interact() {
  common::Run& run = shell_.run();
  shell_.at_prompt = true;
  while (!shell_.exit_requested) {
    run.machine.programs.dos_idle();
    if (shell_.echo_on) shell_.print(prompt());
    const std::optional<std::string> line = editor_.read_line(shell_);
    if (!line) {
      if (run.machine.keyboard.input_ended()) break;
      continue;
    }
    if (editor_.too_long()) {
      shell_.print_line(kLineTooLong);
      shell_.exit_code = kFailed;
      continue;
    }
    try {
      execute(*line);
    } catch (const common::ProgramEnd& end) {
      // A program ended by Ctrl-C, or a key read met one: back to the prompt.
      if (end.kind != common::EndKind::kBreak) throw;
      if (run.machine.keyboard.input_ended()) break;
    }
    if (shell_.echo_on && !shell_.exit_requested && !trimmed(*line).empty()) {
      shell_.print("\r\n");
    }
  }
  return shell_.exit_code;
}

void Interpreter::echo_command(std::string_view text) {
  shell_.print("\r\n" + prompt());
  shell_.print_line(text);
}

std::string Interpreter::prompt() {
  common::Run& run = shell_.run();
  const std::optional<std::string> spec = common::env_lookup(run, "PROMPT");
  const PromptFacts facts{dos::dos_folder_name(run.machine.environment, "."), run.machine.clock.date(),
                          run.machine.clock.time()};
  return prompt_text(spec && !spec->empty() ? *spec : std::string(kDefaultPrompt), facts);
}

std::uint8_t Interpreter::run_line(std::string_view line) {
  const std::optional<CommandLine> parsed = parse_command_line(line);
  if (!parsed) {
    shell_.print_line("Syntax error");
    return shell_.exit_code = kFailed;
  }
  common::Run& run = shell_.run();
  dos::FileHandle previous;  // the output of the stage before, for this one to read
  for (std::size_t i = 0; i < parsed->stages.size(); ++i) {
    const Stage& stage = parsed->stages[i];
    std::unique_ptr<PipeFile> pipe;
    if (i + 1 < parsed->stages.size()) {
      dos::DosResult<std::unique_ptr<PipeFile>> created = PipeFile::create();
      if (!created) {
        shell_.print_line("Intermediate file error during pipe");
        return shell_.exit_code = kFailed;
      }
      pipe = std::move(*created);
    }

    dos::FileHandle input;
    const Redirections& redirections = stage.redirections;
    if (redirections.input && is_device(*redirections.input, "CON")) {
      // The console is where standard input already is.
    } else if (redirections.input) {
      dos::DosResult<Handle> file = open_input(run, *redirections.input);
      if (!file) {
        shell_.print_line("File not found");
        return shell_.exit_code = kFailed;
      }
      input = dos::FileHandle(*file);
    } else if (previous.open()) {
      static_cast<void>(dos::rewind_handle(previous.get()));
      input = std::move(previous);
    }
    dos::FileHandle output;
    Handle output_to = pipe ? pipe->writer() : -1;
    if (redirections.output && is_device(*redirections.output, "CON")) {
      output_to = -1;
    } else if (redirections.output) {
      dos::DosResult<Handle> file =
          open_output(run, *redirections.output, redirections.append);
      if (!file) {
        shell_.print_line("File creation error");
        return shell_.exit_code = kFailed;
      }
      output = dos::FileHandle(*file);
      output_to = output.get();
    }

    dos::DosError lost = dos::DosError::kNone;
    {
      // Should the host refuse to point a handle, the command's data stays where it was.
      std::optional<dos::RedirectedHandle> pointed_input;
      std::optional<dos::RedirectedHandle> pointed_output;
      if (input.open()) pointed_input.emplace(run.machine.console, kStandardInput, input.get());
      if (output_to >= 0) {
        pointed_output.emplace(run.machine.console, dos::kStandardOutput, output_to);
      }
      shell_.exit_code = run_command(stage.text, false);
      if (output.open()) {
        run.machine.console.flush();
        lost = run.machine.console.output_failure();
      }
    }
    if (lost != dos::DosError::kNone) {
      // The file did not take what the command wrote: said on the screen, and the line's
      // exit code, as for a copy that could not be written whole.
      shell_.print_line(lost == dos::DosError::kDiskFull ? "Insufficient disk space"
                                                          : "Write fault");
      return shell_.exit_code = kFailed;
    }
    if (pipe) {
      dos::DosResult<Handle> file = pipe->finish();
      if (!file) {
        // The rest of the line would read output cut short: it does not run.
        shell_.print_line(file.error() == dos::DosError::kDiskFull
                              ? "Insufficient disk space"
                              : "Intermediate file error during pipe");
        return shell_.exit_code = kFailed;
      }
      previous = dos::FileHandle(*file);
    }
  }
  return shell_.exit_code;
}

std::uint8_t Interpreter::run_command(std::string_view text, bool called) {
  // Blanks at the end stay: they are part of what ECHO prints and of a program's tail.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (trimmed(text).empty()) return shell_.exit_code;
  common::Run& run = shell_.run();
  if (trimmed(text).size() == 2 && text[1] == ':') {
    if (!dos::drive_folder(run.machine.environment, text[0]) ||
        !dos::change_folder(run.files.names, std::string(text.substr(0, 2)) + "\\")) {
      shell_.print_line(kInvalidDrive);
      return kFailed;
    }
    return kSucceeded;
  }
  if (const Builtin* builtin = builtin_named(text)) {
    return builtin->run(shell_, text.substr(builtin->name.size()));
  }
  // A program's name ends where a builtin's would: "framlo;2;2;4;8" passes ";2;2;4;8".
  const std::size_t end = std::min(text.find_first_of(" \t;,="), text.size());
  return run_external(text.substr(0, end), text.substr(end), called);
}

std::uint8_t Interpreter::run_external(std::string_view name, std::string_view tail,
                                       bool called) {
  common::Run& run = shell_.run();
  if (const Builtin* filter = filter_named(name); filter && !try_in_folder(run, "", name, false)) {
    if (tail.size() > dos::kMaxCommandTail) {
      shell_.print_line(kLineTooLong);
      return kFailed;
    }
    shell_.errorlevel = filter->run(shell_, tail);
    return shell_.errorlevel;
  }
  std::optional<FoundProgram> found = find_program(run, name);
  // "format/s": a switch written against a program's name.
  const std::size_t slash = name.find('/');
  if (!found && slash != std::string_view::npos && slash > 0) {
    const std::string joined = std::string(name.substr(slash)) + std::string(tail);
    return run_external(name.substr(0, slash), joined, called);
  }
  if (!found) {
    shell_.print_line("Bad command or file name");
    return kFailed;
  }
  if (found->kind == ProgramKind::kBatch) return start_batch(found->file, name, tail, called);
  if (tail.size() > dos::kMaxCommandTail) {
    // A program is given at most DOS's tail: the rest would be lost, a switch or a name in it.
    shell_.print_line(kLineTooLong);
    return kFailed;
  }
  dos::ProgramStart start{found->file, std::string(tail), {}, {}, run.machine.environment};
  common::fill_file_control_blocks(tail, start.first, start.second);
  run.machine.console.flush();
  dos::DosResult<dos::ExitWord> word = run.machine.programs.load_and_execute(start);
  if (!word) {
    // What DOS's interpreter says: the one failure it names, and its word for every other.
    shell_.print_line(word.error() == dos::DosError::kInsufficientMemory
                          ? "Program too big to fit in memory"
                          : "EXEC failure");
    return kFailed;
  }
  if ((*word >> 8) == static_cast<unsigned>(dos::EndedBy::kCtrlC)) {
    throw common::ProgramEnd{0, common::EndKind::kBreak};
  }
  shell_.errorlevel = static_cast<std::uint8_t>(*word & 0xFF);
  return shell_.errorlevel;
}

std::uint8_t Interpreter::start_batch(const dos::HostName& file, std::string_view name,
                                      std::string_view tail, bool called) {
  BatchContext batch(BatchFile{file});
  batch.parameters.emplace_back(name);
  for (std::string& word : batch_parameters(tail)) batch.parameters.push_back(std::move(word));
  batch.echo_before = shell_.echo_on;
  if (!called && !shell_.batches.empty()) {
    // Named without CALL inside a batch file: it takes that file's place, and what the
    // replaced file started with is given back when it ends.
    batch.echo_before = shell_.batches.back().echo_before;
    shell_.batches.back() = std::move(batch);
    return kSucceeded;
  }
  const std::size_t depth = shell_.batches.size();
  if (depth >= kMaxCalls) {
    // A batch file that calls itself without end stops here rather than exhausting memory.
    shell_.print_line("Insufficient memory");
    return kFailed;
  }
  shell_.batches.push_back(std::move(batch));
  run_batches(depth);
  if (depth == 0 && std::exchange(batch_job_broken_, false)) {
    // The job ended at the user's word on a break: the command that started it ends as a
    // program ended by Ctrl-C does, so whoever started the interpreter learns it too.
    throw common::ProgramEnd{0, common::EndKind::kBreak};
  }
  return shell_.exit_code;
}

void Interpreter::run_batches(std::size_t depth) {
  common::Run& run = shell_.run();
  while (shell_.batches.size() > depth && !shell_.exit_requested) {
    if (run.machine.keyboard.take_break()) {
      shell_.print("^C\r\n");
      if (terminate_batch_job()) break;
    }
    BatchContext& batch = shell_.batches.back();
    const std::optional<BatchLine> read = batch.file.next_line();
    if (!read) {
      shell_.print_line(kBatchFileMissing);
      shell_.exit_code = kFailed;
      end_batch(shell_);
      continue;
    }
    if (read->kind == BatchLine::Kind::kEnd) {
      end_batch(shell_);
      continue;
    }
    std::optional<std::string> line;
    const BatchStatement statement = parse_batch_statement(read->text);
    if (read->kind == BatchLine::Kind::kLine) {
      if (statement.label) continue;
      line = expand_batch_line(statement.command, batch.window(), [&run](std::string_view name) {
        return common::env_lookup(run, name);
      });
    }
    if (!line) {
      // Refused whole, as a bad command is: the batch file goes on with its next line.
      shell_.print_line(std::string(kLineTooLong) + " - line " +
                        std::to_string(batch.file.line_number()) + " of " +
                        batch.parameters.front());
      shell_.exit_code = kFailed;
      continue;
    }
    if (shell_.echo_on && !statement.silent) echo_command(*line);
    try {
      shell_.exit_code = run_line(*line);
    } catch (const common::ProgramEnd& end) {
      if (end.kind != common::EndKind::kBreak) throw;
      // Whoever met the break showed "^C": a program, a key read, or a look during a command.
      if (terminate_batch_job()) break;
    }
  }
  if (shell_.batches.size() > depth) {
    // EXIT, or the batch job ended at the user's word: every batch file under way ends.
    while (!shell_.batches.empty()) end_batch(shell_);
  }
}

bool Interpreter::terminate_batch_job() {
  for (;;) {
    shell_.print("Terminate batch job (Y/N)? ");
    const std::optional<screen::KeyCode> key = shell_.read_key_or_break();
    if (!key || *key == 'Y' || *key == 'y') {
      shell_.print("Y\r\n");
      batch_job_broken_ = true;
      return true;
    }
    if (*key == 'N' || *key == 'n') {
      shell_.print("N\r\n");
      return false;
    }
    shell_.print("\r\n");
  }
}

}  // namespace command
