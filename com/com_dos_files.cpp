// Interrupt 21h file functions for .COM programs: create, open, close, read, write, delete and
// move the file pointer (3Ch to 42h), and the search by name (find first and next, 4Eh and 4Fh,
// into the transfer area that 1Ah sets and 2Fh gives), on the host's file services. Success clears the carry
// flag; a failure sets it with the DOS error code in AX. Standard output written by handle
// goes the same way as the character functions' output, and reading a standard handle reads a
// line typed at the console, as DOS's console device gives it.
#include <algorithm>
#include <string>

#include "com/com_calls.h"
#include "com/com_session.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

std::uint32_t buffer_address(const cpu::Cpu& cpu) {
  return cpu::Memory::linear(cpu.regs()[Seg::ds], cpu.regs()[Reg::dx]);
}

TrapResult create_or_open(ComSession& session, cpu::Cpu& cpu, bool create) {
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  if (session.handles.full()) return fail(session, cpu, dos::DosError::kTooManyOpenFiles);
  dos::DosResult<dos::Handle> handle = dos::DosFailure{dos::DosError::kInvalidAccess};
  if (create) {
    handle = dos::create_file(session.names, *name);
  } else {
    // The low three bits of AL are the access code; the sharing bits above them are not kept.
    const std::uint8_t access = cpu.regs()[Reg8::al] & 0x07;
    if (access > 2) return fail(session, cpu, dos::DosError::kInvalidAccess);
    handle = dos::open_file(session.names, *name, static_cast<dos::Access>(access));
  }
  return give_handle(session, cpu, handle);
}

TrapResult close_file(ComSession& session, cpu::Cpu& cpu) {
  const dos::DosStatus closed = session.handles.close(cpu.regs()[Reg::bx]);
  if (!closed) return fail(session, cpu, closed.error());
  return succeed(cpu, cpu.regs()[Reg::ax]);
}

// A standard handle reads a console line: the line and CR LF, handed out over as many reads as
// the program makes of it. In raw mode it reads as many keys as asked, as they come.
TrapResult read_console(ComSession& session, cpu::Cpu& cpu, std::uint16_t count) {
  if (session.console_raw && session.console_line.empty()) {
    std::string keys;
    while (keys.size() < count) {
      const std::optional<std::uint8_t> byte = session.keys.read_byte();
      if (!byte) break;
      keys.push_back(static_cast<char>(*byte));
    }
    write_text(cpu.memory(), cpu.regs()[Seg::ds], cpu.regs()[Reg::dx], keys);
    return succeed(cpu, static_cast<std::uint16_t>(keys.size()));
  }
  if (session.console_line.empty() && count > 0) {
    const std::optional<std::string> line = read_console_line(session, 127);
    if (!line) return session.finish_by_break();
    session.output.put("\r\n");
    session.console_line = *line + "\r\n";
  }
  const std::size_t n = std::min<std::size_t>(count, session.console_line.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(session.console_line.data());
  cpu.memory().write_block(buffer_address(cpu), {bytes, n});
  session.console_line.erase(0, n);
  return succeed(cpu, static_cast<std::uint16_t>(n));
}

TrapResult read_file(ComSession& session, cpu::Cpu& cpu) {
  const dos::Handle handle = cpu.regs()[Reg::bx];
  const std::uint16_t count = cpu.regs()[Reg::cx];
  if (!session.handles.is_open(handle)) return fail(session, cpu, dos::DosError::kInvalidHandle);
  // Standard input pointed at a file or a pipe reads it byte for byte, its end as no bytes.
  const std::optional<dos::Handle> standard = session.handles.standard_of(handle);
  const bool redirected = standard == dos::kStandardInput && session.redirected_input;
  if (standard && !redirected) return read_console(session, cpu, count);
  std::vector<std::uint8_t> buffer(count);
  const dos::DosResult<std::size_t> got =
      redirected ? session.redirected_input->read(buffer) : dos::read_handle(handle, buffer);
  if (!got) return fail(session, cpu, got.error());
  cpu.memory().write_block(buffer_address(cpu), std::span(buffer).first(*got));
  return succeed(cpu, static_cast<std::uint16_t>(*got));
}

TrapResult write_file(ComSession& session, cpu::Cpu& cpu) {
  const dos::Handle handle = cpu.regs()[Reg::bx];
  const std::uint16_t count = cpu.regs()[Reg::cx];
  if (!session.handles.is_open(handle)) return fail(session, cpu, dos::DosError::kInvalidHandle);
  const std::vector<std::uint8_t> bytes = cpu.memory().read_block(buffer_address(cpu), count);
  const std::optional<dos::Handle> standard = session.handles.standard_of(handle);
  if (standard == dos::kStandardOutput) {
    session.output.put(bytes);
    return succeed(cpu, count);
  }
  // Whatever else the handle leads to, what went to standard output is out before it.
  session.output.flush();
  session.handles.note_written(handle);
  if (count == 0) {
    if (standard) return succeed(cpu, 0);
    const dos::DosStatus cut = dos::truncate_at_position(handle);
    if (!cut) return fail(session, cpu, cut.error());
    return succeed(cpu, 0);
  }
  const dos::DosResult<std::size_t> put = dos::write_handle(handle, bytes);
  if (!put) return fail(session, cpu, put.error());
  return succeed(cpu, static_cast<std::uint16_t>(*put));
}

TrapResult delete_named(ComSession& session, cpu::Cpu& cpu) {
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  const dos::DosStatus deleted = delete_file(session.names, *name);
  if (!deleted) return fail(session, cpu, deleted.error());
  return succeed(cpu, cpu.regs()[Reg::ax]);
}

// The match as DOS leaves it in the transfer area: 21 bytes that are the search's own (here the
// search attribute at 12, the rest zero), the attribute, time, date, size and the DOS name with
// its NUL in 13 bytes.
void write_match(ComSession& session, cpu::Cpu& cpu, std::uint8_t search_attributes) {
  cpu::Memory& memory = cpu.memory();
  const std::uint16_t segment = session.transfer_segment;
  const std::uint16_t area = session.transfer_offset;
  const auto at = [&](unsigned offset) { return static_cast<std::uint16_t>(area + offset); };
  for (unsigned i = 0; i < 21; ++i) memory.write8(segment, at(i), 0);
  memory.write8(segment, at(12), search_attributes);
  const dos::SearchRecord& record = session.search.record();
  memory.write8(segment, at(21), record.attribute);
  memory.write16(segment, at(22), record.stamp.time);
  memory.write16(segment, at(24), record.stamp.date);
  memory.write16(segment, at(26), static_cast<std::uint16_t>(record.size));
  memory.write16(segment, at(28), static_cast<std::uint16_t>(record.size >> 16));
  // A DOS name is at most 12 bytes; the rest of the field is NULs.
  for (unsigned i = 0; i < 13; ++i) {
    const std::uint8_t byte =
        i < record.name.size() && i < 12 ? static_cast<std::uint8_t>(record.name[i]) : 0;
    memory.write8(segment, at(30 + i), byte);
  }
}

TrapResult find_match(ComSession& session, cpu::Cpu& cpu, bool first) {
  const std::uint8_t search_attributes = static_cast<std::uint8_t>(cpu.regs()[Reg::cx]);
  dos::DosStatus found = dos::DosFailure{dos::DosError::kNoMoreFiles};
  if (first) {
    const std::optional<std::string> filespec = name_at_ds_dx(cpu);
    if (!filespec) return fail(session, cpu, dos::DosError::kPathNotFound);
    found = session.search.first(session.names, *filespec, search_attributes);
  } else {
    found = session.search.next();
  }
  if (!found) return fail(session, cpu, found.error());
  // A find next keeps the attribute the area holds from its find first.
  const std::uint8_t kept = cpu.memory().read8(
      session.transfer_segment, static_cast<std::uint16_t>(session.transfer_offset + 12));
  write_match(session, cpu, first ? search_attributes : kept);
  return succeed(cpu, 0);
}

TrapResult set_transfer_area(ComSession& session, cpu::Cpu& cpu) {
  session.transfer_segment = cpu.regs()[Seg::ds];
  session.transfer_offset = cpu.regs()[Reg::dx];
  return TrapResult::served;
}

TrapResult get_transfer_area(ComSession& session, cpu::Cpu& cpu) {
  cpu.regs()[Seg::es] = session.transfer_segment;
  cpu.regs()[Reg::bx] = session.transfer_offset;
  return TrapResult::served;
}

TrapResult move_pointer(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const dos::Handle handle = r[Reg::bx];
  const std::uint8_t origin = r[Reg8::al];
  if (origin > 2) return fail(session, cpu, dos::DosError::kInvalidFunction);
  if (!session.handles.is_open(handle)) return fail(session, cpu, dos::DosError::kInvalidHandle);
  // The console has no position; the host's own standard streams are left where they are.
  const std::optional<dos::Handle> standard = session.handles.standard_of(handle);
  if (standard && session.handles.host_standard(*standard)) {
    r[Reg::dx] = 0;
    return succeed(cpu, 0);
  }
  if (standard) session.output.flush();
  const auto distance =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(r[Reg::cx]) << 16) | r[Reg::dx]);
  const dos::DosResult<std::uint64_t> position =
      dos::seek_handle(handle, distance, static_cast<dos::SeekOrigin>(origin));
  if (!position) return fail(session, cpu, position.error());
  r[Reg::dx] = static_cast<std::uint16_t>(*position >> 16);
  return succeed(cpu, static_cast<std::uint16_t>(*position));
}

}  // namespace

cpu::TrapResult serve_dos_files(ComSession& session, cpu::Cpu& cpu) {
  switch (cpu.regs()[Reg8::ah]) {
    case 0x3C:
      return create_or_open(session, cpu, true);
    case 0x3D:
      return create_or_open(session, cpu, false);
    case 0x3E:
      return close_file(session, cpu);
    case 0x3F:
      return read_file(session, cpu);
    case 0x40:
      return write_file(session, cpu);
    case 0x41:
      return delete_named(session, cpu);
    case 0x1A:
      return set_transfer_area(session, cpu);
    case 0x2F:
      return get_transfer_area(session, cpu);
    case 0x4E:
      return find_match(session, cpu, true);
    case 0x4F:
      return find_match(session, cpu, false);
    default:
      return move_pointer(session, cpu);
  }
}

}  // namespace com
