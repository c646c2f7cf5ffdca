/*
 * Cuts the first frame off a byte stream and writes frames in the same four-byte header layout, so
 * what append_frame writes splits back into the parts it was given.
 */
#include "bios_link/frame.h"

#include <cassert>

namespace bios_link {

Split split_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return {};
  const std::size_t length = read_u16(bytes, 2);
  // Judged as soon as the header is in, so a reader never waits for a payload it would refuse
  // anyway.
  if (length > kMaxPayload) return {Split::Result::kOversized, {}, 0};
  if (bytes.size() < kHeaderSize + length) return {};
  return {Split::Result::kFrame, {bytes[0], bytes[1], bytes.subspan(kHeaderSize, length)},
          kHeaderSize + length};
}

void append_frame(Bytes& out, std::uint8_t first, std::uint8_t second,
                  std::span<const std::uint8_t> payload) {
  assert(payload.size() <= kMaxPayload);
  out.push_back(first);
  out.push_back(second);
  append_u16(out, static_cast<std::uint16_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

}  // namespace bios_link
