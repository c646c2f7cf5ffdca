// The command interpreter carrying out any line, as `command /C LINE` does, on a small drive C:
// pipes, redirections, the builtins and their arguments, and the search for programs (whose
// starts are recorded, never run). Whatever the line, the standard handles are back where they
// were afterwards and no handle is left open. Every input meets the same machine: its
// environment block (which SET, PATH and PROMPT change) and the drive are laid out afresh each
// time. Lines that name a batch file are passed over: one may start itself again for ever, as
// DOS lets it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "command/interpreter.h"
#include "common/run.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

bool mentions(std::string_view line, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= line.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < word.size() && same; ++j) {
      char c = line[i + j];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      same = c == word[j];
    }
    if (same) return true;
  }
  return false;
}

// Which files standard input and output are, and the lowest free descriptor: a handle left
// open by the line moves it.
struct Handles {
  dev_t input_device;
  ino_t input_inode;
  dev_t output_device;
  ino_t output_inode;
  int lowest_free;
  bool operator==(const Handles&) const = default;
};

Handles handles() {
  struct stat input {};
  struct stat output {};
  fstat(0, &input);
  fstat(1, &output);
  const int probe = dup(0);
  if (probe >= 0) close(probe);
  return {input.st_dev, input.st_ino, output.st_dev, output.st_ino, probe};
}

struct Drive {
  testkit::ScopedVariable temporary{"TMPDIR", testkit::memory_folder()};
  testkit::TempFolder folder;
  const dos::Environment environment =
      testkit::environment_of({{"DOSDECK_DRIVE_C", folder.path()}, {"PATH", "C:\\BIN"}});
  testkit::TestMachine machine;

  void lay_out() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error)) {
      std::filesystem::remove_all(entry.path(), error);
    }
    folder.make_folder("BIN");
    folder.make_folder("sub");
    folder.write("BIN/TOOL.COM", "\xCD\x20");
    folder.write("a.txt", "alpha\r\nbeta\r\n");
    folder.write("b.txt", "more\x1atail");
    folder.write("sub/c.dat", std::string(300, 'c'));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (size > 200 || mentions(line, ".BA")) return 0;
  static auto drive = std::make_unique<Drive>();
  drive->lay_out();
  const testkit::ScopedCurrentDirectory cwd{drive->folder.path()};
  drive->machine.machine.environment = drive->environment;
  drive->machine.programs.clear();
  drive->machine.console.clear();
  const std::string tail = " /C " + std::string(line);
  const Handles before = handles();
  static_cast<void>(common::execute(drive->machine.machine, tail, command::run));
  if (handles() != before) std::abort();
  return 0;
}
