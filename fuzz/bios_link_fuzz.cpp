// Fuzz target for the link's frames: arbitrary bytes as a stream of requests, and the same
// frames read as replies. Whatever arrives, the stream splits into whole frames or stops, every
// request the decoder takes encodes back to the very bytes it came in, and a reply is judged
// against any request without reading past its payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <span>
#include <variant>

#include "bios_link/kit_calls.h"
#include "bios_link/reply.h"
#include "bios_link/request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bios_link;
  std::span<const std::uint8_t> rest(data, size);
  for (;;) {
    const Split split = split_frame(rest);
    if (split.result != Split::Result::kFrame) break;
    if (split.size < kHeaderSize || split.size > rest.size()) std::abort();
    const DecodedRequest decoded = decode_request(split.frame);
    // A kit call the kit takes encodes back to the request it came in.
    if (const auto* kit = std::get_if<KitRequest>(&decoded.request);
        kit != nullptr && decoded.status == Status::kOk) {
      if (const std::optional<KitCall> call = decode_kit_call(*kit)) {
        if (!(encode_kit_call(*call) == *kit)) std::abort();
      }
    }
    // The kit's answers, read from any payload, give back the bytes they came in.
    if (const std::optional<Order> order = order_from(split.frame.payload)) {
      const Bytes again = order_payload(*order);
      if (!std::equal(again.begin(), again.end(), split.frame.payload.begin(),
                      split.frame.payload.end())) {
        std::abort();
      }
    }
    if (const std::optional<Resident> resident = resident_from(split.frame.payload)) {
      const Bytes again =
          resident_answer(resident->resident ? std::optional<std::uint16_t>(resident->number)
                                             : std::nullopt);
      if (!std::equal(again.begin(), again.end(), split.frame.payload.begin(),
                      split.frame.payload.end())) {
        std::abort();
      }
    }
    if (decoded.status == Status::kOk) {
      Bytes encoded;
      encode_request(decoded.request, encoded);
      if (!std::equal(encoded.begin(), encoded.end(), rest.begin(), rest.begin() + split.size) ||
          encoded.size() != split.size) {
        std::abort();
      }
    }
    for (int op = 0; op < 0x100; op += 0x0B) {
      if (check_reply(split.frame, static_cast<std::uint8_t>(op)) == ReplyCheck::kAnswer) {
        const auto expected = reply_size(static_cast<std::uint8_t>(op));
        if (expected && *expected != split.frame.payload.size()) std::abort();
      }
    }
    rest = rest.subspan(split.size);
  }
  return 0;
}
