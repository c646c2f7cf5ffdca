// Drives a ScreenModel with arbitrary bytes: most go through the console driver's parser, and
// a few steer the BIOS calls in between, so the cursor reaches every byte value the BIOS allows
// before the parser acts on it. The screen must still read back as 43 rows of 80 cells.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "screen/cp437.h"
#include "screen/screen_model.h"

namespace {

// Reads the input front to back; past the end it gives zeros, so no step reads outside it.
class Input {
 public:
  explicit Input(std::span<const std::uint8_t> data) : data_(data) {}
  bool done() const { return pos_ >= data_.size(); }
  std::uint8_t next() { return done() ? 0 : data_[pos_++]; }
  std::span<const std::uint8_t> take(std::size_t n) {
    const std::size_t count = std::min(n, data_.size() - pos_);
    auto part = data_.subspan(pos_, count);
    pos_ += count;
    return part;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(std::span<const std::uint8_t>(data, size));
  screen::ScreenModel screen;
  while (!in.done()) {
    const std::uint8_t op = in.next();
    switch (op % 8) {
      case 0:
        screen.set_cursor({in.next(), in.next()});
        break;
      case 1:
        screen.teletype(in.next());
        break;
      case 2:
        screen.write_cell({in.next(), in.next()});
        break;
      case 3:
        check(screen.read_cell() == screen.cell(screen.get_cursor().row, screen.get_cursor().col));
        break;
      case 4:
        // Rarely, or the screen would be blank most of the time.
        if (op < 64) screen.set_mode(in.next());
        screen.take_damage();
        break;
      default:
        // Most of the input is console output, in runs so sequences span several bytes.
        screen.write_console(in.take(op >> 3));
        break;
    }
  }
  screen.take_damage();
  for (int r = 0; r < screen::kMemoryRows; ++r) {
    check(screen::cp437::from_utf8(screen.row_text(r)).size() ==
          static_cast<std::size_t>(screen::kColumns));
  }
  return 0;
}
