// The PC text screen's vocabulary: a cell is a code page 437 character with its colour
// attribute, positions count from 0 as the BIOS counts them. Page 0 of the video memory holds
// 43 rows of 80 cells; a text mode shows the first 25 of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace screen {

inline constexpr int kColumns = 80;
inline constexpr int kMemoryRows = 43;

inline constexpr int kModeRows = 25;
inline constexpr std::size_t kMemoryCells = std::size_t{kMemoryRows} * kColumns;
inline constexpr std::uint8_t kTextMode = 0x03;
inline constexpr std::uint8_t kNormalAttribute = 0x07;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kNormalAttribute;
  bool operator==(const Cell&) const = default;
};

// The BIOS keeps row and column in one byte each, so any byte value can be set; only
// positions inside the 43 x 80 memory are ever written.
struct CursorPos {
  std::uint8_t row = 0;
  std::uint8_t col = 0;
  bool operator==(const CursorPos&) const = default;
};

}  // namespace screen
