// Interrupt 21h's settings and answers about DOS itself: the keyboard flush before a read
// (0Ch), the switch character (37h), the country (38h, 65h) and code page (66h) of the United
// States with code page 437, the double-byte table (63h, empty), the memory allocation strategy
// (58h), and the extended error of the last call that failed (59h).
#include <algorithm>
#include <array>
#include <string>

#include "com/com_calls.h"
#include "com/com_loader.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

constexpr std::uint16_t kUnitedStates = 1;
constexpr std::uint16_t kCodePage = 437;
// An empty double-byte lead table in the firmware's segment: a zero word, and nothing before it
// that a program reading it as a size could take for entries.
constexpr std::uint16_t kEmptyTable = 0x0200;

// Function 0Ch: the keys typed ahead go, then AL's read function runs (01h, 06h, 07h, 08h or
// 0Ah); with any other AL nothing is read. A file or pipe as standard input has nothing typed
// ahead.
TrapResult flush_then_read(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  if (!session.redirected_input) session.keys.discard_waiting();
  const std::uint8_t function = r[Reg8::al];
  constexpr std::array<std::uint8_t, 5> kReads{0x01, 0x06, 0x07, 0x08, 0x0A};
  if (std::find(kReads.begin(), kReads.end(), function) == kReads.end()) {
    r.set(Reg8::al, 0);
    return TrapResult::served;
  }
  r.set(Reg8::ah, function);
  const TrapResult result = serve_dos(session, cpu);
  r.set(Reg8::ah, 0x0C);
  return result;
}

// Function 37h: DOS 5 and later take "/" as the switch character whatever is set, and keep
// the devices in every folder.
TrapResult switch_character(cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::al]) {
    case 0x00:
      r.set(Reg8::al, 0);
      r.set(Reg8::dl, '/');
      break;
    case 0x02:
      r.set(Reg8::al, 0);
      r.set(Reg8::dl, 0xFF);
      break;
    case 0x01:
    case 0x03:
      r.set(Reg8::al, 0);
      break;
    default:
      r.set(Reg8::al, 0xFF);
      break;
  }
  return TrapResult::served;
}

// DOS's country information for the United States: date as month-day-year, "$" before the
// amount with two decimals, "," between thousands, "." before decimals, "-" in dates, ":" in
// times, a 12-hour clock, the case map routine and ";" between list items.
std::array<std::uint8_t, 34> country_information() {
  std::array<std::uint8_t, 34> block{};
  block[0x02] = '$';
  block[0x07] = ',';
  block[0x09] = '.';
  block[0x0B] = '-';
  block[0x0D] = ':';
  block[0x0F] = 0;  // the symbol before the amount, without a space
  block[0x10] = 2;  // decimals of an amount
  block[0x11] = 0;  // 12-hour clock
  block[0x12] = kCaseMapRoutine & 0xFF;
  block[0x13] = kCaseMapRoutine >> 8;
  block[0x14] = kComFirmwareSegment & 0xFF;
  block[0x15] = kComFirmwareSegment >> 8;
  block[0x16] = ';';
  return block;
}

void write_bytes(cpu::Memory& memory, std::uint16_t segment, std::uint16_t offset,
                 std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    memory.write8(segment, static_cast<std::uint16_t>(offset + i), bytes[i]);
  }
}

TrapResult country(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint16_t asked = r[Reg8::al] == 0xFF ? r[Reg::bx] : r[Reg8::al];
  if (asked != 0 && asked != kUnitedStates) return fail(session, cpu, dos::DosError::kFileNotFound);
  // DX FFFFh sets the country: the one there is.
  if (r[Reg::dx] == 0xFFFF) return succeed(cpu);
  write_bytes(cpu.memory(), r[Seg::ds], r[Reg::dx], country_information());
  r[Reg::bx] = kUnitedStates;
  return succeed(cpu, kUnitedStates);
}

std::uint8_t upper_case(const cpu::Memory& memory, std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 0x20);
  if (ch < 0x80) return ch;
  return memory.read8(kComFirmwareSegment,
                      static_cast<std::uint16_t>(kUppercaseTable + 2 + ch - 0x80));
}

// Function 65h: the extended country information, its tables and DOS's upper-casing.
TrapResult extended_country(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  cpu::Memory& memory = cpu.memory();
  const std::uint8_t subfunction = r[Reg8::al];
  const auto table_pointer = [&](std::uint8_t id, std::uint16_t offset) {
    const std::array<std::uint8_t, 5> entry{id, static_cast<std::uint8_t>(offset),
                                            static_cast<std::uint8_t>(offset >> 8),
                                            kComFirmwareSegment & 0xFF, kComFirmwareSegment >> 8};
    if (r[Reg::cx] < entry.size()) return fail(session, cpu, dos::DosError::kInvalidFunction);
    write_bytes(memory, r[Seg::es], r[Reg::di], entry);
    r[Reg::cx] = entry.size();
    return succeed(cpu);
  };
  if (subfunction <= 0x07) {
    const bool ours = (r[Reg::bx] == 0xFFFF || r[Reg::bx] == kCodePage) &&
                      (r[Reg::dx] == 0xFFFF || r[Reg::dx] == kUnitedStates);
    if (!ours) return fail(session, cpu, dos::DosError::kFileNotFound);
  }
  switch (subfunction) {
    case 0x01: {
      std::array<std::uint8_t, 41> block{0x01,          38, 0, kUnitedStates, 0, kCodePage & 0xFF,
                                         kCodePage >> 8};
      const std::array<std::uint8_t, 34> information = country_information();
      std::copy(information.begin(), information.end(), block.begin() + 7);
      if (r[Reg::cx] < 5) return fail(session, cpu, dos::DosError::kInvalidFunction);
      const std::size_t n = std::min<std::size_t>(r[Reg::cx], block.size());
      write_bytes(memory, r[Seg::es], r[Reg::di], std::span(block).first(n));
      r[Reg::cx] = static_cast<std::uint16_t>(n);
      return succeed(cpu);
    }
    case 0x02:
    case 0x04:
      return table_pointer(subfunction, kUppercaseTable);
    case 0x07:
      return table_pointer(subfunction, kEmptyTable);
    case 0x20:
      r.set(Reg8::dl, upper_case(memory, r[Reg8::dl]));
      return succeed(cpu);
    case 0x21:
    case 0x22: {
      const std::uint16_t segment = r[Seg::ds];
      const std::uint16_t start = r[Reg::dx];
      // 22h: up to the NUL, at most the segment.
      const std::uint32_t count = subfunction == 0x21 ? r[Reg::cx] : 0x10000;
      for (std::uint32_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::uint16_t>(start + i);
        const std::uint8_t ch = memory.read8(segment, at);
        if (subfunction == 0x22 && ch == 0) break;
        memory.write8(segment, at, upper_case(memory, ch));
      }
      return succeed(cpu);
    }
    case 0x23: {
      const std::uint8_t ch = upper_case(memory, r[Reg8::dl]);
      return succeed(cpu, ch == 'Y' ? 1 : ch == 'N' ? 0 : 2);
    }
    default:
      return fail(session, cpu, dos::DosError::kInvalidFunction);
  }
}

TrapResult code_page(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::al]) {
    case 0x01:
      r[Reg::bx] = kCodePage;
      r[Reg::dx] = kCodePage;
      return succeed(cpu);
    case 0x02:
      if (r[Reg::bx] != kCodePage) return fail(session, cpu, dos::DosError::kFileNotFound);
      return succeed(cpu);
    default:
      return fail(session, cpu, dos::DosError::kInvalidFunction);
  }
}

TrapResult double_byte(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::al]) {
    case 0x00:
      r[Seg::ds] = kComFirmwareSegment;
      r[Reg::si] = kEmptyTable;
      r.set(Reg8::al, 0);
      return succeed(cpu);
    case 0x01:
      r.set(Reg8::al, 0);
      return succeed(cpu);
    case 0x02:
      r.set(Reg8::dl, 0);
      r.set(Reg8::al, 0);
      return succeed(cpu);
    default:
      return fail(session, cpu, dos::DosError::kInvalidFunction);
  }
}

// Function 58h: the strategy is kept and given back; memory is handed out first fit whatever
// it says, which a program cannot tell from a fit it asked for. The upper memory link is off:
// there is no upper memory.
TrapResult allocation_strategy(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::al]) {
    case 0x00:
      return succeed(cpu, session.allocation_strategy);
    case 0x01: {
      const std::uint16_t fit = r[Reg::bx] & 0x3F;
      if (fit > 2 || (r[Reg::bx] & 0xFF00) != 0)
        return fail(session, cpu, dos::DosError::kInvalidFunction);
      session.allocation_strategy = r[Reg::bx];
      return succeed(cpu);
    }
    case 0x02:
      r.set(Reg8::al, 0);
      return succeed(cpu);
    case 0x03:
      if (r[Reg::bx] > 1) return fail(session, cpu, dos::DosError::kInvalidFunction);
      return succeed(cpu);
    default:
      return fail(session, cpu, dos::DosError::kInvalidFunction);
  }
}

// Function 59h: DOS's class, suggested action and locus for each code it gives.
struct ErrorDetail {
  dos::DosError code;
  std::uint8_t error_class;
  std::uint8_t action;
  std::uint8_t locus;
};
constexpr ErrorDetail kErrorDetails[] = {
    {dos::DosError::kInvalidFunction, 0x07, 0x04, 0x01},
    {dos::DosError::kFileNotFound, 0x08, 0x03, 0x02},
    {dos::DosError::kPathNotFound, 0x08, 0x03, 0x02},
    {dos::DosError::kTooManyOpenFiles, 0x01, 0x04, 0x01},
    {dos::DosError::kAccessDenied, 0x03, 0x03, 0x02},
    {dos::DosError::kInvalidHandle, 0x07, 0x04, 0x01},
    {dos::DosError::kInsufficientMemory, 0x01, 0x05, 0x05},
    {dos::DosError::kInvalidFormat, 0x09, 0x03, 0x01},
    {dos::DosError::kInvalidAccess, 0x07, 0x04, 0x01},
    {dos::DosError::kInvalidData, 0x09, 0x04, 0x01},
    {dos::DosError::kInvalidDrive, 0x08, 0x03, 0x02},
    {dos::DosError::kCurrentDirectory, 0x03, 0x03, 0x02},
    {dos::DosError::kNotSameDevice, 0x0D, 0x03, 0x02},
    {dos::DosError::kNoMoreFiles, 0x08, 0x03, 0x02},
    {dos::DosError::kGeneralFailure, 0x0D, 0x04, 0x01},
    {dos::DosError::kDiskFull, 0x01, 0x04, 0x02},
    {dos::DosError::kFileExists, 0x0C, 0x03, 0x02},
};

TrapResult extended_error(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const dos::DosError error = session.last_error;
  const auto detail = std::find_if(std::begin(kErrorDetails), std::end(kErrorDetails),
                                   [error](const ErrorDetail& d) { return d.code == error; });
  r[Reg::ax] = dos::code_of(error);
  if (detail == std::end(kErrorDetails)) {
    // No error yet: all zero. A code without an entry is of unknown class, to be given up on.
    r[Reg::bx] = error == dos::DosError::kNone ? 0 : 0x0D04;
    r.set(Reg8::ch, error == dos::DosError::kNone ? 0 : 0x01);
  } else {
    r[Reg::bx] = static_cast<std::uint16_t>(detail->error_class << 8 | detail->action);
    r.set(Reg8::ch, detail->locus);
  }
  return TrapResult::served;
}

}  // namespace

cpu::TrapResult serve_dos_system(ComSession& session, cpu::Cpu& cpu) {
  switch (cpu.regs()[Reg8::ah]) {
    case 0x0C:
      return flush_then_read(session, cpu);
    case 0x37:
      return switch_character(cpu);
    case 0x38:
      return country(session, cpu);
    case 0x58:
      return allocation_strategy(session, cpu);
    case 0x59:
      return extended_error(session, cpu);
    case 0x63:
      return double_byte(session, cpu);
    case 0x65:
      return extended_country(session, cpu);
    default:
      return code_page(session, cpu);
  }
}

}  // namespace com
