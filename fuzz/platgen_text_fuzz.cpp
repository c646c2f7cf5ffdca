// PLATGEN's text from arbitrary bytes, made into a screen file on a small drive C with the
// interpreter's own copy command, then run. Whatever the text: a UTF-8 text with a character
// code page 437 text lacks makes no file; any other makes the header, the text as code page 437
// (converted from UTF-8 when it is UTF-8 beyond ASCII, as it is otherwise) up to its first end
// mark, and one end mark; and the file shows a line feed and that text, the same through the
// native display loop and instruction by instruction.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "com/com_program.h"
#include "command/interpreter.h"
#include "common/run.h"
#include "common/screen_file.h"
#include "common/utf8_text.h"
#include "platgen/platgen.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

// The interpreter is started in-process on the same machine, as DOS would start COMMAND.COM.
// The current directory is the drive's only while an input runs: libFuzzer reads and writes its
// corpus by paths that may be relative to the folder it was started in.
struct Drive {
  Drive() {
    folder.write("INTERP.COM", "\xCD\x20");
    tm.programs.on_start([this](const dos::ProgramStart& start) {
      return dos::ExitWord{common::execute(tm.machine, start.tail, command::run).exit_code};
    });
  }
  testkit::TempFolder folder;
  testkit::TestMachine tm{testkit::environment_of(
      {{"DOSDECK_DRIVE_C", folder.path()}, {"COMSPEC", "C:\\INTERP.COM"}})};
};

std::string shown(std::string_view file, bool native_loop) {
  testkit::TestMachine tm;
  com::ComOptions options;
  options.environment = std::vector<std::string>{};
  options.native_display_loop = native_loop;
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(file.data()),
                                            file.size());
  const dos::DosResult<std::uint16_t> word =
      com::run_com_image(tm.machine, image, "C:\\DOCS.COM", {}, options);
  if (!word || *word != 0) std::abort();
  return tm.console.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto drive = std::make_unique<Drive>();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  drive->folder.write("SOURCE.TXT", input);
  unlink((drive->folder / "DOCS.com").c_str());
  const testkit::ScopedCurrentDirectory cwd{drive->folder.path()};
  drive->tm.console.clear();
  const common::ProgramEnd end =
      common::execute(drive->tm.machine, " SOURCE.TXT DOCS", platgen::run);

  const common::Cp437Text text = common::cp437_text_from_utf8(input);
  if (text.form == common::Cp437Text::Form::kLacking) {
    if (end.exit_code != 1 || drive->folder.exists("DOCS.com")) std::abort();
    return 0;
  }
  const std::string_view carried =
      text.form == common::Cp437Text::Form::kConverted ? std::string_view(text.text) : input;
  const std::string file = drive->folder.read("DOCS.com");
  if (end.exit_code != 0 || file != common::make_screen_file(carried)) std::abort();
  std::string expected(1, '\n');
  expected.append(carried.substr(0, carried.find('\x1A')));
  if (shown(file, true) != expected || shown(file, false) != expected) std::abort();
  return 0;
}
