// Running a DOS program image, .COM or .EXE, on the machine: the image is loaded into DOS's
// memory behind a program segment prefix in the 8086 interpreter, and the DOS and BIOS services
// it calls (interrupts 20h, 21h, 10h and 16h) are carried out on the machine's console, video,
// keyboard, clock and the host's files. A program may start others (EXEC): .COM and .EXE
// images run as its children in the same memory, host programs as the machine starts them. Whatever the image holds, the host process is never harmed: a program that asks for a
// service this layer does not offer or executes an invalid instruction is stopped with a
// one-line message. A program runs until it ends, as under DOS: a runaway is ended by a break
// (Ctrl-C) or a signal, and a limit on its steps is only there when asked for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/held_signals.h"
#include "com/program_loader.h"
#include "dos/dos_error.h"
#include "dos/machine.h"
#include "dos/programs.h"

namespace com {

// The exit code of a program that this layer stopped (see above).
inline constexpr std::uint8_t kStoppedExitCode = 0xFF;

struct ComOptions {
  // Instructions (and repetitions of string instructions) after which the program is stopped
  // as a runaway; none by default, as DOS has none.
  std::optional<std::uint64_t> step_limit;
  // Where the host's signal handlers hold the signals that end the process while the program
  // computes; a run ends at once when one is held, answering 128 plus its number, and the
  // caller ends the process by it. None: the signals act as the process has them.
  HeldSignals* held_signals = nullptr;
  // The environment strings ("NAME=value", code page 437) the program finds through its prefix;
  // the machine's environment block when absent.
  std::optional<std::vector<std::string>> environment;
  // The screen file's display loop is carried out natively once it is recognised; the result is
  // the same, only faster. Tests turn it off to watch the instruction-by-instruction path.
  bool native_display_loop = true;
};

// Loads and runs the program file named by the host path `image` with the command tail `tail`
// (code page 437; what follows a CR in it, and what goes beyond 126 bytes, is not passed): an
// .EXE image when it starts with "MZ" or "ZM", else a .COM image. Answers the program's exit
// word: the exit code in the low byte, how it ended in the high byte (0 normal, 1 by Ctrl-C). A
// file that cannot be read answers its DOS error; a program that does not fit in memory (a .COM
// image over kMaxComImage, an .EXE image whose minimum is more than is free)
// kInsufficientMemory; an .EXE header no program loads from kInvalidFormat.
dos::DosResult<dos::ExitWord> run_com_program(dos::Machine& machine, const std::filesystem::path& image,
                                    std::string_view tail, const ComOptions& options = {});

// The same for an image already in memory; `program_name` is the DOS name the program finds at
// the end of its environment ("C:\TOOLS\DOCS.COM").
dos::DosResult<dos::ExitWord> run_com_image(dos::Machine& machine, std::span<const std::uint8_t> image,
                                  std::string_view program_name, std::string_view tail,
                                  const ComOptions& options = {});

// Whether the file begins as an .EXE image does: DOS runs such a file as one, whatever its name.
bool starts_as_exe(const std::filesystem::path& file);

}  // namespace com
