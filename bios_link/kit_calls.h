// The resident kit's requests on the link, and their answers. A program of the suite reaches the
// host's kit with the calls of the multiplex interface (installation check, hot-key check,
// install, enable, disable, release, pop-up request); the interpreter says DOS is idle before
// each prompt; and a resident copy, which stays connected, waits for its next order (a pop-up,
// with the folder the foreground program works in, or leave), asks whether a pop-up it was
// ordered to run is still wanted before it starts it, and says when a pop-up is done.
// Each call is checked whole when it is decoded: its payload exactly the size its operation
// takes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "bios_link/frame.h"
#include "bios_link/request.h"

namespace bios_link {

enum class KitOp : std::uint8_t {
  kInstallationCheck = kFirstKitOp,
  kHotKeyCheck = kFirstKitOp + 1,
  kInstall = kFirstKitOp + 2,
  kEnable = kFirstKitOp + 3,
  kDisable = kFirstKitOp + 4,
  kRelease = kFirstKitOp + 5,
  kRequestPopUp = kFirstKitOp + 6,
  kDosIdle = kFirstKitOp + 7,
  kAwaitOrder = kFirstKitOp + 8,
  kPopUpDone = kFirstKitOp + 9,
  kPopUpStarting = kFirstKitOp + 10,
};

using ResidentId = std::array<char, 8>;

// Answered with kResidentAnswerSize bytes: 1 and the number when resident, else 0 and 0.
struct InstallationCheck {
  ResidentId id{};
  bool operator==(const InstallationCheck&) const = default;
};
// Answered with one byte: 1 when some resident copy holds the scan code.
struct HotKeyCheck {
  std::uint8_t scan_code = 0;
  bool operator==(const HotKeyCheck&) const = default;
};
// Answered with one byte, an InstallResult.
struct Install {
  ResidentId id{};
  std::uint8_t scan_code = 0;
  std::uint8_t shift_state = 0;
  std::uint16_t flags = 0;
  bool operator==(const Install&) const = default;
};
// Enable, disable, release and pop-up request carry the copy's number; answered empty.
struct ControlCall {
  KitOp op = KitOp::kEnable;
  std::uint16_t number = 0;
  bool operator==(const ControlCall&) const = default;
};
// Answered empty.
struct DosIdle {
  bool operator==(const DosIdle&) const = default;
};
// From a resident copy: answered with its next order, whenever it comes.
struct AwaitOrder {
  bool operator==(const AwaitOrder&) const = default;
};
// From a resident copy given a pop-up order, before it runs the pop-up: answered with one byte,
// 1 when the pop-up is still the one running, 0 when the host gave it up meanwhile (the copy
// came too late: it was stopped, or slow), and the copy then runs nothing.
struct PopUpStarting {
  bool operator==(const PopUpStarting&) const = default;
};
// From a resident copy: its pop-up has ended. Answered empty.
struct PopUpDone {
  bool operator==(const PopUpDone&) const = default;
};

using KitCall = std::variant<InstallationCheck, HotKeyCheck, Install, ControlCall, DosIdle,
                             AwaitOrder, PopUpStarting, PopUpDone>;

// The call a kit request holds; nothing when its operation or its size is not a kit call's.
std::optional<KitCall> decode_kit_call(const KitRequest& request);
KitRequest encode_kit_call(const KitCall& call);

enum class InstallResult : std::uint8_t {
  kInstalled = 0,
  kAlreadyResident = 1,
  kHotKeyTaken = 2,
  kRefused = 3,  // the host keeps no more copies
};

// The answer to an installation check.
struct Resident {
  bool resident = false;
  std::uint16_t number = 0;  // 0 when not resident
  bool operator==(const Resident&) const = default;
};
inline constexpr std::size_t kResidentAnswerSize = 3;
Bytes resident_answer(std::optional<std::uint16_t> number);
// Nothing when the payload is not such an answer.
std::optional<Resident> resident_from(std::span<const std::uint8_t> payload);

// A resident copy's order: run the pop-up in `folder`, or leave (the copy was released).
struct Order {
  enum class Kind : std::uint8_t { kPopUp = 1, kLeave = 2 };
  Kind kind = Kind::kLeave;
  std::string folder;  // at most kMaxFolder bytes; empty: stay where it is
  bool operator==(const Order&) const = default;
};
inline constexpr std::size_t kMaxFolder = 4096;
Bytes order_payload(const Order& order);
std::optional<Order> order_from(std::span<const std::uint8_t> payload);

}  // namespace bios_link
