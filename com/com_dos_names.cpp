// Interrupt 21h on files by name: attributes (43h), rename (56h), and creating a file with a
// name of its own (5Ah) or only a new one (5Bh).
#include <cstdio>
#include <string>

#include "com/com_calls.h"
#include "dos/dos_folders.h"
#include "dos/dos_name.h"
#include "dos/drives.h"
#include "dos/file_attributes.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

TrapResult attributes(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t subfunction = r[Reg8::al];
  if (subfunction > 1) return fail(session, cpu, dos::DosError::kInvalidFunction);
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  if (subfunction == 1) {
    const dos::DosStatus set =
        dos::set_attributes(session.names, *name, static_cast<std::uint8_t>(r[Reg::cx]));
    if (!set) return fail(session, cpu, set.error());
    return succeed(cpu);
  }
  const dos::DosResult<std::uint8_t> got = dos::get_attributes(session.names, *name);
  if (!got) return fail(session, cpu, got.error());
  r[Reg::cx] = *got;
  return succeed(cpu);
}

// The drive letter a name is on: its own, or the current drive's.
char drive_letter(const ComSession& session, std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') return dos::upper_ascii(name[0]);
  return dos::current_drive(session.machine.environment).value_or('C');
}

TrapResult rename(ComSession& session, cpu::Cpu& cpu) {
  const cpu::Registers& r = cpu.regs();
  const std::optional<std::string> from = name_at_ds_dx(cpu);
  const std::optional<std::string> to =
      text_at(cpu.memory(), r[Seg::es], r[Reg::di], kMaxDosName - 1);
  if (!from || !to) return fail(session, cpu, dos::DosError::kPathNotFound);
  if (drive_letter(session, *from) != drive_letter(session, *to)) {
    return fail(session, cpu, dos::DosError::kNotSameDevice);
  }
  const dos::DosStatus renamed = dos::rename_file(session.names, *from, *to);
  if (!renamed) return fail(session, cpu, renamed.error());
  return succeed(cpu);
}

// Function 5Ah: a file of eight hexadecimal digits in the folder DS:DX names (ending in "\"),
// the name written after it there, as DOS made them from the clock; a name taken already makes
// way for the next.
TrapResult create_temporary(ComSession& session, cpu::Cpu& cpu) {
  constexpr int kTries = 64;
  std::optional<std::string> folder = name_at_ds_dx(cpu);
  if (!folder || folder->size() + 13 > kMaxDosName - 1) {
    return fail(session, cpu, dos::DosError::kPathNotFound);
  }
  if (!folder->empty() && folder->back() != '\\' && folder->back() != '/' &&
      folder->back() != ':') {
    folder->push_back('\\');
  }
  const ProgramClock::Ticks ticks = session.clock.ticks();
  for (int i = 0; i < kTries; ++i) {
    char leaf[9];
    std::snprintf(leaf, sizeof leaf, "%08X",
                  static_cast<unsigned>(ticks.count + static_cast<unsigned>(i)));
    const std::string name = *folder + leaf;
    dos::DosResult<dos::Handle> handle =
        session.handles.full()
            ? dos::DosResult<dos::Handle>(dos::DosFailure{dos::DosError::kTooManyOpenFiles})
            : dos::create_new_file(session.names, name);
    if (!handle && handle.error() == dos::DosError::kFileExists) continue;
    if (handle) write_text(cpu.memory(), cpu.regs()[Seg::ds], cpu.regs()[Reg::dx], name + '\0');
    return give_handle(session, cpu, handle);
  }
  return fail(session, cpu, dos::DosError::kFileExists);
}

TrapResult create_new(ComSession& session, cpu::Cpu& cpu) {
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  if (session.handles.full()) return fail(session, cpu, dos::DosError::kTooManyOpenFiles);
  return give_handle(session, cpu, dos::create_new_file(session.names, *name));
}

}  // namespace

cpu::TrapResult serve_dos_names(ComSession& session, cpu::Cpu& cpu) {
  switch (cpu.regs()[Reg8::ah]) {
    case 0x43:
      return attributes(session, cpu);
    case 0x56:
      return rename(session, cpu);
    case 0x5A:
      return create_temporary(session, cpu);
    default:
      return create_new(session, cpu);
  }
}

}  // namespace com
