/*
 * Fixes the size of each kOk answer and builds and reads the answers' payloads, numbers low byte
 * first. check_reply compares a reply frame with the op the caller sent, using reply_size to catch
 * a wrong length, and must pass a frame before its payload reaches a reader.
 */
#include "bios_link/reply.h"

#include <cassert>

namespace bios_link {

std::optional<std::size_t> reply_size(std::uint8_t op) {
  // Kit operations are caught before the switch and get no fixed size.
  if (op >= kFirstKitOp && op <= kLastKitOp) return std::nullopt;
  switch (static_cast<Op>(op)) {
    case Op::kHello:
      return 2 + 8;
    case Op::kGetCursor:
    case Op::kReadCell:
    case Op::kKeyRead:
      return 2;
    case Op::kGetMode:
    case Op::kShiftState:
    case Op::kTakeBreak:
    case Op::kGetMachineFlags:
    case Op::kSetMachineFlags:
      return 1;
    case Op::kKeyCheck:
      return 3;
    case Op::kReadScreen:
      // Cursor row and column, then character and attribute for each cell of the page.
      return 2 + 2 * kPageCells;
    case Op::kSetMode:
    case Op::kSetCursor:
    case Op::kWriteCells:
    case Op::kTeletype:
    case Op::kConsoleOutput:
    case Op::kWriteScreen:
    case Op::kChildStarting:
    case Op::kChildEnded:
      return 0;
  }
  return std::nullopt;
}

void append_reply(Bytes& out, Status status, std::uint8_t op, std::span<const std::uint8_t> payload) {
  // Only kOk answers carry a payload; check_reply relies on this to tell a refusal from a broken
  // link.
  assert(status == Status::kOk || payload.empty());
  append_frame(out, static_cast<std::uint8_t>(status), op, payload);
}

Bytes hello_payload(std::uint16_t version, std::uint64_t terminal) {
  Bytes out;
  append_u16(out, version);
  // Low byte first: shifts 0, 8, up to 56 take the bytes one by one, so terminal 0x0102 gives 02
  // 01 and six zeros.
  for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(terminal >> shift));
  return out;
}

std::uint16_t version_from(std::span<const std::uint8_t> payload) { return read_u16(payload, 0); }

std::uint64_t terminal_from(std::span<const std::uint8_t> payload) {
  std::uint64_t terminal = 0;
  // Starts from the highest byte, payload[9], and shifts each earlier one up; bytes 02 01 00 00 00
  // 00 00 00 at 2 to 9 give 0x0102.
  for (int i = 7; i >= 0; --i) terminal = terminal << 8 | payload[2 + static_cast<std::size_t>(i)];
  return terminal;
}

Bytes cursor_payload(screen::CursorPos pos) { return {pos.row, pos.col}; }

screen::CursorPos cursor_from(std::span<const std::uint8_t> payload) { return {payload[0], payload[1]}; }

Bytes cell_payload(screen::Cell cell) { return {cell.ch, cell.attr}; }

screen::Cell cell_from(std::span<const std::uint8_t> payload) { return {payload[0], payload[1]}; }

Bytes screen_payload(screen::CursorPos cursor, std::span<const screen::Cell> cells) {
  assert(cells.size() == kPageCells);
  Bytes out = cursor_payload(cursor);
  out.reserve(2 + 2 * cells.size());
  for (const screen::Cell& cell : cells) {
    out.push_back(cell.ch);
    out.push_back(cell.attr);
  }
  return out;
}

screen::CursorPos screen_from(std::span<const std::uint8_t> payload, std::span<screen::Cell> cells) {
  assert(cells.size() == kPageCells && payload.size() == 2 + 2 * kPageCells);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {payload[2 + 2 * i], payload[3 + 2 * i]};
  return cursor_from(payload);
}

Bytes key_check_payload(std::optional<std::uint16_t> key) {
  Bytes out{static_cast<std::uint8_t>(key ? 1 : 0)};
  append_u16(out, key.value_or(0));
  return out;
}

std::optional<std::uint16_t> key_check_from(std::span<const std::uint8_t> payload) {
  // Any nonzero flag counts as a waiting key.
  if (payload[0] == 0) return std::nullopt;
  return read_u16(payload, 1);
}

Bytes key_payload(std::uint16_t key) {
  Bytes out;
  append_u16(out, key);
  return out;
}

std::uint16_t key_from(std::span<const std::uint8_t> payload) { return read_u16(payload, 0); }

Bytes byte_payload(std::uint8_t value) { return {value}; }

ReplyCheck check_reply(const Frame& frame, std::uint8_t op) {
  // A reply for another operation means replies and requests are out of step.
  if (frame.second != op) return ReplyCheck::kBroken;
  if (frame.first != static_cast<std::uint8_t>(Status::kOk)) {
    // A refusal that carries bytes breaks the rule append_reply keeps, so it counts as broken.
    return frame.payload.empty() ? ReplyCheck::kRefused : ReplyCheck::kBroken;
  }
  const std::optional<std::size_t> size = reply_size(op);
  // With no fixed size (a kit answer or an unknown op), any length passes here.
  if (size && frame.payload.size() != *size) return ReplyCheck::kBroken;
  return ReplyCheck::kAnswer;
}

}  // namespace bios_link
