// The link's frames as they travel: each case is the bytes of one frame and what the host makes
// of them, so a length the decoder lets through, or a request it refuses wrongly, shows as one
// row. Every request the decoder takes must come out of the encoder as the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "bios_link/reply.h"
#include "bios_link/request.h"

namespace bios_link {
namespace {

// Builds one frame with the header's two leading bytes given apart. Request rows pass the
// operation and then zero, or 7 to test the zero byte. Reply rows pass the status and then the
// operation answered.
Bytes frame(std::uint8_t op, std::uint8_t zero, Bytes payload) {
  Bytes out;
  append_frame(out, op, zero, payload);
  return out;
}

// A payload of `count` copies of `value`, for the rows that test a length at or past its bound.
Bytes repeated(std::size_t count, std::uint8_t value) { return Bytes(count, value); }

struct RequestCase {
  std::string name;
  Bytes bytes;
  Status status;
  // Left default and never compared in the rows whose status is not kOk.
  Request request;  // when the status is kOk
};

// Each row's bytes must split as exactly one whole frame and decode to its status. The operation
// byte must be kept as it came, even when the request is refused. When the status is kOk, the
// request must match and encode back to the same bytes.
TEST(Protocol, DecodesEveryRequestAndRefusesWrongShapes) {
  // The page that the write-screen row's bytes must decode to: every cell is 'x' on attribute
  // 0x1E.
  const std::vector<screen::Cell> page(kPageCells, screen::Cell{'x', 0x1E});
  const std::vector<RequestCase> cases = {
      {"hello", frame(0x01, 0, {1, 0}), Status::kOk, Hello{1}},
      {"hello without its version", frame(0x01, 0, {}), Status::kMalformed, {}},
      {"get mode", frame(0x10, 0, {}), Status::kOk, GetMode{}},
      {"get mode with a byte too many", frame(0x10, 0, {0}), Status::kMalformed, {}},
      {"set mode", frame(0x11, 0, {3}), Status::kOk, SetMode{3}},
      {"set cursor to any bytes", frame(0x13, 0, {200, 255}), Status::kOk, SetCursor{{200, 255}}},
      {"set cursor with one byte", frame(0x13, 0, {5}), Status::kMalformed, {}},
      {"read cell", frame(0x14, 0, {}), Status::kOk, ReadCell{}},
      {"write two cells", frame(0x15, 0, {'a', 0x1F, 'b', 0x70}), Status::kOk,
       WriteCells{{{'a', 0x1F}, {'b', 0x70}}}},
      {"write cells, half a cell", frame(0x15, 0, {'a', 0x1F, 'b'}), Status::kMalformed, {}},
      {"write no cells", frame(0x15, 0, {}), Status::kMalformed, {}},
      {"write cells past the page", frame(0x15, 0, repeated(2 * kPageCells + 2, 'a')),
       Status::kMalformed, {}},
      {"teletype", frame(0x16, 0, {'h', 'i', '\r', '\n'}), Status::kOk, Teletype{{'h', 'i', '\r', '\n'}}},
      {"teletype of nothing", frame(0x16, 0, {}), Status::kMalformed, {}},
      {"teletype at its bound", frame(0x16, 0, repeated(kMaxTeletype, 'z')), Status::kOk,
       Teletype{repeated(kMaxTeletype, 'z')}},
      {"teletype past its bound", frame(0x16, 0, repeated(kMaxTeletype + 1, 'z')), Status::kMalformed, {}},
      {"console output", frame(0x19, 0, {0x1B, '[', '2', 'L', 0xC9}), Status::kOk,
       ConsoleOutput{{0x1B, '[', '2', 'L', 0xC9}}},
      {"console output of nothing", frame(0x19, 0, {}), Status::kMalformed, {}},
      {"console output at its bound", frame(0x19, 0, repeated(kMaxConsoleOutput, 0xB1)), Status::kOk,
       ConsoleOutput{repeated(kMaxConsoleOutput, 0xB1)}},
      {"read screen", frame(0x17, 0, {}), Status::kOk, ReadScreen{}},
      {"write screen", frame(0x18, 0, [] {
         // Two bytes per cell, character then attribute, give 2 * kPageCells bytes. The row below,
         // at 2 * kPageCells - 2 bytes, is one cell short and malformed.
         Bytes b;
         for (std::size_t i = 0; i < kPageCells; ++i) b.insert(b.end(), {'x', 0x1E});
         return b;
       }()),
       Status::kOk, WriteScreen{page}},
      {"write screen one cell short", frame(0x18, 0, repeated(2 * kPageCells - 2, 'x')),
       Status::kMalformed, {}},
      {"key check", frame(0x20, 0, {0xE8, 0x03}), Status::kOk, KeyCheck{1000}},
      {"key check without its wait", frame(0x20, 0, {}), Status::kMalformed, {}},
      {"key read", frame(0x21, 0, {}), Status::kOk, KeyRead{}},
      {"shift state", frame(0x22, 0, {}), Status::kOk, ShiftState{}},
      {"take break", frame(0x23, 0, {}), Status::kOk, TakeBreak{}},
      {"child starting", frame(0x28, 0, {}), Status::kOk, ChildStarting{}},
      {"child ended with a payload", frame(0x29, 0, {1}), Status::kMalformed, {}},
      {"get machine flags", frame(0x38, 0, {}), Status::kOk, GetMachineFlags{}},
      {"set BREAK alone", frame(0x39, 0, {0x01, 0x01}), Status::kOk, SetMachineFlags{0x01, 0x01}},
      {"set machine flags without values", frame(0x39, 0, {0x01}), Status::kMalformed, {}},
      {"set a machine flag there is none of", frame(0x39, 0, {0x04, 0x04}), Status::kMalformed, {}},
      {"a kit request passes whole", frame(0x41, 0, {1, 2, 3}), Status::kOk, KitRequest{0x41, {1, 2, 3}}},
      {"the last kit operation", frame(0x5F, 0, {}), Status::kOk, KitRequest{0x5F, {}}},
      {"no such operation", frame(0x60, 0, {}), Status::kUnknownRequest, {}},
      {"operation zero", frame(0x00, 0, {}), Status::kUnknownRequest, {}},
      {"the header's zero byte set", frame(0x10, 7, {}), Status::kMalformed, {}},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Split split = split_frame(c.bytes);
    // A row whose bytes do not split as one frame has nothing to decode, so the rest of the row is
    // skipped.
    ASSERT_EQ(split.result, Split::Result::kFrame);
    // The split must consume all of the row's bytes, neither fewer nor more.
    EXPECT_EQ(split.size, c.bytes.size());
    const DecodedRequest decoded = decode_request(split.frame);
    EXPECT_EQ(decoded.status, c.status);
    // The operation is the frame's first byte, and the decoder reports it for every status, so
    // even an error reply can name the request it refuses.
    EXPECT_EQ(decoded.op, c.bytes[0]);
    if (c.status != Status::kOk) continue;
    EXPECT_EQ(decoded.request, c.request);
    Bytes encoded;
    encode_request(decoded.request, encoded);
    // The round trip: every accepted request encodes back to the very bytes it was decoded from.
    EXPECT_EQ(encoded, c.bytes);
  }
}

// The stream holds two frames back to back: a get-cursor request with no payload, which is a
// header alone, then a teletype request of two bytes.
TEST(Protocol, SplitsFramesOnlyWhenWholeAndRefusesOversizedHeaders) {
  Bytes stream = frame(0x12, 0, {});
  const Bytes second = frame(0x16, 0, {'a', 'b'});
  stream.insert(stream.end(), second.begin(), second.end());
  // Every prefix shorter than a header is incomplete, including the empty one.
  for (std::size_t cut = 0; cut < kHeaderSize; ++cut) {
    EXPECT_EQ(split_frame(std::span(stream).first(cut)).result, Split::Result::kIncomplete);
  }
  const Split first = split_frame(stream);
  ASSERT_EQ(first.result, Split::Result::kFrame);
  // The split reports only the first frame's size, here just its header, so the caller can step
  // past it to the next frame.
  EXPECT_EQ(first.size, kHeaderSize);
  const auto rest = std::span(stream).subspan(first.size);
  // The second frame, one byte short of its payload, still waits for more bytes.
  EXPECT_EQ(split_frame(rest.first(rest.size() - 1)).result, Split::Result::kIncomplete);
  EXPECT_EQ(split_frame(rest).result, Split::Result::kFrame);

  // A length past the largest payload is refused from the header alone, before its bytes come.
  const Bytes oversized = {0x16, 0, static_cast<std::uint8_t>((kMaxPayload + 1) & 0xFF),
                           static_cast<std::uint8_t>((kMaxPayload + 1) >> 8)};
  // The length sits in the header's third and fourth bytes, low byte first. A length of
  // kMaxPayload + 1 is refused from these four bytes alone.
  EXPECT_EQ(split_frame(oversized).result, Split::Result::kOversized);
  const Bytes largest = {0x16, 0, static_cast<std::uint8_t>(kMaxPayload & 0xFF),
                         static_cast<std::uint8_t>(kMaxPayload >> 8)};
  // Exactly kMaxPayload is allowed, so the same header waits for its payload instead of being
  // refused.
  EXPECT_EQ(split_frame(largest).result, Split::Result::kIncomplete);
}

// In a reply header the first byte is the status and the second is the operation answered.
// check_reply compares that operation with the one asked. A well-formed answer to another request
// is broken, a refusal must carry no payload, and a command may answer with an empty payload.
TEST(Protocol, RepliesAreCheckedAgainstTheRequestTheyAnswer) {
  const auto op = [](Op o) { return static_cast<std::uint8_t>(o); };
  struct ReplyCase {
    std::string name;
    Bytes bytes;
    Op asked;
    ReplyCheck check;
  };
  const std::vector<ReplyCase> cases = {
      {"cursor", frame(0, op(Op::kGetCursor), cursor_payload({3, 4})), Op::kGetCursor, ReplyCheck::kAnswer},
      {"cursor, short", frame(0, op(Op::kGetCursor), {3}), Op::kGetCursor, ReplyCheck::kBroken},
      {"answer to another request", frame(0, op(Op::kReadCell), {1, 2}), Op::kGetCursor, ReplyCheck::kBroken},
      {"refused", frame(1, op(Op::kKeyRead), {}), Op::kKeyRead, ReplyCheck::kRefused},
      {"refused, with a payload", frame(1, op(Op::kKeyRead), {1}), Op::kKeyRead, ReplyCheck::kBroken},
      {"a command's empty answer", frame(0, op(Op::kTeletype), {}), Op::kTeletype, ReplyCheck::kAnswer},
      {"key check", frame(0, op(Op::kKeyCheck), key_check_payload(0x4B00)), Op::kKeyCheck, ReplyCheck::kAnswer},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Split split = split_frame(c.bytes);
    ASSERT_EQ(split.result, Split::Result::kFrame);
    // Each reply frame is judged only against the operation that was asked.
    EXPECT_EQ(check_reply(split.frame, op(c.asked)), c.check);
  }
}

// Every reply payload must read back as the values it was written from. The hello payload's size
// must be what reply_size gives for hello, so the check for hello replies accepts the payload the
// host builds.
TEST(Protocol, PayloadsReadBackAsWritten) {
  EXPECT_EQ(key_check_from(key_check_payload(0x4B00)), 0x4B00);
  EXPECT_EQ(key_check_from(key_check_payload(std::nullopt)), std::nullopt);
  EXPECT_EQ(key_from(key_payload(0x2E03)), 0x2E03);
  const Bytes hello = hello_payload(kVersion, 0x8801'0000'0003ULL);
  EXPECT_EQ(hello.size(), reply_size(static_cast<std::uint8_t>(Op::kHello)));
  EXPECT_EQ(version_from(hello), kVersion);
  EXPECT_EQ(terminal_from(hello), 0x8801'0000'0003ULL);
  EXPECT_EQ(cursor_from(cursor_payload({24, 79})), (screen::CursorPos{24, 79}));
  // Each cell holds its index: the low byte as the character and the next byte as the attribute.
  // Cells that are swapped or shifted then differ when compared.
  std::vector<screen::Cell> page(kPageCells);
  for (std::size_t i = 0; i < page.size(); ++i) {
    page[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
  }
  const Bytes payload = screen_payload({7, 9}, page);
  // The size is checked first, since screen_from reads a whole page of cells from the payload.
  ASSERT_EQ(payload.size(), reply_size(static_cast<std::uint8_t>(Op::kReadScreen)));
  std::vector<screen::Cell> back(kPageCells);
  // screen_from fills `back` with the cells and returns the cursor.
  EXPECT_EQ(screen_from(payload, back), (screen::CursorPos{7, 9}));
  EXPECT_EQ(back, page);
}

}  // namespace
}  // namespace bios_link
