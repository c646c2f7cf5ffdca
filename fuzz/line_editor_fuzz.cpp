// The prompt's line editor, keys in and lines out: any bytes as typed characters, with the
// editing keys (F1, F3, Right, Del, Up, Down, Esc, Backspace), line ends and Ctrl-C among them.
// Every line it gives is within DOS's 127 bytes and holds no line end; a line it marks too long
// is one that had more characters coming than it holds; and it ends when the keys do.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "command/line_editor.h"
#include "command/shell.h"
#include "common/run.h"
#include "testkit/test_machine.h"

namespace {

constexpr screen::KeyCode kF3 = 0x3D00;

// 0xF0 and above stand for the keys that are no character.
void press(testkit::ScriptedKeyboard& keyboard, std::uint8_t byte) {
  switch (byte) {
    case 0xF0: keyboard.press(screen::keys::kF1); break;
    case 0xF1: keyboard.press(kF3); break;
    case 0xF2: keyboard.press(screen::keys::kRight); break;
    case 0xF3: keyboard.press(screen::keys::kDelete); break;
    case 0xF4: keyboard.press(screen::keys::kUp); break;
    case 0xF5: keyboard.press(screen::keys::kDown); break;
    case 0xF6: keyboard.press_break(); break;
    case 0xF7: keyboard.press(screen::keys::kEsc); break;
    default: keyboard.press(byte); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testkit::TestMachine tm;
  for (std::size_t i = 0; i < size; ++i) press(tm.keyboard, data[i]);
  common::Run run(tm.machine);
  command::Shell shell(run);
  command::LineEditor editor;
  // Each read takes at least one key, so the keys run out within this many reads.
  for (std::size_t reads = 0; reads <= size + 1; ++reads) {
    const std::optional<std::string> line = editor.read_line(shell);
    if (!line) {
      if (tm.keyboard.input_ended()) return 0;
      continue;
    }
    if (line->size() > command::LineEditor::kMaxLine) std::abort();
    if (line->find_first_of("\r\n") != std::string::npos) std::abort();
    if (editor.too_long() && line->size() != command::LineEditor::kMaxLine) std::abort();
  }
  std::abort();  // the editor went on reading after its keys ended
}
