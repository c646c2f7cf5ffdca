// dosdeck, the console host: see console_host.h.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "console/cast_recorder.h"
#include "console/console_host.h"
#include "console/dump_output.h"
#include "console/headless_frontend.h"
#include "console/options.h"
#include "console/screen_files.h"
#include "console/signals.h"
#include "console/terminal_frontend.h"

// Read entry by entry in main. The command gets only what command_environment makes of it.
extern char** environ;

namespace {

// The recording asked for, of a terminal of this size; none when not asked for. Throws when
// the file cannot be made.
std::unique_ptr<console::CastRecorder> make_recorder(const std::string& file, int rows,
                                                     int columns) {
  // An empty name means no --record was given, and the callers then skip every recorder call.
  if (file.empty()) return nullptr;
  // O_TRUNC makes a rerun replace an earlier recording; the 0666 mode is narrowed by the process
  // umask.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot write the recording " + file);
  // The recording's start time comes from SOURCE_DATE_EPOCH through cast_timestamp.
  return std::make_unique<console::CastRecorder>(fd, columns, rows,
                                                 console::cast_timestamp(getenv("SOURCE_DATE_EPOCH")));
}

// Says so when the recording lost bytes on the way to its file.
void close_recording(std::unique_ptr<console::CastRecorder>& recorder, const std::string& file) {
  // flush reports whether every byte reached the file. A failure is only a warning and leaves the
  // exit code as it is.
  if (recorder && !recorder->flush()) {
    std::cerr << "dosdeck: the recording " << file << " could not be written whole\n";
  }
  // Destroying the recorder here finishes it before end_by_signal is reached.
  recorder.reset();
}

int run_headless(const console::Options& options, const std::vector<std::string>& command,
                 const std::vector<std::string>& environment) {
  // Stays -1 when no --script was given, and the frontend receives it as it is.
  int script_fd = -1;
  if (options.script == "-") {
    script_fd = STDIN_FILENO;
  } else if (!options.script.empty()) {
    script_fd = open(options.script.c_str(), O_RDONLY | O_CLOEXEC);
    if (script_fd < 0) {
      std::cerr << "dosdeck: cannot open the script " << options.script << "\n";
      return 2;
    }
  }
  // Stays closed when --dump is absent; the screens then go to standard output through DumpOutput.
  std::ofstream dump_file;
  if (!options.dump.empty()) {
    dump_file.open(options.dump, std::ios::binary | std::ios::trunc);
    if (!dump_file) {
      std::cerr << "dosdeck: cannot write the dump file " << options.dump << "\n";
      return 2;
    }
  }
  // Headless, the recorded terminal has the PC screen's own size rather than the user's.
  auto recorder = make_recorder(options.record, screen::kModeRows, screen::kColumns);
  std::optional<int> signal;
  std::optional<int> failure;
  int code = 0;
  // The host is gone, its socket and folder with it, before a signal ends the process.
  {
    // The stream buffer and the stream are declared before the frontend, so they outlive it.
    console::DumpOutput standard_output(STDOUT_FILENO);
    std::ostream to_standard_output(&standard_output);
    console::HeadlessFrontend frontend(
        script_fd, options.dump.empty() ? to_standard_output : dump_file, options.attributes);
    if (recorder) frontend.record_into(*recorder);
    console::ConsoleHost host(frontend);
    try {
      host.start(command, environment);
      code = host.run();
    } catch (const console::StartError& error) {
      std::cerr << "dosdeck: " << error.what() << "\n";
      // Returning here destroys host and frontend before the caller goes on. 127 is the shell's
      // code for a command that could not be run.
      return 127;
    }
    // The last dump and frame come after run has returned, so they show the screen as the command
    // left it.
    frontend.final_dump();
    frontend.final_frame();
    if (!options.png.empty() && !console::write_screen_png(host.screen(), options.png)) {
      std::cerr << "dosdeck: cannot write the picture " << options.png << "\n";
      // A failed picture replaces the command's code with 2, but a frontend failure below still
      // wins over it.
      code = 2;
    }
    signal = host.ending_signal();
    // One that came after the loop had ended, while the last dump waited for its reader.
    if (!signal) signal = console::pending_end_signal();
    failure = frontend.failure();
  }
  close_recording(recorder, options.record);
  // Reached only after the host block and the recording are finished with.
  if (signal) console::end_by_signal(*signal);
  // A failure the frontend reports, such as a wait that ran out, replaces the command's exit code.
  return failure.value_or(code);
}

int run_in_terminal(const console::Options& options, const std::vector<std::string>& command,
                    const std::vector<std::string>& environment) {
  int in = STDIN_FILENO;
  int out = STDOUT_FILENO;
  // When either standard stream is redirected, the controlling terminal is opened once and used
  // for both input and output.
  if (!isatty(in) || !isatty(out)) {
    in = out = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (in < 0) {
      std::cerr << "dosdeck: no terminal to show the screen in (see --headless)\n";
      return 2;
    }
  }
  // The recording takes the user's terminal size, because it records what is drawn there.
  const auto [rows, columns] = console::terminal_size(out);
  auto recorder = make_recorder(options.record, rows, columns);
  std::optional<int> signal;
  int code = 0;
  {
    console::TerminalFrontend frontend(in, out, recorder.get());
    console::ConsoleHost host(frontend);
    try {
      host.start(command, environment);
      code = host.run();
    } catch (const console::StartError& error) {
      // The frontend is restored before the error is printed.
      frontend.restore();
      std::cerr << "dosdeck: " << error.what() << "\n";
      return 127;
    }
    signal = host.ending_signal();
  }
  close_recording(recorder, options.record);
  if (signal) console::end_by_signal(*signal);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped; parse_options sees only the arguments.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = console::parse_options(args);
  if (const auto* answer = std::get_if<console::Answer>(&parsed)) {
    if (*answer == console::Answer::kHelp) {
      std::cout << console::usage_text();
    } else {
      std::cout << "dosdeck " DOSDECK_VERSION "\n";
    }
    return 0;
  }
  if (const auto* error = std::get_if<console::UsageError>(&parsed)) {
    std::cerr << "dosdeck: " << error->message << "\nTry 'dosdeck --help'.\n";
    return 2;
  }
  const auto& options = std::get<console::Options>(parsed);

  const std::string suite = console::executable_folder();
  std::vector<std::string> host_environment;
  for (char** e = environ; *e != nullptr; ++e) host_environment.emplace_back(*e);
  const std::vector<std::string> environment =
      console::command_environment(host_environment, suite);
  std::vector<std::string> command = options.command;
  // Without a command, the suite's interpreter next to this executable runs.
  if (command.empty()) command.push_back(suite + "/" + console::kInterpreterFile);

  try {
    return options.headless ? run_headless(options, command, environment)
                            : run_in_terminal(options, command, environment);
  } catch (const std::exception& error) {
    std::cerr << "dosdeck: " << error.what() << "\n";
    return 1;
  }
}
