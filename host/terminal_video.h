// TerminalVideo: the PC's text screen drawn on the user's own terminal. A ScreenModel shadow
// carries out every BIOS call and every byte of DOS output and answers every read; the terminal
// receives each change as the shadow makes it (a glyph at its cell, an erase, a scroll), placed
// by explicit cursor moves, so the terminal's own wrapping never comes into play.
//
// Where the PC's 25 rows stand on the terminal: row r of the PC screen is terminal row r plus
// an offset that starts at 0, so a program that places the cursor draws from the terminal's top
// left. Text that scrolls moves the PC screen along the terminal as `cat` moves its lines: a
// line feed below the terminal's last row scrolls the terminal (the PC's top row goes into
// the terminal's scrollback), and a scroll of the PC screen with terminal rows still free below
// it moves the PC screen one row down instead; only once its last row is the terminal's last
// does the terminal scroll. A cleared screen puts the PC screen back at the top. So the shell's
// prompt always starts on the line after the last one written, at any terminal height.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/terminal_port.h"
#include "host/text_lines.h"
#include "screen/cp437.h"
#include "screen/screen_model.h"
#include "screen/video.h"

namespace host {

class TerminalVideo final : public screen::Video, private screen::ScreenListener {
 public:
  explicit TerminalVideo(TerminalPort& port);
  TerminalVideo(const TerminalVideo&) = delete;
  TerminalVideo& operator=(const TerminalVideo&) = delete;

  void set_mode(std::uint8_t mode) override;
  std::uint8_t get_mode() override;
  void set_cursor(screen::CursorPos pos) override;
  screen::CursorPos get_cursor() override;
  screen::Cell read_cell() override;
  void write_cell(screen::Cell cell) override;
  void teletype(std::uint8_t ch) override;
  // Puts the terminal's cursor where the program left it, and sends everything.
  void flush() override;
  // The terminal's alternate screen keeps the user's screen while the program draws, and
  // leaving it brings that screen and its cursor back; the shadow is kept and restored alike.
  void save_display() override;
  bool restore_display() override;
  // The program started drew on the terminal: the cursor is asked again, and a program that
  // left the alternate screen (a full-screen one does) does not take the drawing with it.
  void another_program_drew() override;
  bool shows_whole_screen() const override;

  // DOS standard output shown on this terminal, as the console driver shows it.
  void write_console(std::span<const std::uint8_t> bytes);
  // The end of the program: an alternate screen still shown gives the user's screen back.
  void leave_alternate_screen();

  // With no terminal at all, the teletype's text goes to `fd` (standard error) as plain lines,
  // and nothing is drawn; a line in progress is ended, and the lines written, by end_text_line()
  // (the program ends or starts another). Once the program places the cursor or clears the
  // screen, what it draws until the next flush is written then as the rows it drew on, a
  // picture of them (of the screen as it stands then, should the drawing scroll it).
  void write_text_lines_to(int fd);
  void end_text_line();

  // How the terminal (or the text lines) takes the glyphs; UTF-8 until told.
  void set_charset(screen::cp437::Charset charset) { charset_ = charset; }

  // The terminal's size in rows and columns; 80 x 25 until told.
  void set_terminal_size(int rows, int columns);
  // Terminal rows from the terminal's top to the PC screen's row 0 (negative once the top has
  // scrolled away on a terminal shorter than the screen).
  int screen_offset() const { return offset_; }

  const screen::ScreenModel& shadow() const { return shadow_; }
  // How long to wait for the terminal to say where its cursor is.
  void set_cursor_query_wait(std::chrono::milliseconds wait) { query_wait_ = wait; }

 private:
  // A cell of the terminal, counted from its top left.
  struct Spot {
    int row;
    int col;
    bool operator==(const Spot&) const = default;
  };

  // ScreenListener: each change of the shadow, as it is made.
  void cell_written(int row, int col, screen::Cell cell) override;
  void scrolled_up() override;
  void rows_shifted(int from, int by, std::uint8_t attr) override;
  void line_fed(int row) override;
  void row_erased(int row, int first_col, int last_col, std::uint8_t attr) override;
  void screen_cleared(std::uint8_t attr) override;
  void bell() override;

  // The program uses the cursor before placing it: it is wherever the terminal's cursor is.
  void need_position();
  // A cell of the PC screen that the terminal shows.
  bool visible(int row, int col) const {
    return row < screen::kModeRows && row + offset_ >= 0 && row + offset_ < terminal_rows_ &&
           col < visible_cols_;
  }
  // Terminal codes are made only for a terminal; the text lines stand in for one.
  bool draws() const { return !text_lines_; }
  void draw(int row, int col, screen::Cell cell);
  // The terminal's whole screen up by one row, its top row into its scrollback.
  void scroll_terminal();
  // A row of the PC screen drawn afresh from the shadow.
  void redraw_row(int row);
  // Drawing above a terminal whose top has scrolled away: the PC screen goes back to its top.
  void bring_top_back();
  // Text lines: a drawing begins (the rows changed from here on are its picture), and ends,
  // its rows written.
  void start_picture();
  void write_picture();
  // To a cell of the PC screen; to a cell of the terminal.
  void move_terminal_cursor(int row, int col);
  void move_to(Spot to);
  void select_attribute(std::uint8_t attr);
  void emit(std::string_view bytes);
  void send_out();

  TerminalPort& port_;
  screen::ScreenModel shadow_;
  std::chrono::milliseconds query_wait_{500};
  screen::cp437::Charset charset_ = screen::cp437::Charset::kUtf8;
  int terminal_rows_ = screen::kModeRows;
  int visible_cols_ = screen::kColumns;
  int offset_ = 0;
  int kept_offset_ = 0;
  bool position_known_ = false;
  // Where the terminal's cursor is, when known. Column 80 means just past the last column,
  // where terminals differ, so the next glyph always moves there first.
  std::optional<Spot> terminal_cursor_;
  std::optional<std::uint8_t> terminal_attr_;
  std::string out_;
  std::string scratch_;
  // On the heap, made only when a program saves the screen: the machine lives on the stack,
  // and a start-up that does not save should not reach deeper into it.
  std::unique_ptr<screen::ScreenModel> kept_shadow_;
  std::unique_ptr<TextLines> text_lines_;
  bool picture_ = false;
};

}  // namespace host
