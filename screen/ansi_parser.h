// The escape-sequence parser of the console driver: bytes in, events out. A table of
// transitions (state x byte class) drives it, so every byte has a defined path and no input
// can make it read or write outside its own small parameter store.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace screen {

// The final bytes of the control sequences the console driver carries out: the screen model
// acts on each, and a terminal shown the driver's output is passed these and no others. Every
// other sequence is parsed whole and dropped.
inline constexpr std::string_view kDriverFinals = "HfABCDJKLMmnsu";
constexpr bool driver_carries_out(std::uint8_t final_byte) {
  return kDriverFinals.find(static_cast<char>(final_byte)) != std::string_view::npos;
}

class AnsiHandler {
 public:
  virtual ~AnsiHandler() = default;
  // A byte to show at the cursor.
  virtual void print(std::uint8_t ch) = 0;
  // A control byte outside a sequence (BEL, BS, TAB, LF, CR, ...).
  virtual void execute(std::uint8_t control) = 0;
  // ESC "[" params final: missing parameters are -1, values are capped so they never wrap.
  virtual void csi_dispatch(std::span<const int> params, std::uint8_t final_byte) = 0;
};

class AnsiParser {
 public:
  static constexpr int kMaxParams = 16;

  void feed(std::uint8_t byte, AnsiHandler& handler);
  void feed(std::span<const std::uint8_t> bytes, AnsiHandler& handler) {
    for (auto b : bytes) feed(b, handler);
  }
  // A character decoded from a terminal's UTF-8 into a code page 437 byte: outside a sequence
  // it is printed as the glyph it is, even when that byte is a control's; inside one it spoils
  // the sequence as any byte 80h-FFh does.
  void feed_glyph(std::uint8_t ch, AnsiHandler& handler);
  // Outside any sequence: a printable byte now would simply be printed.
  bool in_ground() const { return state_ == State::kGround; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kCsiParam, kCsiIgnore };
  State state_ = State::kGround;
  std::array<int, kMaxParams> params_{};
  int param_count_ = 0;
};

}  // namespace screen
