/*
 * Turns the PC screen and keyboard calls into requests on the BIOS link: drawing goes out as
 * queued commands, while anything that needs an answer waits for the host's reply. Between
 * hold_page and release_page, cells and the cursor are read from a local copy of the page, and
 * every drawing call updates that copy and still reaches the host with the held cursor sent first.
 * A teletype or a mode set ends the hold. BiosKeyboard asks the host for keys and breaks long
 * waits into bounded requests.
 */
#include "host/bios_video.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "bios_link/reply.h"

namespace host {

using namespace bios_link;

// If the read gets no answer, nothing is held and later reads still go to the host; screen_from
// fills the fresh page and yields the cursor.
void BiosVideo::hold_page() {
  const std::optional<Bytes> page = client_.query(ReadScreen{});
  if (!page) return;
  page_.assign(kPageCells, screen::Cell{});
  cursor_ = screen_from(*page, page_);
  held_ = true;
}

// While held, set_cursor only moved the local cursor, so the host learns the final position here.
void BiosVideo::release_page() {
  if (!held_) return;
  held_ = false;
  client_.command(SetCursor{cursor_});
}

void BiosVideo::set_mode(std::uint8_t mode) {
  release_page();
  client_.command(SetMode{mode});
}

std::uint8_t BiosVideo::get_mode() {
  const std::optional<Bytes> mode = client_.query(GetMode{});
  // Without an answer, text mode is assumed.
  return mode ? (*mode)[0] : screen::kTextMode;
}

void BiosVideo::set_cursor(screen::CursorPos pos) {
  // While held, a cursor move stays local; the host gets it before the next drawing or on release.
  if (held_) {
    cursor_ = pos;
    return;
  }
  client_.command(SetCursor{pos});
}

screen::CursorPos BiosVideo::get_cursor() {
  if (held_) return cursor_;
  const std::optional<Bytes> cursor = client_.query(GetCursor{});
  return cursor ? cursor_from(*cursor) : screen::CursorPos{};
}

screen::Cell BiosVideo::read_cell() {
  if (held_) {
    // Outside the page, a blank cell with attribute 0x07 is returned.
    if (cursor_.row >= screen::kMemoryRows || cursor_.col >= screen::kColumns) return {' ', 0x07};
    return page_[std::size_t{cursor_.row} * screen::kColumns + cursor_.col];
  }
  const std::optional<Bytes> cell = client_.query(ReadCell{});
  return cell ? cell_from(*cell) : screen::Cell{};
}

void BiosVideo::write_cell(screen::Cell cell) {
  if (held_) {
    if (cursor_.row < screen::kMemoryRows && cursor_.col < screen::kColumns) {
      page_[std::size_t{cursor_.row} * screen::kColumns + cursor_.col] = cell;
    }
    // The host's cursor may lag the held one, so it is placed before the cell is drawn there.
    client_.command(SetCursor{cursor_});
  }
  client_.command(WriteCells{{cell}});
}

void BiosVideo::write_cells(std::span<const screen::Cell> cells) {
  if (cells.empty()) return;
  if (held_) {
    if (cursor_.row >= screen::kMemoryRows || cursor_.col >= screen::kColumns) return;
    const std::size_t first = std::size_t{cursor_.row} * screen::kColumns + cursor_.col;
    // The copy is clipped to the rest of the page: a run starting 10 cells before its end copies
    // only 10.
    const std::size_t count = std::min(cells.size(), page_.size() - first);
    std::copy_n(cells.begin(), count, page_.begin() + static_cast<std::ptrdiff_t>(first));
    client_.command(SetCursor{cursor_});
  }
  // The host stops at the end of the page, which no run longer than the page can pass.
  const std::size_t count = std::min(cells.size(), kPageCells);
  client_.command(WriteCells{std::vector<screen::Cell>(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(count))});
}

void BiosVideo::teletype(std::uint8_t ch) {
  release_page();
  client_.teletype(ch);
}

void BiosVideo::read_page(std::span<screen::Cell, screen::kMemoryCells> cells) {
  if (held_) {
    std::copy(page_.begin(), page_.end(), cells.begin());
    return;
  }
  const std::optional<Bytes> page = client_.query(ReadScreen{});
  if (!page) {
    std::fill(cells.begin(), cells.end(), screen::Cell{});
    return;
  }
  screen_from(*page, cells);
}

void BiosVideo::write_page(std::span<const screen::Cell, screen::kMemoryCells> cells) {
  if (held_) std::copy(cells.begin(), cells.end(), page_.begin());
  client_.command(WriteScreen{std::vector<screen::Cell>(cells.begin(), cells.end())});
}

std::optional<screen::KeyCode> BiosKeyboard::read_key() {
  const std::optional<std::uint16_t> key = read_bios_key();
  if (!key) return std::nullopt;
  return screen::key_from_bios(*key);
}

std::optional<std::uint16_t> BiosKeyboard::read_bios_key() {
  const std::optional<Bytes> key = client_.query(KeyRead{});
  if (!key) return std::nullopt;
  return key_from(*key);
}

bool BiosKeyboard::key_waiting(std::chrono::milliseconds timeout) {
  // One request carries at most 0xFFFF ms, so 100000 ms becomes a wait of 65535 and then one of
  // 34465; a negative timeout polls once.
  constexpr std::chrono::milliseconds kLongestWait{0xFFFF};
  for (;;) {
    const auto wait = std::clamp(timeout, std::chrono::milliseconds{0}, kLongestWait);
    const std::optional<Bytes> answer = client_.query(KeyCheck{static_cast<std::uint16_t>(wait.count())});
    if (!answer) return false;
    if (key_check_from(*answer)) return true;
    timeout -= wait;
    if (timeout <= std::chrono::milliseconds{0}) return false;
  }
}

// Standard input counts as the console only while descriptor 0 is a terminal.
bool BiosKeyboard::standard_input_is_console() const { return isatty(0) == 1; }

bool BiosKeyboard::take_break() {
  const std::optional<Bytes> taken = client_.query(TakeBreak{});
  // A nonzero first byte means the host had a break pending and took it.
  return taken && (*taken)[0] != 0;
}

}  // namespace host
