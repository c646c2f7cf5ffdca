// The host's replies. Every request is answered, in the order the requests came, by one frame
// that holds a status and the operation it answers; an answer of kOk carries the payload its
// operation defines (below), any other status none. A program may send several requests before
// it reads their answers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "bios_link/frame.h"
#include "bios_link/request.h"
#include "screen/screen_types.h"

namespace bios_link {

// The length of a kOk answer's payload to `op`; nothing for the kit's requests, whose answers
// are the kit's own (at most kMaxPayload), or for an unknown operation.
std::optional<std::size_t> reply_size(std::uint8_t op);

void append_reply(Bytes& out, Status status, std::uint8_t op, std::span<const std::uint8_t> payload = {});

// The payloads, both ways. A reader is only ever given a payload of the size reply_size says.
// The answer to the hello: the host's version, then the device number of the pseudo-terminal
// its command runs in (eight bytes, low first; 0 for none). A program whose standard output is
// that very terminal sends its console output over the link instead.
Bytes hello_payload(std::uint16_t version, std::uint64_t terminal);
std::uint16_t version_from(std::span<const std::uint8_t> payload);
std::uint64_t terminal_from(std::span<const std::uint8_t> payload);
Bytes cursor_payload(screen::CursorPos pos);
screen::CursorPos cursor_from(std::span<const std::uint8_t> payload);
Bytes cell_payload(screen::Cell cell);
screen::Cell cell_from(std::span<const std::uint8_t> payload);
// The cursor, then the page's kPageCells cells.
Bytes screen_payload(screen::CursorPos cursor, std::span<const screen::Cell> cells);
screen::CursorPos screen_from(std::span<const std::uint8_t> payload, std::span<screen::Cell> cells);
// Whether a key waits (a byte, 0 or 1), then its code (0 when none).
Bytes key_check_payload(std::optional<std::uint16_t> key);
std::optional<std::uint16_t> key_check_from(std::span<const std::uint8_t> payload);
Bytes key_payload(std::uint16_t key);
std::uint16_t key_from(std::span<const std::uint8_t> payload);
// A byte, for the mode, the shift state, whether a break was taken and the machine's flags.
Bytes byte_payload(std::uint8_t value);

// Where a reply frame stands against the request it should answer.
enum class ReplyCheck : std::uint8_t {
  kAnswer,  // a kOk answer to that operation, of its size
  kRefused, // an answer to that operation with another status
  kBroken,  // an answer to something else, or of a wrong size: the link cannot be trusted
};
ReplyCheck check_reply(const Frame& frame, std::uint8_t op);

}  // namespace bios_link
