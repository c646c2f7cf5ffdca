/*
 * Turns a frame into a typed request and a request back into a frame. decode_request checks that
 * the second header byte is zero, passes kit operations through whole as raw bytes, and for every
 * other operation checks the payload's exact size or range before building the request. Its result
 * always carries the frame's op byte, so a reply can name the operation even when decoding fails.
 * encode_request takes the op from op_of and lays out the same payload that decode_request
 * expects.
 */
#include "bios_link/request.h"

#include <cassert>
#include <optional>
#include <type_traits>

namespace bios_link {
namespace {

// Cells travel as character then attribute.
std::optional<std::vector<screen::Cell>> cells_of(std::span<const std::uint8_t> payload,
                                                 std::size_t most) {
  // Refuses an empty payload, an odd byte count (a cell is two bytes) and more than `most` cells;
  // 6 bytes give 3 cells, 5 bytes give nothing.
  if (payload.empty() || payload.size() % 2 != 0 || payload.size() / 2 > most) return std::nullopt;
  std::vector<screen::Cell> cells(payload.size() / 2);
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = {payload[2 * i], payload[2 * i + 1]};
  return cells;
}

void append_cells(Bytes& out, const std::vector<screen::Cell>& cells) {
  for (const screen::Cell& cell : cells) {
    out.push_back(cell.ch);
    out.push_back(cell.attr);
  }
}

// A request whose payload is empty.
template <typename R>
DecodedRequest empty_request(const Frame& frame) {
  // A payload on a request that takes none is refused as malformed rather than ignored.
  if (!frame.payload.empty()) return {Status::kMalformed, frame.first, {}};
  return {Status::kOk, frame.first, R{}};
}

DecodedRequest malformed(const Frame& frame) { return {Status::kMalformed, frame.first, {}}; }

}  // namespace

DecodedRequest decode_request(const Frame& frame) {
  // Requests carry a zero second byte; anything else is refused before the op is looked at.
  if (frame.second != 0) return malformed(frame);
  const std::span<const std::uint8_t> p = frame.payload;
  // Kit payloads are not checked here but copied as they are; decode_kit_call is what checks their
  // size.
  if (frame.first >= kFirstKitOp && frame.first <= kLastKitOp) {
    return {Status::kOk, frame.first, KitRequest{frame.first, Bytes(p.begin(), p.end())}};
  }
  switch (static_cast<Op>(frame.first)) {
    case Op::kHello:
      if (p.size() != 2) return malformed(frame);
      return {Status::kOk, frame.first, Hello{read_u16(p, 0)}};
    case Op::kGetMode:
      return empty_request<GetMode>(frame);
    case Op::kSetMode:
      if (p.size() != 1) return malformed(frame);
      return {Status::kOk, frame.first, SetMode{p[0]}};
    case Op::kGetCursor:
      return empty_request<GetCursor>(frame);
    case Op::kSetCursor:
      if (p.size() != 2) return malformed(frame);
      // Row then column, as cursor_payload writes them.
      return {Status::kOk, frame.first, SetCursor{{p[0], p[1]}}};
    case Op::kReadCell:
      return empty_request<ReadCell>(frame);
    case Op::kWriteCells: {
      // Any count from 1 to kPageCells cells is accepted here, unlike a screen write.
      auto cells = cells_of(p, kPageCells);
      if (!cells) return malformed(frame);
      return {Status::kOk, frame.first, WriteCells{std::move(*cells)}};
    }
    case Op::kTeletype:
      // Between 1 and kMaxTeletype bytes; an empty write is malformed rather than doing nothing.
      if (p.empty() || p.size() > kMaxTeletype) return malformed(frame);
      return {Status::kOk, frame.first, Teletype{Bytes(p.begin(), p.end())}};
    case Op::kConsoleOutput:
      if (p.empty() || p.size() > kMaxConsoleOutput) return malformed(frame);
      return {Status::kOk, frame.first, ConsoleOutput{Bytes(p.begin(), p.end())}};
    case Op::kReadScreen:
      return empty_request<ReadScreen>(frame);
    case Op::kWriteScreen: {
      auto cells = cells_of(p, kPageCells);
      // A screen write must hold exactly one whole page.
      if (!cells || cells->size() != kPageCells) return malformed(frame);
      return {Status::kOk, frame.first, WriteScreen{std::move(*cells)}};
    }
    case Op::kKeyCheck:
      if (p.size() != 2) return malformed(frame);
      // The two bytes are KeyCheck's wait in milliseconds, low byte first.
      return {Status::kOk, frame.first, KeyCheck{read_u16(p, 0)}};
    case Op::kKeyRead:
      return empty_request<KeyRead>(frame);
    case Op::kShiftState:
      return empty_request<ShiftState>(frame);
    case Op::kTakeBreak:
      return empty_request<TakeBreak>(frame);
    case Op::kChildStarting:
      return empty_request<ChildStarting>(frame);
    case Op::kChildEnded:
      return empty_request<ChildEnded>(frame);
    case Op::kGetMachineFlags:
      return empty_request<GetMachineFlags>(frame);
    case Op::kSetMachineFlags:
      // Both the mask and the values may set only bits inside machine_flag::kAll; a bit outside it
      // in either byte makes the request malformed.
      if (p.size() != 2 || ((p[0] | p[1]) & ~machine_flag::kAll) != 0) return malformed(frame);
      return {Status::kOk, frame.first, SetMachineFlags{p[0], p[1]}};
  }
  // Reached by op values that Op does not name: the status is kUnknownRequest, unlike a known op
  // with a bad payload, which is kMalformed.
  return {Status::kUnknownRequest, frame.first, {}};
}

// Each alternative of Request maps to its Op; a KitRequest carries its own op byte, which is sent
// unchanged.
std::uint8_t op_of(const Request& request) {
  return std::visit(
      [](const auto& r) -> std::uint8_t {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Hello>) return static_cast<std::uint8_t>(Op::kHello);
        if constexpr (std::is_same_v<R, GetMode>) return static_cast<std::uint8_t>(Op::kGetMode);
        if constexpr (std::is_same_v<R, SetMode>) return static_cast<std::uint8_t>(Op::kSetMode);
        if constexpr (std::is_same_v<R, GetCursor>) return static_cast<std::uint8_t>(Op::kGetCursor);
        if constexpr (std::is_same_v<R, SetCursor>) return static_cast<std::uint8_t>(Op::kSetCursor);
        if constexpr (std::is_same_v<R, ReadCell>) return static_cast<std::uint8_t>(Op::kReadCell);
        if constexpr (std::is_same_v<R, WriteCells>) return static_cast<std::uint8_t>(Op::kWriteCells);
        if constexpr (std::is_same_v<R, Teletype>) return static_cast<std::uint8_t>(Op::kTeletype);
        if constexpr (std::is_same_v<R, ReadScreen>) return static_cast<std::uint8_t>(Op::kReadScreen);
        if constexpr (std::is_same_v<R, WriteScreen>) return static_cast<std::uint8_t>(Op::kWriteScreen);
        if constexpr (std::is_same_v<R, KeyCheck>) return static_cast<std::uint8_t>(Op::kKeyCheck);
        if constexpr (std::is_same_v<R, KeyRead>) return static_cast<std::uint8_t>(Op::kKeyRead);
        if constexpr (std::is_same_v<R, ShiftState>) return static_cast<std::uint8_t>(Op::kShiftState);
        if constexpr (std::is_same_v<R, TakeBreak>) return static_cast<std::uint8_t>(Op::kTakeBreak);
        if constexpr (std::is_same_v<R, ChildStarting>) return static_cast<std::uint8_t>(Op::kChildStarting);
        if constexpr (std::is_same_v<R, ChildEnded>) return static_cast<std::uint8_t>(Op::kChildEnded);
        if constexpr (std::is_same_v<R, GetMachineFlags>) return static_cast<std::uint8_t>(Op::kGetMachineFlags);
        if constexpr (std::is_same_v<R, SetMachineFlags>) return static_cast<std::uint8_t>(Op::kSetMachineFlags);
        if constexpr (std::is_same_v<R, KitRequest>) return r.op;
        if constexpr (std::is_same_v<R, ConsoleOutput>) return static_cast<std::uint8_t>(Op::kConsoleOutput);
      },
      request);
}

// Builds the payload first, then frames it with the op and a zero second byte, so decode_request
// accepts it back; alternatives with no fields leave the payload empty.
void encode_request(const Request& request, Bytes& out) {
  Bytes payload;
  std::visit(
      [&payload](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Hello>) append_u16(payload, r.version);
        if constexpr (std::is_same_v<R, SetMode>) payload.push_back(r.mode);
        if constexpr (std::is_same_v<R, SetCursor>) payload = {r.pos.row, r.pos.col};
        if constexpr (std::is_same_v<R, WriteCells> || std::is_same_v<R, WriteScreen>) {
          append_cells(payload, r.cells);
        }
        if constexpr (std::is_same_v<R, Teletype> || std::is_same_v<R, ConsoleOutput>) payload = r.bytes;
        if constexpr (std::is_same_v<R, KeyCheck>) append_u16(payload, r.wait_ms);
        // Mask then values, the order decode_request reads them as p[0] and p[1].
        if constexpr (std::is_same_v<R, SetMachineFlags>) payload = {r.mask, r.values};
        if constexpr (std::is_same_v<R, KitRequest>) payload = r.payload;
      },
      request);
  append_frame(out, op_of(request), 0, payload);
}

}  // namespace bios_link
