// The kit's calls as bytes: the identification as its eight characters, numbers low byte first.
#include "bios_link/kit_calls.h"

#include <algorithm>
#include <type_traits>

namespace bios_link {

namespace {

// Reads the first eight bytes as the identification; it is only given payloads whose size was
// already checked (8 for an installation check, 12 for an install), so those bytes are always
// there.
ResidentId id_from(std::span<const std::uint8_t> bytes) {
  ResidentId id{};
  std::transform(bytes.begin(), bytes.begin() + 8, id.begin(),
                 [](std::uint8_t b) { return static_cast<char>(b); });
  return id;
}

// Writes all eight characters, NULs included, so an identification always takes eight bytes and
// id_from reads it back unchanged.
void append_id(Bytes& out, const ResidentId& id) {
  for (char c : id) out.push_back(static_cast<std::uint8_t>(c));
}

// Only these four operations may travel as a ControlCall; encode_kit_call uses this to keep any
// other op out of a control request.
bool is_control(KitOp op) {
  return op == KitOp::kEnable || op == KitOp::kDisable || op == KitOp::kRelease ||
         op == KitOp::kRequestPopUp;
}

}  // namespace

// Each operation takes a payload of exactly one size, and any other size yields nothing, so a
// caller never sees a call built from short or surplus bytes.
std::optional<KitCall> decode_kit_call(const KitRequest& request) {
  const Bytes& p = request.payload;
  const auto op = static_cast<KitOp>(request.op);
  switch (op) {
    case KitOp::kInstallationCheck:
      if (p.size() != 8) return std::nullopt;
      return InstallationCheck{id_from(p)};
    case KitOp::kHotKeyCheck:
      if (p.size() != 1) return std::nullopt;
      return HotKeyCheck{p[0]};
    case KitOp::kInstall:
      if (p.size() != 12) return std::nullopt;
      // The id fills bytes 0 to 7, then scan code, shift state and two bytes of flags low first at
      // 10 and 11; flag bytes 0x01 0x02 give 0x0201.
      return Install{id_from(p), p[8], p[9], read_u16(p, 10)};
    case KitOp::kEnable:
    case KitOp::kDisable:
    case KitOp::kRelease:
    case KitOp::kRequestPopUp:
      if (p.size() != 2) return std::nullopt;
      return ControlCall{op, read_u16(p, 0)};
    case KitOp::kDosIdle:
      if (!p.empty()) return std::nullopt;
      return DosIdle{};
    case KitOp::kAwaitOrder:
      if (!p.empty()) return std::nullopt;
      return AwaitOrder{};
    case KitOp::kPopUpStarting:
      if (!p.empty()) return std::nullopt;
      return PopUpStarting{};
    case KitOp::kPopUpDone:
      if (!p.empty()) return std::nullopt;
      return PopUpDone{};
  }
  // Reached for an op value that names no KitOp, since the switch covers every named one.
  return std::nullopt;
}

KitRequest encode_kit_call(const KitCall& call) {
  KitRequest request;
  std::visit(
      [&request](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        Bytes& p = request.payload;
        if constexpr (std::is_same_v<C, InstallationCheck>) {
          request.op = static_cast<std::uint8_t>(KitOp::kInstallationCheck);
          append_id(p, c.id);
        } else if constexpr (std::is_same_v<C, HotKeyCheck>) {
          request.op = static_cast<std::uint8_t>(KitOp::kHotKeyCheck);
          p.push_back(c.scan_code);
        } else if constexpr (std::is_same_v<C, Install>) {
          request.op = static_cast<std::uint8_t>(KitOp::kInstall);
          append_id(p, c.id);
          p.push_back(c.scan_code);
          p.push_back(c.shift_state);
          append_u16(p, c.flags);
        } else if constexpr (std::is_same_v<C, ControlCall>) {
          // A ControlCall holding some other op is sent as kEnable, so the request still decodes
          // back as a control call.
          request.op = static_cast<std::uint8_t>(is_control(c.op) ? c.op : KitOp::kEnable);
          append_u16(p, c.number);
        } else if constexpr (std::is_same_v<C, DosIdle>) {
          request.op = static_cast<std::uint8_t>(KitOp::kDosIdle);
        } else if constexpr (std::is_same_v<C, AwaitOrder>) {
          request.op = static_cast<std::uint8_t>(KitOp::kAwaitOrder);
        } else if constexpr (std::is_same_v<C, PopUpStarting>) {
          request.op = static_cast<std::uint8_t>(KitOp::kPopUpStarting);
        } else if constexpr (std::is_same_v<C, PopUpDone>) {
          request.op = static_cast<std::uint8_t>(KitOp::kPopUpDone);
        }
      },
      call);
  return request;
}

// Three bytes: the flag, then the number low first; not resident gives 0 0 0, resident copy 5
// gives 1 5 0.
Bytes resident_answer(std::optional<std::uint16_t> number) {
  Bytes out;
  out.reserve(kResidentAnswerSize);
  out.push_back(number ? 1 : 0);
  append_u16(out, number.value_or(0));
  return out;
}

// Refuses any size but three, a flag other than 0 or 1, and a non-resident answer with a number,
// so only what resident_answer can write comes back.
std::optional<Resident> resident_from(std::span<const std::uint8_t> payload) {
  if (payload.size() != kResidentAnswerSize || payload[0] > 1) return std::nullopt;
  const Resident answer{payload[0] == 1, read_u16(payload, 1)};
  if (!answer.resident && answer.number != 0) return std::nullopt;
  return answer;
}

// A folder longer than kMaxFolder is cut to that many bytes, keeping the payload within the 1 +
// kMaxFolder that order_from accepts.
Bytes order_payload(const Order& order) {
  const std::size_t size = std::min(order.folder.size(), kMaxFolder);
  Bytes out;
  out.reserve(1 + size);
  out.push_back(static_cast<std::uint8_t>(order.kind));
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(order.folder[i]));
  return out;
}

std::optional<Order> order_from(std::span<const std::uint8_t> payload) {
  // An empty payload has no kind byte, and one longer than 1 + kMaxFolder could not have come from
  // order_payload.
  if (payload.empty() || payload.size() > 1 + kMaxFolder) return std::nullopt;
  if (payload[0] != static_cast<std::uint8_t>(Order::Kind::kPopUp) &&
      payload[0] != static_cast<std::uint8_t>(Order::Kind::kLeave)) {
    return std::nullopt;
  }
  Order order{static_cast<Order::Kind>(payload[0]),
              std::string(payload.begin() + 1, payload.end())};
  // A folder holds no NUL: a path with one would be cut short where it is used.
  if (order.folder.find('\0') != std::string::npos) return std::nullopt;
  return order;
}

}  // namespace bios_link
