// Placing a program in memory. The sizes come from the file and its header, which are outside
// input: every size is worked out in 32 bits and checked against the 16-bit paragraph counts
// the arena deals in before anything is written.
#include "com/program_loader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "com/exe_header.h"
#include "dos/dos_files.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Seg;

constexpr std::uint32_t kPrefixParagraphs = 0x10;
constexpr std::uint32_t kMaxParagraphs = 0xFFFF;
// More than any .EXE module that fits below the top of memory, and more than any relocation
// table: reading stops there.
constexpr std::size_t kMaxProgramRead = 0x110000;
constexpr std::size_t kFirstRead = 0x10000;

std::uint32_t paragraphs_for(std::size_t bytes) {
  return static_cast<std::uint32_t>((bytes + 15) / 16);
}

// The registers MS-DOS 5 leaves for a program; some programs rely on CX, DX, SI or DI.
cpu::Registers start_registers(std::uint16_t psp, std::uint16_t cs, std::uint16_t ip,
                               std::uint16_t ss, std::uint16_t sp) {
  cpu::Registers r;
  r[Seg::es] = psp;
  r[Seg::ds] = psp;
  r[Seg::cs] = cs;
  r[Seg::ss] = ss;
  r[Reg::ax] = 0x0000;  // both file control blocks name a valid drive
  r[Reg::bx] = 0x0000;
  r[Reg::cx] = 0x00FF;
  r[Reg::dx] = psp;
  r[Reg::si] = ip;
  r[Reg::di] = sp;
  r[Reg::bp] = 0x091C;
  r[Reg::sp] = sp;
  r.ip = ip;
  r.set_flags_word(cpu::flag::interrupt);
  return r;
}

void copy_module(cpu::Memory& memory, std::span<const std::uint8_t> file, const ExeHeader& header,
                 std::uint16_t segment) {
  if (header.module_offset >= file.size()) return;
  const std::size_t end = std::min<std::size_t>(header.module_end, file.size());
  memory.write_block(cpu::Memory::linear(segment, 0),
                     file.subspan(header.module_offset, end - header.module_offset));
}

struct ProgramBlock {
  std::uint16_t psp = 0;
  std::uint16_t paragraphs = 0;
};

// Every word a relocation names lies inside the program's memory: DOS patched wherever the
// table said, over the next memory block's header or another program, and a file that asks
// for that is damaged.
bool relocations_inside(const ExeHeader& header, std::uint16_t load, const ProgramBlock& block) {
  const std::uint32_t start = std::uint32_t{block.psp} * 16;
  const std::uint32_t end = start + std::uint32_t{block.paragraphs} * 16;
  return std::ranges::all_of(header.relocations, [&](const ExeRelocation& fix) {
    const std::uint32_t at = (std::uint32_t{load} + fix.segment) * 16 + fix.offset;
    return at >= start && at + 2 <= end;
  });
}

void relocate(cpu::Memory& memory, const ExeHeader& header, std::uint16_t segment,
              std::uint16_t relocation) {
  for (const ExeRelocation& fix : header.relocations) {
    const auto at = static_cast<std::uint16_t>(segment + fix.segment);
    memory.write16(at, fix.offset, static_cast<std::uint16_t>(memory.read16(at, fix.offset) + relocation));
  }
}

// The program's memory: the largest free block, at least `at_least` and at most `at_most`
// paragraphs of it.
dos::DosResult<ProgramBlock> take_block(DosArena& arena, std::uint32_t at_least,
                                        std::uint32_t at_most) {
  if (at_least > kMaxParagraphs) return dos::DosFailure{dos::DosError::kInsufficientMemory};
  const MemoryAnswer answer =
      arena.allocate_largest(kDosOwner, static_cast<std::uint16_t>(at_least),
                             static_cast<std::uint16_t>(std::min(at_most, kMaxParagraphs)));
  if (!answer.ok()) return dos::DosFailure{answer.error};
  const std::optional<MemoryBlock> block = arena.block_at(answer.segment);
  if (!block) return dos::DosFailure{dos::DosError::kArenaDamaged};
  return ProgramBlock{answer.segment, block->paragraphs};
}

struct Placed {
  ProgramBlock block;
  cpu::Registers registers;
};

dos::DosResult<Placed> place_com(cpu::Memory& memory, DosArena& arena,
                                 std::span<const std::uint8_t> image) {
  if (image.size() > kMaxComImage) return dos::DosFailure{dos::DosError::kInsufficientMemory};
  const dos::DosResult<ProgramBlock> block =
      take_block(arena, paragraphs_for(0x100 + image.size() + 2), kMaxParagraphs);
  if (!block) return dos::DosFailure{block.error()};
  const std::uint16_t psp = block->psp;
  memory.write_block(cpu::Memory::linear(psp, 0x100), image);
  // The stack is at the top of the segment, or of the memory when that is less than 64 KB.
  const std::uint32_t bytes = std::min<std::uint32_t>(0x10000, std::uint32_t{block->paragraphs} * 16);
  const auto sp = static_cast<std::uint16_t>(bytes - 2);
  memory.write16(psp, sp, 0x0000);
  return Placed{*block, start_registers(psp, psp, 0x0100, psp, sp)};
}

dos::DosResult<Placed> place_exe(cpu::Memory& memory, DosArena& arena,
                                 std::span<const std::uint8_t> file) {
  const std::optional<ExeHeader> header = parse_exe_header(file);
  if (!header) return dos::DosFailure{dos::DosError::kInvalidFormat};
  const std::uint32_t module = header->module_paragraphs();
  const std::uint32_t at_least = kPrefixParagraphs + module + header->min_extra_paragraphs;
  // A maximum below the minimum asks for the minimum.
  const std::uint32_t at_most =
      header->loads_high()
          ? kMaxParagraphs
          : std::max(at_least, kPrefixParagraphs + module + header->max_extra_paragraphs);
  const dos::DosResult<ProgramBlock> block = take_block(arena, at_least, at_most);
  if (!block) return dos::DosFailure{block.error()};
  const std::uint16_t psp = block->psp;
  const auto load = static_cast<std::uint16_t>(
      header->loads_high() ? psp + block->paragraphs - module : psp + kPrefixParagraphs);
  if (!relocations_inside(*header, load, *block)) {
    (void)arena.release(psp);
    return dos::DosFailure{dos::DosError::kInvalidFormat};
  }
  copy_module(memory, file, *header, load);
  relocate(memory, *header, load, load);
  return Placed{*block,
                start_registers(psp, static_cast<std::uint16_t>(load + header->cs), header->ip,
                                static_cast<std::uint16_t>(load + header->ss), header->sp)};
}

dos::DosResult<std::size_t> read_into(int fd, std::vector<std::uint8_t>& bytes, std::size_t from) {
  std::size_t size = from;
  while (size < bytes.size()) {
    const dos::DosResult<std::size_t> got = dos::read_handle(fd, std::span(bytes).subspan(size));
    if (!got) return dos::DosFailure{got.error()};
    if (*got == 0) break;
    size += *got;
  }
  return size;
}

}  // namespace

dos::DosResult<LoadedProgram> load_program(cpu::Memory& memory, DosArena& arena,
                                           const ProgramLoad& load) {
  const std::uint32_t environment_paragraphs = paragraphs_for(load.environment.size());
  if (environment_paragraphs > kMaxParagraphs) {
    return dos::DosFailure{dos::DosError::kInsufficientMemory};
  }
  const MemoryAnswer environment =
      arena.allocate(kDosOwner, static_cast<std::uint16_t>(environment_paragraphs));
  if (!environment.ok()) return dos::DosFailure{environment.error};

  const dos::DosResult<Placed> placed = is_exe_image(load.file)
                                            ? place_exe(memory, arena, load.file)
                                            : place_com(memory, arena, load.file);
  if (!placed) {
    (void)arena.release(environment.segment);
    return dos::DosFailure{placed.error()};
  }
  const std::uint16_t psp = placed->block.psp;
  memory.write_block(cpu::Memory::linear(environment.segment, 0), load.environment);
  arena.set_owner(environment.segment, psp);
  arena.set_owner(psp, psp);
  arena.set_name(psp, load.name.substr(0, 8));

  PrefixFields prefix;
  prefix.psp = psp;
  prefix.top = static_cast<std::uint16_t>(psp + placed->block.paragraphs);
  prefix.environment = environment.segment;
  prefix.parent = load.parent != 0 ? load.parent : psp;
  prefix.tail = load.tail;
  prefix.first = load.first;
  prefix.second = load.second;
  write_prefix(memory, prefix);
  return LoadedProgram{psp, environment.segment, placed->registers};
}

void start_arena(DosArena& arena, std::size_t environment_bytes) {
  arena.start(kArenaStart, kComMemoryTop);
  const std::uint32_t environment = paragraphs_for(std::min(environment_bytes, kComMaxEnvironment));
  // Below the prefix: the program's memory header, its environment and that block's header.
  const std::uint32_t below = kComPspSegment - 1 - environment - 1;
  const MemoryAnswer own = arena.allocate(kDosOwner, static_cast<std::uint16_t>(below - kArenaStart - 1));
  if (own.ok()) arena.set_name(own.segment, "SD");
}

dos::DosStatus load_overlay(cpu::Memory& memory, std::span<const std::uint8_t> file,
                            std::uint16_t segment, std::uint16_t relocation) {
  if (!is_exe_image(file)) {
    memory.write_block(cpu::Memory::linear(segment, 0), file);
    return dos::Done{};
  }
  const std::optional<ExeHeader> header = parse_exe_header(file);
  if (!header) return dos::DosFailure{dos::DosError::kInvalidFormat};
  copy_module(memory, file, *header, segment);
  relocate(memory, *header, segment, relocation);
  return dos::Done{};
}

dos::DosResult<std::vector<std::uint8_t>> read_program_file(const std::filesystem::path& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return dos::DosFailure{dos::last_dos_error()};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    (void)dos::close_handle(fd);
    return dos::DosFailure{dos::DosError::kAccessDenied};
  }
  std::vector<std::uint8_t> bytes(kFirstRead);
  dos::DosResult<std::size_t> size = read_into(fd, bytes, 0);
  if (size && is_exe_image(std::span(bytes).first(*size)) && *size == bytes.size()) {
    // The header says how much more of the file the program needs.
    const std::size_t wanted = exe_bytes_needed(bytes).value_or(0);
    bytes.resize(std::clamp(wanted, *size, kMaxProgramRead));
    size = read_into(fd, bytes, *size);
  }
  (void)dos::close_handle(fd);
  if (!size) return dos::DosFailure{size.error()};
  bytes.resize(*size);
  return bytes;
}

std::string_view program_stem(std::string_view file_name) {
  const std::size_t slash = file_name.find_last_of("\\/:");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  return file_name.substr(0, std::min(file_name.find('.'), std::size_t{8}));
}

}  // namespace com
