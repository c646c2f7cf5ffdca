// The date and time services: DOS's functions 2Ah to 2Dh and the BIOS's clock, interrupt 1Ah
// (the tick count since midnight, and the real-time clock's time and date in BCD), all on the
// program's clock (com/program_clock.h).
#include "com/com_calls.h"
#include "com/program_clock.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::TrapResult;

std::uint8_t to_bcd(int value) { return static_cast<std::uint8_t>((value / 10) << 4 | value % 10); }

// nullopt for a byte that is no BCD number.
std::optional<int> from_bcd(std::uint8_t value) {
  if ((value >> 4) > 9 || (value & 0x0F) > 9) return std::nullopt;
  return (value >> 4) * 10 + (value & 0x0F);
}

TrapResult answer_set(cpu::Cpu& cpu, bool taken) {
  cpu.regs().set(Reg8::al, taken ? 0x00 : 0xFF);
  return TrapResult::served;
}

// The BIOS answers with the carry flag: set when the clock is not running, here for values
// that are no time or date.
TrapResult answer_bios(cpu::Cpu& cpu, bool taken) {
  cpu.regs().set_flag(cpu::flag::carry, !taken);
  return TrapResult::served;
}

}  // namespace

cpu::TrapResult serve_dos_clock(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::ah]) {
    case 0x2A: {
      const dos::DosDate date = session.clock.now().date;
      r[Reg::cx] = date.year;
      r.set(Reg8::dh, date.month);
      r.set(Reg8::dl, date.day);
      r.set(Reg8::al, date.weekday);
      return TrapResult::served;
    }
    case 0x2B:
      return answer_set(cpu, session.clock.set_date(r[Reg::cx], r[Reg8::dh], r[Reg8::dl]));
    case 0x2C: {
      const dos::DosTime time = session.clock.now().time;
      r.set(Reg8::ch, time.hour);
      r.set(Reg8::cl, time.minute);
      r.set(Reg8::dh, time.second);
      r.set(Reg8::dl, time.hundredths);
      return TrapResult::served;
    }
    default:
      return answer_set(cpu,
                        session.clock.set_time(r[Reg8::ch], r[Reg8::cl], r[Reg8::dh], r[Reg8::dl]));
  }
}

cpu::TrapResult serve_bios_clock(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t function = r[Reg8::ah];
  switch (function) {
    case 0x00: {
      const ProgramClock::Ticks ticks = session.clock.ticks();
      r[Reg::cx] = static_cast<std::uint16_t>(ticks.count >> 16);
      r[Reg::dx] = static_cast<std::uint16_t>(ticks.count);
      r.set(Reg8::al, ticks.midnight ? 1 : 0);
      return TrapResult::served;
    }
    case 0x01:
      session.clock.set_ticks(static_cast<std::uint32_t>(r[Reg::cx]) << 16 | r[Reg::dx]);
      return TrapResult::served;
    case 0x02: {
      const dos::DosTime time = session.clock.now().time;
      r.set(Reg8::ch, to_bcd(time.hour));
      r.set(Reg8::cl, to_bcd(time.minute));
      r.set(Reg8::dh, to_bcd(time.second));
      r.set(Reg8::dl, 0);  // no daylight saving time
      return answer_bios(cpu, true);
    }
    case 0x03: {
      const std::optional<int> hour = from_bcd(r[Reg8::ch]);
      const std::optional<int> minute = from_bcd(r[Reg8::cl]);
      const std::optional<int> second = from_bcd(r[Reg8::dh]);
      return answer_bios(
          cpu, hour && minute && second && session.clock.set_time(*hour, *minute, *second, 0));
    }
    case 0x04: {
      const dos::DosDate date = session.clock.now().date;
      r.set(Reg8::ch, to_bcd(date.year / 100 % 100));
      r.set(Reg8::cl, to_bcd(date.year % 100));
      r.set(Reg8::dh, to_bcd(date.month));
      r.set(Reg8::dl, to_bcd(date.day));
      return answer_bios(cpu, true);
    }
    case 0x05: {
      const std::optional<int> century = from_bcd(r[Reg8::ch]);
      const std::optional<int> year = from_bcd(r[Reg8::cl]);
      const std::optional<int> month = from_bcd(r[Reg8::dh]);
      const std::optional<int> day = from_bcd(r[Reg8::dl]);
      return answer_bios(cpu, century && year && month && day &&
                                  session.clock.set_date(*century * 100 + *year, *month, *day));
    }
    default:
      return refuse_service(session, 0x1A, function);
  }
}

}  // namespace com
