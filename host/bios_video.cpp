#include "host/bios_video.h"

#include <algorithm>
#include <vector>

#include "bios_link/reply.h"

namespace host {

using namespace bios_link;

void BiosVideo::set_mode(std::uint8_t mode) { client_.command(SetMode{mode}); }

std::uint8_t BiosVideo::get_mode() {
  const std::optional<Bytes> mode = client_.query(GetMode{});
  return mode ? (*mode)[0] : screen::kTextMode;
}

void BiosVideo::set_cursor(screen::CursorPos pos) { client_.command(SetCursor{pos}); }

screen::CursorPos BiosVideo::get_cursor() {
  const std::optional<Bytes> cursor = client_.query(GetCursor{});
  return cursor ? cursor_from(*cursor) : screen::CursorPos{};
}

screen::Cell BiosVideo::read_cell() {
  const std::optional<Bytes> cell = client_.query(ReadCell{});
  return cell ? cell_from(*cell) : screen::Cell{};
}

void BiosVideo::write_cell(screen::Cell cell) { client_.command(WriteCells{{cell}}); }

void BiosVideo::teletype(std::uint8_t ch) { client_.teletype(ch); }

void BiosVideo::read_page(std::span<screen::Cell, screen::kMemoryCells> cells) {
  const std::optional<Bytes> page = client_.query(ReadScreen{});
  if (!page) {
    std::fill(cells.begin(), cells.end(), screen::Cell{});
    return;
  }
  screen_from(*page, cells);
}

void BiosVideo::write_page(std::span<const screen::Cell, screen::kMemoryCells> cells) {
  client_.command(WriteScreen{std::vector<screen::Cell>(cells.begin(), cells.end())});
}

std::optional<screen::KeyCode> BiosKeyboard::read_key() {
  const std::optional<Bytes> key = client_.query(KeyRead{});
  if (!key) return std::nullopt;
  return screen::key_from_bios(key_from(*key));
}

bool BiosKeyboard::key_waiting(std::chrono::milliseconds timeout) {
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

bool BiosKeyboard::take_break() {
  const std::optional<Bytes> taken = client_.query(TakeBreak{});
  return taken && (*taken)[0] != 0;
}

}  // namespace host
