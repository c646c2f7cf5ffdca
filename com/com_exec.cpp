// Interrupt 21h process functions: load and execute (4Bh), the child's exit word (4Dh), and the
// running program's prefix (50h sets it, 51h and 62h give it).
//
// EXEC (4B00h) takes the program's name at DS:DX and a parameter block at ES:BX: the
// environment segment (0 for a copy of the parent's), a far pointer to the command tail (a count
// byte, the characters, CR) and far pointers to two file control blocks. A .COM or .EXE image
// is loaded as a child into the memory the parent has left free, so a parent that still holds
// all of it (as a .COM program does until it shrinks itself with 4Ah) gets "insufficient
// memory", as under DOS. The parent waits in its call; when the child ends, its memory is freed,
// its files closed, the vectors 22h-24h put back from its prefix, and the parent goes on after
// the call with every register as it was when it called and the carry flag clear (DOS 2 kept
// only CS:IP; DOS 3 and later give back the stack too, and this layer gives back all, which
// serves programs written for either). The transfer area is the parent's prefix at 80h again,
// as DOS leaves it. A host program is started as the machine starts programs and waited for.
//
// 4B03h loads an overlay: the image at the segment the parameter block names, an .EXE module
// relocated by its second word, with no prefix and no memory of its own. 4B01h (load without
// running, for debuggers) is a service this machine does not offer.
#include <optional>
#include <string>

#include "com/com_calls.h"
#include "com/com_session.h"
#include "com/exe_header.h"
#include "com/program_loader.h"
#include "dos/dos_name.h"
#include "screen/cp437.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

constexpr std::size_t kFcbBytes = 16;

struct FarPointer {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

FarPointer far_pointer_at(const cpu::Memory& memory, std::uint16_t segment, std::uint16_t offset) {
  return {memory.read16(segment, static_cast<std::uint16_t>(offset + 2)),
          memory.read16(segment, offset)};
}

// The command tail as DOS passes it: the count byte's characters, up to a CR.
std::string tail_at(const cpu::Memory& memory, FarPointer at) {
  const std::uint8_t count = std::min<std::uint8_t>(memory.read8(at.segment, at.offset), 127);
  std::string tail;
  for (std::uint16_t i = 1; i <= count; ++i) {
    const std::uint8_t byte = memory.read8(at.segment, static_cast<std::uint16_t>(at.offset + i));
    if (byte == '\r') break;
    tail.push_back(static_cast<char>(byte));
  }
  return tail;
}

PrefixFcb fcb_at(const cpu::Memory& memory, FarPointer at) {
  PrefixFcb fcb{};
  for (std::uint16_t i = 0; i < kFcbBytes; ++i) {
    fcb[i] = memory.read8(at.segment, static_cast<std::uint16_t>(at.offset + i));
  }
  return fcb;
}

dos::FileControlBlock host_fcb(const PrefixFcb& fcb) {
  dos::FileControlBlock block;
  block.drive = fcb[0];
  for (std::size_t i = 0; i < block.name.size(); ++i) block.name[i] = static_cast<char>(fcb[1 + i]);
  for (std::size_t i = 0; i < block.extension.size(); ++i) {
    block.extension[i] = static_cast<char>(fcb[9 + i]);
  }
  return block;
}

// The strings of the environment at `segment`, each with its NUL, and the NUL that ends them;
// nullopt when no end is found within DOS's 32 KB.
std::optional<std::vector<std::uint8_t>> environment_strings(const cpu::Memory& memory,
                                                             std::uint16_t segment) {
  std::vector<std::uint8_t> strings;
  bool string_start = true;
  for (std::uint32_t at = 0; at < kComMaxEnvironment; ++at) {
    const std::uint8_t byte = memory.read8(cpu::Memory::linear(segment, 0) + at);
    strings.push_back(byte);
    if (byte == 0 && string_start) return strings;
    string_start = byte == 0;
  }
  return std::nullopt;
}

std::vector<std::string> split_strings(const std::vector<std::uint8_t>& strings) {
  std::vector<std::string> split;
  std::string current;
  for (std::size_t i = 0; i + 1 < strings.size(); ++i) {
    if (strings[i] != 0) {
      current.push_back(static_cast<char>(strings[i]));
      continue;
    }
    split.push_back(screen::cp437::to_utf8(current));
    current.clear();
  }
  return split;
}

bool has_extension(std::string_view leaf, std::string_view extension) {
  const std::size_t dot = leaf.rfind('.');
  return dot != std::string_view::npos && dos::equal_ignoring_case(leaf.substr(dot + 1), extension);
}

struct ExecRequest {
  dos::HostName file;
  std::string tail;
  PrefixFcb first;
  PrefixFcb second;
  std::vector<std::uint8_t> environment_strings;
};

TrapResult run_host_program(ComSession& session, cpu::Cpu& cpu, const ExecRequest& request) {
  dos::ProgramStart start{request.file, request.tail, host_fcb(request.first),
                          host_fcb(request.second),
                          dos::Environment(split_strings(request.environment_strings))};
  // What the program wrote comes before what its child writes.
  session.output.flush();
  const dos::DosResult<dos::ExitWord> word = session.machine.programs.load_and_execute(start);
  if (!word) return fail(session, cpu, word.error());
  session.child_exit = *word;
  cpu.regs().set_flag(cpu::flag::carry, false);
  return TrapResult::served;
}

TrapResult load_and_execute(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  cpu::Memory& memory = cpu.memory();
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  const dos::DosResult<dos::HostName> file = dos::find_program_file(session.names, *name);
  if (!file) return fail(session, cpu, file.error());

  const std::uint16_t block = r[Reg::bx];
  ExecRequest request;
  request.file = *file;
  request.tail = tail_at(memory, far_pointer_at(memory, r[Seg::es], static_cast<std::uint16_t>(block + 2)));
  request.first = fcb_at(memory, far_pointer_at(memory, r[Seg::es], static_cast<std::uint16_t>(block + 6)));
  request.second = fcb_at(memory, far_pointer_at(memory, r[Seg::es], static_cast<std::uint16_t>(block + 10)));
  std::uint16_t environment = memory.read16(r[Seg::es], block);
  if (environment == 0) environment = memory.read16(session.current_psp, 0x2C);
  std::optional<std::vector<std::uint8_t>> strings = environment_strings(memory, environment);
  if (!strings) return fail(session, cpu, dos::DosError::kBadEnvironment);
  request.environment_strings = std::move(*strings);

  const dos::DosResult<std::vector<std::uint8_t>> image = read_program_file(file->path());
  if (!image) return fail(session, cpu, image.error());
  // Any file DOS loads is a .COM image unless it starts as an .EXE; a host executable that is
  // neither runs as the host's.
  if (!is_exe_image(*image) && !has_extension(file->leaf, "COM") &&
      dos::is_host_executable(*file)) {
    return run_host_program(session, cpu, request);
  }

  const std::string program_name = dos_name_of(session.machine.environment, file->path());
  std::vector<std::uint8_t> block_bytes = request.environment_strings;
  block_bytes.push_back(0x01);
  block_bytes.push_back(0x00);
  block_bytes.insert(block_bytes.end(), program_name.begin(), program_name.end());
  block_bytes.push_back(0);
  if (block_bytes.size() > kComMaxEnvironment) {
    return fail(session, cpu, dos::DosError::kBadEnvironment);
  }

  ProgramLoad load;
  load.file = *image;
  load.environment = block_bytes;
  load.name = program_stem(program_name);
  load.tail = request.tail;
  load.parent = session.current_psp;
  load.first = request.first;
  load.second = request.second;
  const dos::DosResult<LoadedProgram> loaded = load_program(memory, session.arena, load);
  if (!loaded) return fail(session, cpu, loaded.error());

  WaitingParent parent;
  parent.registers = r;
  parent.psp = session.running_psp();
  // DOS keeps the parent's stack in its prefix, and sends the child's end back to the call.
  memory.write16(parent.psp, 0x2E, r[Reg::sp]);
  memory.write16(parent.psp, 0x30, r[Seg::ss]);
  memory.write16(0, 0x22 * 4, r.ip);
  memory.write16(0, 0x22 * 4 + 2, r[Seg::cs]);
  memory.write16(loaded->psp, 0x0A, r.ip);
  memory.write16(loaded->psp, 0x0C, r[Seg::cs]);
  r = loaded->registers;
  session.begin_child(parent, loaded->psp, program_name);
  return TrapResult::served;
}

TrapResult load_overlay_file(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  cpu::Memory& memory = cpu.memory();
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  const dos::DosResult<dos::HostName> file = dos::find_program_file(session.names, *name);
  if (!file) return fail(session, cpu, file.error());
  const dos::DosResult<std::vector<std::uint8_t>> image = read_program_file(file->path());
  if (!image) return fail(session, cpu, image.error());
  const dos::DosStatus loaded =
      com::load_overlay(memory, *image, memory.read16(r[Seg::es], r[Reg::bx]),
                   memory.read16(r[Seg::es], static_cast<std::uint16_t>(r[Reg::bx] + 2)));
  if (!loaded) return fail(session, cpu, loaded.error());
  r.set_flag(cpu::flag::carry, false);
  return TrapResult::served;
}

}  // namespace

TrapResult serve_process(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::ah]) {
    case 0x4B:
      switch (r[Reg8::al]) {
        case 0x00:
          return load_and_execute(session, cpu);
        case 0x03:
          return load_overlay_file(session, cpu);
        case 0x01:
        case 0x05:
          return refuse_service(session, 0x21, r[Reg::ax], true);
        default:
          return fail(session, cpu, dos::DosError::kInvalidFunction);
      }
    case 0x4D:
      // DOS hands the word out once.
      r[Reg::ax] = session.child_exit;
      session.child_exit = 0;
      return TrapResult::served;
    case 0x50:
      session.current_psp = r[Reg::bx];
      return TrapResult::served;
    default:  // 51h and 62h
      r[Reg::bx] = session.current_psp;
      return TrapResult::served;
  }
}

}  // namespace com
