// Interrupt 21h: the dispatch to each family of functions, and here the character input and
// output on standard input and output, the interrupt vectors, the DOS version, the machine's
// BREAK and VERIFY, and ending the program. A break at a key read (Ctrl-C, or the end of
// standard input) ends the program as DOS ends it, after echoing "^C".
#include <string>

#include "com/com_calls.h"
#include "com/com_session.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

constexpr std::uint8_t kCtrlC = 0x03;

// The DOS this machine plays: the programs and batch files it runs were written for DOS 5 and 6
// and some refuse an older one; VER says the same.
constexpr std::uint8_t kDosMajor = 6;
constexpr std::uint8_t kDosMinor = 22;

// What the character functions read at the end of a redirected standard input: DOS's end of
// text, where DOS itself would wait for ever for a byte that cannot come.
constexpr std::uint8_t kEndOfText = 0x1A;

// Functions 01h, 07h and 08h: one byte of standard input. Only 07h lets a Ctrl-C through.
// From a file or a pipe the byte is the input's own (a Ctrl-C in it is a character).
TrapResult read_character(ComSession& session, cpu::Cpu& cpu, bool echo, bool check_break) {
  if (session.redirected_input) {
    const std::uint8_t byte = session.redirected_input->read_byte().value_or(kEndOfText);
    if (echo) session.output.put(byte);
    cpu.regs().set(Reg8::al, byte);
    return TrapResult::served;
  }
  const std::optional<std::uint8_t> byte = session.keys.read_byte();
  if (!byte) return session.end_by_break();
  if (check_break && *byte == kCtrlC) return session.end_by_break();
  if (echo && *byte != 0) session.output.put(*byte);
  cpu.regs().set(Reg8::al, *byte);
  return TrapResult::served;
}

// Function 06h: DL = FFh asks for a waiting byte (ZF set when there is none); any other DL is
// written. The end of standard input is a break here too, so a program polling it ends.
TrapResult direct_console(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t dl = r[Reg8::dl];
  if (dl != 0xFF) {
    session.output.put(dl);
    r.set(Reg8::al, dl);
    return TrapResult::served;
  }
  if (session.redirected_input) {
    r.set(Reg8::al, session.redirected_input->read_byte().value_or(kEndOfText));
    r.set_flag(cpu::flag::zero, false);
    return TrapResult::served;
  }
  if (!session.keys.scan_code_pending()) {
    switch (session.keys.look()) {
      case ComKeys::Waiting::kNothing:
        r.set(Reg8::al, 0);
        r.set_flag(cpu::flag::zero, true);
        return TrapResult::served;
      case ComKeys::Waiting::kBreak:
        return session.end_by_break();
      case ComKeys::Waiting::kKey:
        break;
    }
  }
  const std::optional<std::uint8_t> byte = session.keys.read_byte();
  if (!byte) return session.end_by_break();
  r.set(Reg8::al, *byte);
  r.set_flag(cpu::flag::zero, false);
  return TrapResult::served;
}

// Function 09h: the string at DS:DX up to "$". A string without one ends at its segment's end.
TrapResult print_string(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const cpu::Memory& memory = cpu.memory();
  const std::uint16_t segment = r[Seg::ds];
  const std::uint16_t start = r[Reg::dx];
  for (std::uint32_t n = 0; n < 0x10000; ++n) {
    const std::uint8_t byte = memory.read8(segment, static_cast<std::uint16_t>(start + n));
    if (byte == '$') break;
    session.output.put(byte);
  }
  r.set(Reg8::al, '$');
  return TrapResult::served;
}

// A line of a redirected standard input for function 0Ah: up to CR, the LF of a CR LF passed
// over, what does not fit left out; at the end of the input with nothing read, a lone end of
// text, as a Ctrl-Z typed at the console ends a program's input. Echoed as the console's is.
std::string read_redirected_line(ComSession& session, std::size_t room) {
  RedirectedInput& input = *session.redirected_input;
  std::string line;
  std::optional<std::uint8_t> byte = input.read_byte();
  if (byte == '\n') byte = input.read_byte();
  if (!byte) line.push_back(static_cast<char>(kEndOfText));
  for (; byte && *byte != '\r'; byte = input.read_byte()) {
    if (line.size() < room) line.push_back(static_cast<char>(*byte));
  }
  session.output.put(line);
  return line;
}

// Function 0Ah: a line into the buffer at DS:DX (its size first, then the count and the
// characters with CR after them).
TrapResult buffered_input(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  cpu::Memory& memory = cpu.memory();
  const std::uint16_t segment = r[Seg::ds];
  const std::uint16_t buffer = r[Reg::dx];
  const std::uint8_t size = memory.read8(segment, buffer);
  if (size == 0) return TrapResult::served;
  const std::optional<std::string> line = session.redirected_input
                                              ? read_redirected_line(session, size - 1u)
                                              : read_console_line(session, size - 1u);
  if (!line) return session.finish_by_break();
  session.output.put('\r');
  memory.write8(segment, static_cast<std::uint16_t>(buffer + 1),
                static_cast<std::uint8_t>(line->size()));
  for (std::size_t i = 0; i <= line->size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(i < line->size() ? (*line)[i] : '\r');
    memory.write8(segment, static_cast<std::uint16_t>(buffer + 2 + i), byte);
  }
  return TrapResult::served;
}

// Function 0Bh: AL = FFh when a key is waiting; a waiting Ctrl-C ends the program.
TrapResult input_status(ComSession& session, cpu::Cpu& cpu) {
  if (session.redirected_input) {
    cpu.regs().set(Reg8::al, session.redirected_input->byte_waiting() ? 0xFF : 0x00);
    return TrapResult::served;
  }
  bool waiting = session.keys.scan_code_pending();
  if (!waiting) {
    const ComKeys::Waiting look = session.keys.look();
    if (look == ComKeys::Waiting::kBreak) return session.end_by_break();
    if (look == ComKeys::Waiting::kKey && session.keys.looked_key() == kCtrlC) {
      (void)session.keys.read();
      return session.end_by_break();
    }
    waiting = look == ComKeys::Waiting::kKey;
  }
  cpu.regs().set(Reg8::al, waiting ? 0xFF : 0x00);
  return TrapResult::served;
}

// Functions 2Eh, 33h and 54h: the machine's VERIFY and BREAK, kept for every program, and the
// true version (3306h).
TrapResult machine_flags(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  dos::Programs& programs = session.machine.programs;
  switch (r[Reg8::ah]) {
    case 0x2E:
      programs.set_verify(r[Reg8::al] != 0);
      return TrapResult::served;
    case 0x54:
      r.set(Reg8::al, programs.verify() ? 1 : 0);
      return TrapResult::served;
    default:
      break;
  }
  switch (r[Reg8::al]) {
    case 0x00:
      r.set(Reg8::dl, programs.break_checking() ? 1 : 0);
      break;
    case 0x01:
      programs.set_break_checking((r[Reg8::dl] & 1) != 0);
      break;
    case 0x06:
      // The true version, which no SETVER changes: the same one, revision 0, not in ROM or HMA.
      r[Reg::bx] = static_cast<std::uint16_t>(kDosMinor << 8 | kDosMajor);
      r[Reg::dx] = 0;
      break;
    default:
      // A subfunction this DOS does not know, as DOS answers it.
      r.set(Reg8::al, 0xFF);
      break;
  }
  return TrapResult::served;
}

// Functions 25h and 35h.
TrapResult set_vector(cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const auto entry = static_cast<std::uint16_t>(r[Reg8::al] * 4);
  cpu.memory().write16(0, entry, r[Reg::dx]);
  cpu.memory().write16(0, static_cast<std::uint16_t>(entry + 2), r[Seg::ds]);
  return TrapResult::served;
}

TrapResult get_vector(cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const auto entry = static_cast<std::uint16_t>(r[Reg8::al] * 4);
  r[Reg::bx] = cpu.memory().read16(0, entry);
  r[Seg::es] = cpu.memory().read16(0, static_cast<std::uint16_t>(entry + 2));
  return TrapResult::served;
}

// Function 30h: the version, from the maker whose OEM number is FFh, without a serial number.
TrapResult get_version(cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  r[Reg::ax] = static_cast<std::uint16_t>(kDosMinor << 8 | kDosMajor);
  r[Reg::bx] = 0xFF00;
  r[Reg::cx] = 0x0000;
  return TrapResult::served;
}

}  // namespace

std::optional<std::string> read_console_line(ComSession& session, std::size_t room) {
  ComOutput& out = session.output;
  std::string line;
  for (;;) {
    const std::optional<std::uint8_t> byte = session.keys.read_byte();
    if (!byte || *byte == kCtrlC) {
      out.put("^C\r\n");
      return std::nullopt;
    }
    switch (*byte) {
      case 0x00:
        // An extended key: DOS edits with them against the previous line, which is not kept
        // here; its scan code is passed over.
        (void)session.keys.read_byte();
        continue;
      case '\r':
        return line;
      case 0x08:
      case 0x7F:
        if (!line.empty()) {
          line.pop_back();
          out.put("\b \b");
        }
        continue;
      case 0x1B:
        // Esc drops the line typed so far and starts afresh below it, as DOS does.
        out.put("\\\r\n");
        line.clear();
        continue;
      default:
        break;
    }
    if (line.size() >= room) {
      out.put(std::uint8_t{0x07});
      continue;
    }
    line.push_back(static_cast<char>(*byte));
    if (*byte < 0x20 && *byte != '\t') {
      out.put('^');
      out.put(static_cast<std::uint8_t>(*byte + 0x40));
    } else {
      out.put(*byte);
    }
  }
}

cpu::TrapResult serve_dos(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t function = r[Reg8::ah];
  switch (function) {
    case 0x00:
      return session.finish(0);
    case 0x01:
      return read_character(session, cpu, true, true);
    case 0x02:
      session.output.put(r[Reg8::dl]);
      if (session.options.native_display_loop) {
        finish_display_loop(cpu, session.output, session.endless_display_loop);
      }
      return TrapResult::served;
    case 0x06:
      return direct_console(session, cpu);
    case 0x07:
      return read_character(session, cpu, false, false);
    case 0x08:
      return read_character(session, cpu, false, true);
    case 0x09:
      return print_string(session, cpu);
    case 0x0A:
      return buffered_input(session, cpu);
    case 0x0B:
      return input_status(session, cpu);
    case 0x25:
      return set_vector(cpu);
    case 0x2A:
    case 0x2B:
    case 0x2C:
    case 0x2D:
      return serve_dos_clock(session, cpu);
    case 0x0C:
    case 0x37:
    case 0x38:
    case 0x58:
    case 0x59:
    case 0x63:
    case 0x65:
    case 0x66:
      return serve_dos_system(session, cpu);
    case 0x0D:
    case 0x0E:
    case 0x19:
    case 0x36:
    case 0x39:
    case 0x3A:
    case 0x3B:
    case 0x47:
      return serve_dos_folders(session, cpu);
    case 0x43:
    case 0x56:
    case 0x5A:
    case 0x5B:
      return serve_dos_names(session, cpu);
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x57:
      return serve_dos_handles(session, cpu);
    case 0x2E:
    case 0x33:
    case 0x54:
      return machine_flags(session, cpu);
    case 0x30:
      return get_version(cpu);
    case 0x35:
      return get_vector(cpu);
    case 0x1A:
    case 0x2F:
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x4E:
    case 0x4F:
      return serve_dos_files(session, cpu);
    case 0x48:
    case 0x49:
    case 0x4A:
      return serve_memory(session, cpu);
    case 0x4B:
    case 0x4D:
    case 0x50:
    case 0x51:
    case 0x62:
      return serve_process(session, cpu);
    case 0x4C:
      return session.finish(r[Reg8::al]);
    default:
      return refuse_service(session, 0x21, function);
  }
}

}  // namespace com
