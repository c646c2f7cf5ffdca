// The requests a program of the suite makes of the console host, and their payloads. Each is
// checked whole when it is decoded: its length exactly what its operation takes (or, for the
// texts and runs of cells, within their bounds), the header's zero byte zero. A request that
// fails the check is answered with an error and nothing else happens.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "bios_link/frame.h"
#include "screen/screen_types.h"

namespace bios_link {

inline constexpr std::uint16_t kVersion = 2;
// The environment variable that names the host's socket to the programs inside.
inline constexpr const char* kSocketVariable = "DOSDECK_BIOS";

enum class Op : std::uint8_t {
  kHello = 0x01,
  // The video services on page 0.
  kGetMode = 0x10,
  kSetMode = 0x11,
  kGetCursor = 0x12,
  kSetCursor = 0x13,
  kReadCell = 0x14,
  kWriteCells = 0x15,
  kTeletype = 0x16,
  kReadScreen = 0x17,
  kWriteScreen = 0x18,
  // DOS's console output, for the console driver.
  kConsoleOutput = 0x19,
  // The keyboard buffer.
  kKeyCheck = 0x20,
  kKeyRead = 0x21,
  kShiftState = 0x22,
  kTakeBreak = 0x23,
  // The program hands the keyboard to a child process it starts, and takes it back.
  kChildStarting = 0x28,
  kChildEnded = 0x29,
  // DOS's settings for the whole machine, which the host keeps for every program inside.
  kGetMachineFlags = 0x38,
  kSetMachineFlags = 0x39,
};

// The resident kit's requests (installation check, hot-key check, install, enable, disable,
// release, pop-up, DOS idle) take operations from this range; their payloads are the kit's.
inline constexpr std::uint8_t kFirstKitOp = 0x40;
inline constexpr std::uint8_t kLastKitOp = 0x5F;

inline constexpr std::size_t kPageCells = screen::kMemoryCells;
inline constexpr std::size_t kMaxTeletype = 4096;
inline constexpr std::size_t kMaxConsoleOutput = kMaxPayload;

struct Hello {
  std::uint16_t version = kVersion;
  bool operator==(const Hello&) const = default;
};
struct GetMode {
  bool operator==(const GetMode&) const = default;
};
struct SetMode {
  std::uint8_t mode = screen::kTextMode;
  bool operator==(const SetMode&) const = default;
};
struct GetCursor {
  bool operator==(const GetCursor&) const = default;
};
struct SetCursor {
  screen::CursorPos pos;
  bool operator==(const SetCursor&) const = default;
};
struct ReadCell {
  bool operator==(const ReadCell&) const = default;
};
// Cells from the cursor on, along the row and into the next ones, up to the end of the page;
// the cursor stays. 1 to kPageCells of them.
struct WriteCells {
  std::vector<screen::Cell> cells;
  bool operator==(const WriteCells&) const = default;
};
// Bytes through the teletype, one after another: 1 to kMaxTeletype of them.
struct Teletype {
  Bytes bytes;
  bool operator==(const Teletype&) const = default;
};
// Bytes a program wrote to DOS's console (code page 437, the driver's sequences among them),
// for the host's console driver: 1 to kMaxConsoleOutput of them. A sequence may be split
// between two requests.
struct ConsoleOutput {
  Bytes bytes;
  bool operator==(const ConsoleOutput&) const = default;
};
// The whole page's cells and the cursor in one reply; the cursor does not move.
struct ReadScreen {
  bool operator==(const ReadScreen&) const = default;
};
// The whole page's cells, exactly kPageCells of them; the cursor does not move.
struct WriteScreen {
  std::vector<screen::Cell> cells;
  bool operator==(const WriteScreen&) const = default;
};
// Answered as soon as a key waits (it stays in the buffer) or once `wait_ms` has passed.
struct KeyCheck {
  std::uint16_t wait_ms = 0;
  bool operator==(const KeyCheck&) const = default;
};
// Answered with the next key, taken from the buffer, whenever one comes.
struct KeyRead {
  bool operator==(const KeyRead&) const = default;
};
struct ShiftState {
  bool operator==(const ShiftState&) const = default;
};
// Takes the next key when it is a Ctrl-C, and says whether it did.
struct TakeBreak {
  bool operator==(const TakeBreak&) const = default;
};
struct ChildStarting {
  bool operator==(const ChildStarting&) const = default;
};
struct ChildEnded {
  bool operator==(const ChildEnded&) const = default;
};
// The settings DOS keeps for the whole machine, one bit each of the flags' byte. Outside the
// console host a program passes them on to the programs it starts.
namespace machine_flag {
inline constexpr std::uint8_t kBreak = 0x01;   // Ctrl-C looked for at every DOS call (BREAK)
inline constexpr std::uint8_t kVerify = 0x02;  // writes verified (VERIFY)
inline constexpr std::uint8_t kAll = kBreak | kVerify;
}  // namespace machine_flag
// Answered with the flags' byte.
struct GetMachineFlags {
  bool operator==(const GetMachineFlags&) const = default;
};
// The flags in `mask` take their bits of `values`; answered with the flags' byte as it then is.
// A bit outside machine_flag::kAll in either is malformed.
struct SetMachineFlags {
  std::uint8_t mask = 0;
  std::uint8_t values = 0;
  bool operator==(const SetMachineFlags&) const = default;
};
// A request of the resident kit, passed on as it came.
struct KitRequest {
  std::uint8_t op = kFirstKitOp;
  Bytes payload;
  bool operator==(const KitRequest&) const = default;
};

using Request = std::variant<Hello, GetMode, SetMode, GetCursor, SetCursor, ReadCell, WriteCells,
                             Teletype, ReadScreen, WriteScreen, KeyCheck, KeyRead, ShiftState,
                             TakeBreak, ChildStarting, ChildEnded, GetMachineFlags,
                             SetMachineFlags, KitRequest, ConsoleOutput>;

enum class Status : std::uint8_t {
  kOk = 0,
  kMalformed = 1,       // a length or a field the operation does not allow
  kUnknownRequest = 2,  // no such operation (or a kit request with no kit to take it)
  kOversized = 3,       // the header announced more than a frame holds: the link is closed
};

struct DecodedRequest {
  Status status = Status::kOk;
  std::uint8_t op = 0;  // the operation byte as it came, for the reply's header
  Request request;
};

DecodedRequest decode_request(const Frame& frame);
// The operation a request travels under.
std::uint8_t op_of(const Request& request);
// Appends the request as one frame. Its texts and runs of cells must be within their bounds.
void encode_request(const Request& request, Bytes& out);

}  // namespace bios_link
