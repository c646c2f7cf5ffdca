// The resident kit's calls and answers on the link: each call decoded from its bytes and encoded
// back to them, every wrong size refused, and the answers read back only when well formed.
#include "bios_link/kit_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bios_link {
namespace {

// The identity every case with an id carries: eight characters, since the case that drops the last
// one is refused as one byte short.
constexpr ResidentId kId{'g', 'r', 'a', 'b', 'k', 'e', 'e', 'p'};

// Puts the id's bytes before `after`, so with_id({11, 8, 0x10, 0}) is twelve bytes: the eight of
// the id, then the four the install call reads after it.
Bytes with_id(const Bytes& after) {
  Bytes out;
  out.reserve(kId.size() + after.size());
  for (char c : kId) out.push_back(static_cast<std::uint8_t>(c));
  for (std::uint8_t b : after) out.push_back(b);
  return out;
}

// Each row pairs an operation and payload with the call they must decode to, or with none when the
// decoder must refuse them. The two-byte control calls read their word low byte first, so {0x01,
// 0x53} gives 0x5301.
TEST(KitCalls, DecodesEveryCallAndRefusesWrongSizes) {
  struct Case {
    std::string name;
    std::uint8_t op;
    Bytes payload;
    std::optional<KitCall> call;
  };
  const std::vector<Case> cases = {
      {"installation check", 0x40, with_id({}), InstallationCheck{kId}},
      {"installation check, one byte short", 0x40, {'g', 'r', 'a', 'b', 'k', 'e', 'e'}, {}},
      {"hot key check", 0x41, {11}, HotKeyCheck{11}},
      {"hot key check without its scan code", 0x41, {}, {}},
      {"install", 0x42, with_id({11, 8, 0x10, 0}), Install{kId, 11, 8, 0x10}},
      {"install without its flags", 0x42, with_id({11, 8}), {}},
      {"enable", 0x43, {0x01, 0x53}, ControlCall{KitOp::kEnable, 0x5301}},
      {"disable", 0x44, {0x01, 0x53}, ControlCall{KitOp::kDisable, 0x5301}},
      {"release", 0x45, {0x01, 0x53}, ControlCall{KitOp::kRelease, 0x5301}},
      {"pop-up request", 0x46, {0x02, 0x53}, ControlCall{KitOp::kRequestPopUp, 0x5302}},
      {"enable with three bytes", 0x43, {1, 2, 3}, {}},
      {"DOS idle", 0x47, {}, DosIdle{}},
      {"DOS idle with a byte", 0x47, {0}, {}},
      {"await order", 0x48, {}, AwaitOrder{}},
      {"pop-up done", 0x49, {}, PopUpDone{}},
      {"pop-up starting", 0x4A, {}, PopUpStarting{}},
      {"an operation of the range with no call", 0x5F, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KitRequest request{c.op, c.payload};
    const std::optional<KitCall> call = decode_kit_call(request);
    // Stops the row here when it wrongly decodes or refuses, so a refused call is never
    // dereferenced below.
    ASSERT_EQ(call.has_value(), c.call.has_value());
    if (!call) continue;
    EXPECT_EQ(*call, *c.call);
    // The decoded call must encode back to the very operation and payload it came from, so
    // decoding and encoding are checked against each other.
    EXPECT_EQ(encode_kit_call(*call), request);
  }
}

TEST(KitCalls, AnswersReadBackOnlyWhenWellFormed) {
  // A resident answer reads back as written, and an absent one as {false, 0}. Three bytes are
  // refused: a first byte other than 0 or 1, or a zero first byte followed by a nonzero number.
  // Two bytes are refused as short.
  EXPECT_EQ(resident_from(resident_answer(0x5301)), (Resident{true, 0x5301}));
  EXPECT_EQ(resident_from(resident_answer(std::nullopt)), (Resident{false, 0}));
  EXPECT_FALSE(resident_from(Bytes{2, 0, 0}));
  EXPECT_FALSE(resident_from(Bytes{0, 1, 0})) << "a number with no copy";
  EXPECT_FALSE(resident_from(Bytes{1, 0}));

  // An order reads back as written, with a folder or with an empty one. Refused orders are empty
  // bytes, a first byte of 3, and a folder with a NUL inside it.
  const Order pop_up{Order::Kind::kPopUp, "/home/user/work"};
  EXPECT_EQ(order_from(order_payload(pop_up)), pop_up);
  const Order leave{Order::Kind::kLeave, ""};
  EXPECT_EQ(order_from(order_payload(leave)), leave);
  EXPECT_FALSE(order_from(Bytes{}));
  EXPECT_FALSE(order_from(Bytes{3, '/'}));
  EXPECT_FALSE(order_from(Bytes{1, '/', 0, 'x'})) << "a folder with a NUL";
  // The first byte is 1 and is followed by kMaxFolder + 1 slashes, one byte past the folder's
  // bound.
  Bytes too_long(2 + kMaxFolder, '/');
  too_long[0] = 1;
  EXPECT_FALSE(order_from(too_long));
}

}  // namespace
}  // namespace bios_link
