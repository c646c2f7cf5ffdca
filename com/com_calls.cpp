// The answers and memory reads shared by the services.
#include "com/com_calls.h"

#include "dos/dos_files.h"

namespace com {

using cpu::Reg;
using cpu::Seg;

// Puts the value in AX, then clears carry through the other overload.
cpu::TrapResult succeed(cpu::Cpu& cpu, std::uint16_t ax) {
  cpu.regs()[Reg::ax] = ax;
  return succeed(cpu);
}

cpu::TrapResult succeed(cpu::Cpu& cpu) {
  cpu.regs().set_flag(cpu::flag::carry, false);
  return cpu::TrapResult::served;
}

// The error is kept in the session before its code goes into AX and carry is set.
cpu::TrapResult fail(ComSession& session, cpu::Cpu& cpu, dos::DosError error) {
  session.last_error = error;
  cpu.regs()[Reg::ax] = dos::code_of(error);
  cpu.regs().set_flag(cpu::flag::carry, true);
  return cpu::TrapResult::served;
}

// A failed open passes its error through unchanged. A handle too large for AX is closed, with the
// close's result ignored, and reported as too many open files. Any other handle enters the
// session's table before AX gets it.
cpu::TrapResult give_handle(ComSession& session, cpu::Cpu& cpu,
                            const dos::DosResult<dos::Handle>& handle) {
  if (!handle) return fail(session, cpu, handle.error());
  if (*handle > 0xFFFF) {
    (void)dos::close_handle(*handle);
    return fail(session, cpu, dos::DosError::kTooManyOpenFiles);
  }
  session.handles.adopt(*handle);
  return succeed(cpu, static_cast<std::uint16_t>(*handle));
}

std::optional<std::string> text_at(const cpu::Memory& memory, std::uint16_t segment,
                                   std::uint16_t offset, std::size_t most) {
  std::string text;
  // The loop reads most + 1 bytes, so a NUL at index `most` still ends a text of `most` bytes. The
  // 16-bit cast wraps the offset within the segment.
  for (std::size_t i = 0; i <= most; ++i) {
    const std::uint8_t byte = memory.read8(segment, static_cast<std::uint16_t>(offset + i));
    if (byte == 0) return text;
    text.push_back(static_cast<char>(byte));
  }
  return std::nullopt;
}

std::optional<std::string> name_at_ds_dx(const cpu::Cpu& cpu) {
  // Passing 127 bounds the read to 128 bytes, NUL included.
  return text_at(cpu.memory(), cpu.regs()[Seg::ds], cpu.regs()[Reg::dx], kMaxDosName - 1);
}

void write_text(cpu::Memory& memory, std::uint16_t segment, std::uint16_t offset,
                std::string_view bytes) {
  // No NUL is written after the bytes. The offset wraps within the segment just as it does in
  // text_at.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    memory.write8(segment, static_cast<std::uint16_t>(offset + i),
                  static_cast<std::uint8_t>(bytes[i]));
  }
}

// Without `word`, only the function's low byte is named, so 1680h would print as 80h.
std::string service_name(std::uint8_t vector, std::uint16_t function, bool word) {
  std::string name = "INT ";
  name += hex_byte(vector);
  name += "h function ";
  if (word) name += hex_byte(static_cast<std::uint8_t>(function >> 8));
  name += hex_byte(static_cast<std::uint8_t>(function));
  name += 'h';
  return name;
}

cpu::TrapResult refuse_service(ComSession& session, std::uint8_t vector, std::uint16_t function,
                               bool word) {
  std::string what = service_name(vector, function, word);
  what += " is not available";
  return session.refuse(what);
}

}  // namespace com
