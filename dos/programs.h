// Starting programs, as DOS's load-and-execute does it: a program file, a command tail, two file
// control blocks in, and the exit word of function 4Dh out. The host starts real processes (and
// runs .COM images on the 8086 interpreter); tests record each start and answer a scripted word.
// DOS's settings for the whole machine live here too (the Ctrl-C checking flag, BREAK, and the
// verify flag): like the exit word they outlive the program that set them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_error.h"
#include "dos/dos_path.h"
#include "dos/environment.h"

namespace dos {

// The exit code in the low byte, how the program ended in the high byte.
using ExitWord = std::uint16_t;

enum class EndedBy : std::uint8_t {
  kNormalEnd = 0,
  kCtrlC = 1,
  kCriticalError = 2,
  kStayedResident = 3,
};

constexpr ExitWord make_exit_word(EndedBy how, std::uint8_t exit_code) {
  return static_cast<ExitWord>((static_cast<unsigned>(how) << 8) | exit_code);
}

// Drive byte (0 the current drive, 1 A:, ...), 8-byte name and 3-byte extension, blank-padded;
// the rest of DOS's 37 bytes is zero and is not kept.
struct FileControlBlock {
  std::uint8_t drive = 0;
  std::array<char, 8> name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  std::array<char, 3> extension{' ', ' ', ' '};

  std::string_view name_view() const { return {name.data(), name.size()}; }
  std::string_view extension_view() const { return {extension.data(), extension.size()}; }
  bool operator==(const FileControlBlock&) const = default;
};

struct ProgramStart {
  // The program file, found on the host.
  HostName program;
  // The command tail in code page 437, without DOS's count byte and closing CR.
  std::string tail;
  FileControlBlock first;
  FileControlBlock second;
  // The program's own copy of its parent's environment block, as DOS copies it for a child.
  Environment environment;
};

class Programs {
 public:
  virtual ~Programs() = default;

  // Function 4B00h and then 4Dh: runs the program to its end and answers its exit word, or the
  // DOS error that kept it from starting.
  virtual DosResult<ExitWord> load_and_execute(const ProgramStart& start) = 0;

  // Function 3301h: whether DOS looks for Ctrl-C at every call, not only at console input.
  // Inside the console host the host keeps it for every program; elsewhere the machine's
  // environment does, so that programs started later find it.
  virtual void set_break_checking(bool on) = 0;
  virtual bool break_checking() const = 0;
  // Functions 2Eh and 54h: whether DOS verifies what it writes. Kept as BREAK is.
  virtual void set_verify(bool on) = 0;
  virtual bool verify() const = 0;

  // Where the command interpreter is when COMSPEC names none: our kInterpreterFile, beside the
  // suite's own executables.
  virtual HostName default_interpreter() = 0;

  // The command interpreter is about to wait for the next command: DOS is idle. Resident
  // programs finish here what must wait for that moment; where there are none it does nothing.
  virtual void dos_idle() {}
};

// A machine built without program starts (by hand, in a test that never starts anything): no
// program file is ever found, and the Ctrl-C and verify flags stay off.
Programs& no_programs();

// The program path a DOS program gives: a DOS name, except that one starting with "/" is a host
// path, the way a Unix PATH and COMSPEC name folders (either separator inside it; the file's
// letter case on disk does not matter). The file must be an ordinary file to be started.
DosResult<HostName> find_program_file(DosNames& names, std::string_view path);

// Whether this process may run the file as a host executable (an ordinary file it may execute).
bool is_host_executable(const HostName& file);

// A command line split into argv words as DOS programs split theirs: blanks and TABs separate,
// double quotes group (and are dropped), "" is an empty word. Code page 437 in, UTF-8 out.
std::vector<std::string> split_command_line(std::string_view line);

// The folder of the running executable (UTF-8); empty when the host cannot tell.
std::string executable_folder();

// The suite's data folder (the menu's background, the demo batch file), found from the running
// executable's folder the way the install laid them out; empty when the host cannot tell.
std::string data_folder();

// The command interpreter's file, beside the suite's programs. A bare `command` would be hidden
// by the builtin of that name in sh and bash; inside the suite COMMAND is the interpreter's own.
inline constexpr const char* kInterpreterFile = "dosdeck-command";

}  // namespace dos
