// What every DOS service answers with and reads from a program: success with the carry flag
// clear, failure with it set and DOS's error code in AX (kept for function 59h), and the texts
// a program passes or is given in its memory, each bounded and within its segment (an offset
// past FFFFh wraps to the segment's start, as the 8086 addresses).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "com/com_session.h"

namespace com {

cpu::TrapResult succeed(cpu::Cpu& cpu, std::uint16_t ax);
// The carry flag clear, AX as it is.
cpu::TrapResult succeed(cpu::Cpu& cpu);
cpu::TrapResult fail(ComSession& session, cpu::Cpu& cpu, dos::DosError error);
// A file just opened or made for the program: its handle in AX and in the program's table, or
// the failure. A handle must fit the program's 16-bit register; none of the host's ever comes
// close, and one that did would be closed (error 4).
cpu::TrapResult give_handle(ComSession& session, cpu::Cpu& cpu,
                            const dos::DosResult<dos::Handle>& handle);

// DOS names are at most this long with their NUL.
inline constexpr std::size_t kMaxDosName = 128;

// The NUL-terminated text at segment:offset, at most `most` bytes before its NUL; nullopt when
// no NUL comes within them.
std::optional<std::string> text_at(const cpu::Memory& memory, std::uint16_t segment,
                                   std::uint16_t offset, std::size_t most = kMaxDosName);
// The name at DS:DX.
std::optional<std::string> name_at_ds_dx(const cpu::Cpu& cpu);
// Writes the bytes at segment:offset.
void write_text(cpu::Memory& memory, std::uint16_t segment, std::uint16_t offset,
                std::string_view bytes);

// "INT 21h function 71h", "INT 2Fh function 1680h": how the layer's message names a service.
std::string service_name(std::uint8_t vector, std::uint16_t function, bool word = false);
// Ends the program with the message that the service is not offered.
cpu::TrapResult refuse_service(ComSession& session, std::uint8_t vector, std::uint16_t function,
                               bool word = false);

}  // namespace com
