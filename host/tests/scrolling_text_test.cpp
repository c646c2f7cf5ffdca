// Text that scrolls, drawn in direct mode on terminals of several heights and read back from a
// terminal emulator, scrollback included: every line is on the screen or in the scrollback, in
// order, once, and the cursor waits at the start of the line after the last, as after `cat`.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

#include "host/terminal_video.h"
#include "host/tests/string_terminal_port.h"

namespace host {
namespace {

class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    callbacks_.sb_pushline = &EmulatedTerminal::push_line;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }

  void feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  // The scrollback, then the screen, each line without its trailing blanks, the blank lines at
  // the end dropped.
  std::vector<std::string> lines() const {
    std::vector<std::string> all = scrollback_;
    for (int row = 0; row < rows_; ++row) {
      std::string line;
      for (int col = 0; col < cols_; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        line += cell.chars[0] == 0 ? ' ' : static_cast<char>(cell.chars[0]);
      }
      all.push_back(trimmed(line));
    }
    while (!all.empty() && all.back().empty()) all.pop_back();
    return all;
  }

  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }

 private:
  static std::string trimmed(std::string line) {
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }

  static int push_line(int cols, const VTermScreenCell* cells, void* user) {
    std::string line;
    for (int col = 0; col < cols; ++col) {
      line += cells[col].chars[0] == 0 ? ' ' : static_cast<char>(cells[col].chars[0]);
    }
    static_cast<EmulatedTerminal*>(user)->scrollback_.push_back(trimmed(line));
    return 1;
  }

  int rows_;
  int cols_;
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::vector<std::string> scrollback_;
};

TEST(ScrollingTextTest, FortyLinesAreAllKeptAndTheCursorEndsOnTheNextLine) {
  struct Case {
    int rows;
    int cols;
    int prompt_row;  // where the shell left its cursor, counted from 0
  };
  const Case cases[] = {
      {24, 80, 0}, {24, 80, 10}, {24, 80, 23}, {25, 80, 0}, {25, 80, 24},
      {30, 80, 0}, {30, 80, 29}, {40, 120, 5}, {40, 120, 30}, {10, 80, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " from row " +
                 std::to_string(c.prompt_row));
    EmulatedTerminal terminal(c.rows, c.cols);
    std::vector<std::string> expected;
    for (int row = 0; row < c.prompt_row; ++row) {
      expected.push_back("earlier " + std::to_string(row));
      terminal.feed(expected.back() + "\r\n");
    }

    testkit::StringTerminalPort port;
    TerminalVideo video{port};
    video.set_terminal_size(c.rows, c.cols);
    port.answer_cursor({c.prompt_row, 0});
    for (int n = 1; n <= 40; ++n) {
      const std::string line = "line " + std::to_string(n) + "\r\n";
      video.write_console({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
      expected.push_back("line " + std::to_string(n));
    }
    video.flush();
    terminal.feed(port.take());

    EXPECT_EQ(terminal.lines(), expected);
    const VTermPos at = terminal.cursor();
    EXPECT_EQ(at.col, 0);
    EXPECT_EQ(at.row, std::min(static_cast<int>(expected.size()), c.rows - 1));
  }
}

// The console driver's row insertion and deletion, which pagers send: the terminal's rows move
// as the shadow's do, on a terminal of the screen's height and on a taller one.
TEST(ScrollingTextTest, InsertedAndDeletedRowsMoveOnTheTerminalAsInTheShadow) {
  struct Case {
    int rows;
    std::string shift;  // sent with the cursor on row 3
  };
  const Case cases[] = {{25, "\x1b[2L"}, {25, "\x1b[M"}, {30, "\x1b[3M"}, {30, "\x1b[L"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, ESC" + c.shift.substr(1));
    EmulatedTerminal terminal(c.rows, 80);
    testkit::StringTerminalPort port;
    TerminalVideo video{port};
    video.set_terminal_size(c.rows, 80);
    std::string drawing = "\x1b[2J";
    for (int row = 1; row <= 25; ++row) drawing += "\x1b[" + std::to_string(row) + ";1Hrow " + std::to_string(row);
    drawing += "\x1b[3;5H" + c.shift;
    video.write_console({reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size()});
    video.flush();
    terminal.feed(port.take());

    std::vector<std::string> expected;
    for (int row = 0; row < 25; ++row) {
      std::string text = video.shadow().row_text(row);
      text.erase(text.find_last_not_of(' ') + 1);
      expected.push_back(text);
    }
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    EXPECT_NE(expected[2], "row 3") << "the shift moved the shadow's rows";
    EXPECT_EQ(terminal.lines(), expected);
  }
}

}  // namespace
}  // namespace host
