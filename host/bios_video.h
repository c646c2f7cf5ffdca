// BiosVideo and BiosKeyboard: the PC's screen and keyboard of a program that runs inside the
// console host, as requests to the host's BIOS over the link. Drawing is queued; what needs an
// answer (the cursor, a cell, the mode, a key) waits for it. The whole page travels in one
// request each way, so saving and restoring the screen costs two.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "host/bios_client.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace host {

class BiosVideo final : public screen::Video {
 public:
  explicit BiosVideo(BiosClient& client) : client_(client) {}

  void set_mode(std::uint8_t mode) override;
  std::uint8_t get_mode() override;
  void set_cursor(screen::CursorPos pos) override;
  screen::CursorPos get_cursor() override;
  screen::Cell read_cell() override;
  void write_cell(screen::Cell cell) override;
  void write_cells(std::span<const screen::Cell> cells) override;
  void teletype(std::uint8_t ch) override;
  void flush() override { client_.sync(); }
  void read_page(std::span<screen::Cell, screen::kMemoryCells> cells) override;
  void write_page(std::span<const screen::Cell, screen::kMemoryCells> cells) override;

  // While nothing else can change the screen (a resident copy's pop-up, with the foreground
  // program frozen), the page is read once and cells and the cursor are read from that copy;
  // drawing still goes to the host. A teletype or a mode set lets it go first.
  void hold_page();
  void release_page();

 private:
  BiosClient& client_;
  bool held_ = false;
  std::vector<screen::Cell> page_;
  screen::CursorPos cursor_{};
};

class BiosKeyboard final : public screen::Keyboard {
 public:
  explicit BiosKeyboard(BiosClient& client) : client_(client) {}

  std::optional<screen::KeyCode> read_key() override;
  // The word the host's keyboard buffer holds, as it is.
  std::optional<std::uint16_t> read_bios_key() override;
  bool key_waiting(std::chrono::milliseconds timeout) override;
  bool take_break() override;
  // A host that went away is the end of the input: the program ends rather than wait for ever.
  bool input_ended() const override { return client_.broken(); }
  // Keys come over the link, but standard input is the console only while it is still the
  // host's terminal: a file or pipe the interpreter pointed it at is read as it is.
  bool standard_input_is_console() const override;

 private:
  BiosClient& client_;
};

}  // namespace host
