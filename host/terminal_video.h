// TerminalVideo: the BIOS screen drawn on the user's own terminal, whose top-left 80 x 25
// cells stand for the PC's text screen. A ScreenModel shadow carries out every call and answers
// every read; the terminal only receives what the program wrote (cursor moves, glyphs, their
// colours, scrolls and clears), so whatever else the terminal shows is left alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "screen/screen_model.h"
#include "host/terminal.h"
#include "screen/video.h"

namespace host {

class TerminalVideo final : public screen::Video {
 public:
  explicit TerminalVideo(Terminal& terminal);

  void set_mode(std::uint8_t mode) override;
  std::uint8_t get_mode() override;
  void set_cursor(screen::CursorPos pos) override;
  screen::CursorPos get_cursor() override;
  screen::Cell read_cell() override;
  void write_cell(screen::Cell cell) override;
  void teletype(std::uint8_t ch) override;
  // Puts the terminal's cursor where the program left the BIOS cursor, and writes everything.
  void flush() override;
  // The terminal's alternate screen keeps the user's screen while the program draws, and
  // leaving it brings that screen and its cursor back; the shadow is kept and restored alike.
  void save_display() override;
  bool restore_display() override;
  void another_program_drew() override;

  // DOS standard output reaches the same terminal (HostConsole). Before its bytes: the terminal
  // gets the BIOS cursor and the console's colours back. After: the shadow's console driver
  // interprets them, so BIOS calls go on from where the text left the cursor.
  void before_console_output();
  void after_console_output(std::span<const std::uint8_t> bytes);

  const screen::ScreenModel& shadow() const { return shadow_; }
  // How long to wait for the terminal to say where its cursor is.
  void set_cursor_query_wait(std::chrono::milliseconds wait) { query_wait_ = wait; }

 private:
  struct Spot {
    int row;
    int col;
    bool operator==(const Spot&) const = default;
  };

  // The program uses the cursor before placing it: it is wherever the terminal's cursor is.
  void need_position();
  void draw(int row, int col, screen::Cell cell);
  void move_terminal_cursor(int row, int col);
  void select_attribute(std::uint8_t attr);
  void scroll_screen();
  void leave_scroll_region();
  void emit(std::string_view bytes) { terminal_.write(bytes); }

  Terminal& terminal_;
  screen::ScreenModel shadow_;
  std::chrono::milliseconds query_wait_{500};
  bool position_known_ = false;
  // The program placed the BIOS cursor (or drew away from it) since DOS output last moved the
  // terminal's cursor, so the terminal's cursor has to follow the BIOS one.
  bool follow_bios_cursor_ = false;
  // Where the terminal's cursor is, when known. Column 80 means just past the last column,
  // where terminals differ, so the next glyph always moves there first.
  std::optional<Spot> terminal_cursor_;
  std::optional<std::uint8_t> terminal_attr_;
  bool attr_changed_since_console_ = false;
  bool in_scroll_region_ = false;
  std::string scratch_;
  std::optional<screen::ScreenModel> kept_shadow_;
};

}  // namespace host
