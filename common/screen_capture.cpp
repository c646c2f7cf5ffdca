// The screen capture. Rows are read with the BIOS calls the screen offers to any program and
// written with the file services directly, never through print_text: a captured row is the
// screen's text, not a program text, so no escape notation is expanded in it.
#include "common/screen_capture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "common/numbers.h"
#include "common/screen.h"
#include "dos/file_handle.h"
#include "dos/redirection.h"
#include "screen/screen_types.h"

namespace common {

Text read_screen_line(Run& run, int rows_above) {
  screen::Video& video = run.machine.video;
  const screen::CursorPos cursor = video.get_cursor();
  // The BIOS keeps the row in one byte: a row above the top wraps as it would there.
  const auto row = static_cast<std::uint8_t>(cursor.row - rows_above);
  std::array<char, screen::kColumns> cells{};
  for (int col = 0; col < screen::kColumns; ++col) {
    video.set_cursor({row, static_cast<std::uint8_t>(col)});
    const std::uint8_t ch = video.read_cell().ch;
    cells[static_cast<std::size_t>(col)] = ch == 0 ? ' ' : static_cast<char>(ch);
  }
  video.set_cursor(cursor);
  std::string_view line(cells.data(), cells.size());
  const std::size_t last = line.find_last_not_of(' ');
  return Text(last == std::string_view::npos ? std::string_view{} : line.substr(0, last + 1));
}

dos::DosStatus append_to_capture_file(Run& run, std::string_view file_name,
                                      std::string_view row) {
  dos::DosResult<dos::Handle> opened = dos::open_to_append(run.files.names, file_name);
  if (!opened) return dos::DosFailure{opened.error()};
  dos::FileHandle file(*opened);
  std::array<std::uint8_t, Text::kCapacity + 2> line{};
  const std::size_t size = std::min(row.size(), Text::kCapacity);
  std::copy_n(row.begin(), size, line.begin());
  line[size] = '\r';
  line[size + 1] = '\n';
  const std::span<const std::uint8_t> bytes(line.data(), size + 2);
  dos::DosResult<std::size_t> written = dos::write_handle(file.get(), bytes);
  if (!written) return dos::DosFailure{written.error()};
  if (*written != bytes.size()) return dos::DosFailure{dos::DosError::kDiskFull};
  return dos::close_handle(file.release());
}

void sound_bell(Run& run) { print_text(run, "\x07"); }

void sound_capture_failed(Run& run) { print_text(run, "\x07\x07"); }

void capture_screen(Run& run, std::string_view file_name) {
  save_screen(run);
  bool every_row_written = true;
  for (int row = 1; row <= kCapturedRows; ++row) {
    locate(run, number_text(row), "1");
    const Text line = read_screen_line(run, 0);
    if (!append_to_capture_file(run, file_name, line)) every_row_written = false;
  }
  restore_screen(run);
  if (every_row_written) {
    sound_bell(run);
  } else {
    sound_capture_failed(run);
  }
}

}  // namespace common
