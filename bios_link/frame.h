// Every message on the link, either way, is one frame: a header of four bytes (two bytes that
// say what the message is, then the length of the payload, low byte first) and that many bytes
// of payload. A request's header holds its operation and a zero byte; a reply's holds its
// status and the operation it answers. No payload is longer than kMaxPayload, so a reader never
// holds more than one header and one payload of a peer's bytes before it can judge them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bios_link {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kHeaderSize = 4;
// The largest payload: a whole screen with its cursor (2 + 43 x 80 x 2 bytes) fits with room.
inline constexpr std::size_t kMaxPayload = 8192;
inline constexpr std::size_t kMaxFrame = kHeaderSize + kMaxPayload;

struct Frame {
  std::uint8_t first = 0;   // a request's operation, a reply's status
  std::uint8_t second = 0;  // a request's zero byte, the operation a reply answers
  std::span<const std::uint8_t> payload;
};

struct Split {
  enum class Result : std::uint8_t {
    kFrame,       // `frame` is whole and takes the first `size` bytes
    kIncomplete,  // more bytes are needed
    kOversized,   // the header announces more than kMaxPayload: the stream cannot go on
  };
  Result result = Result::kIncomplete;
  Frame frame;
  std::size_t size = 0;
};

// The first frame of `bytes`, if it is all there.
Split split_frame(std::span<const std::uint8_t> bytes);

// Appends one frame; the payload must not be longer than kMaxPayload.
void append_frame(Bytes& out, std::uint8_t first, std::uint8_t second,
                  std::span<const std::uint8_t> payload);

// Two-byte numbers, low byte first.
inline std::uint16_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline void append_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

}  // namespace bios_link
