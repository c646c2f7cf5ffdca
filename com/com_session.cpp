// The interrupt handler of a program's run: interrupts 10h, 15h, 16h, 1Ah, 20h, 21h, 23h and
// 2Fh are carried out here while their vectors lead to this layer (a program that put its own
// handler there gets its calls, and reaches the service when it chains on); every other one
// goes through the vector table, where the program's own handlers or the stubs the loader left
// take it, and an empty vector stops the program. Also the ends of programs: a child's returns
// to its parent as DOS returns from EXEC.
#include "com/com_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace com {

namespace {

std::string name_in_messages(std::string_view program_name) {
  std::string name = std::filesystem::path(std::string(program_name)).filename().string();
  // DOS names use "\\", which a host path does not split.
  const std::size_t slash = name.find_last_of("\\:");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty()) name = "The program";
  return name;
}

// The vectors DOS puts back from the prefix of a program that ends: where it returns, its
// Ctrl-C handler and its critical error handler.
constexpr std::uint8_t kSavedVectors[] = {0x22, 0x23, 0x24};

}  // namespace

std::string hex_byte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

ComSession::ComSession(cpu::Cpu& c, dos::Machine& m, const ComOptions& o,
                       std::string_view program_name)
    : processor(c),
      machine(m),
      options(o),
      output(m.console, m.video),
      keys(m.keyboard, output),
      short_name_(name_in_messages(program_name)) {
  if (!machine.keyboard.standard_input_is_console()) redirected_input.emplace(dos::kStandardInput);
}

void ComSession::begin(std::uint16_t psp) {
  running_psp_ = psp;
  current_psp = psp;
  transfer_segment = psp;
  transfer_offset = 0x80;
}

void ComSession::begin_child(const WaitingParent& parent, std::uint16_t psp,
                             std::string_view file_name) {
  parents_.push_back(parent);
  parents_.back().short_name = short_name_;
  parents_.back().handles = handles.start_child();
  short_name_ = name_in_messages(file_name);
  begin(psp);
}

cpu::TrapResult ComSession::interrupt(cpu::Cpu& cpu, std::uint8_t vector) {
  HeldSignals* held = options.held_signals;
  if (held == nullptr) return serve(cpu, vector);
  // A service may wait (for a key, on a terminal nobody reads): a signal then acts at once.
  held->set_computing(false);
  if (end_at_held_signal()) return cpu::TrapResult::exit;
  const cpu::TrapResult result = serve(cpu, vector);
  held->set_computing(true);
  return result;
}

cpu::TrapResult ComSession::serve(cpu::Cpu& cpu, std::uint8_t vector) {
  // The stubs the vectors lead to raise the interrupt again from the firmware's segment.
  if (cpu.regs()[cpu::Seg::cs] != kComFirmwareSegment &&
      !vector_served_here(cpu.memory(), vector)) {
    return cpu::TrapResult::deliver;
  }
  switch (vector) {
    case 0x20:
      return finish(0);
    case 0x21:
      // Console functions (01h to 0Ch) always look for a break, the others while BREAK is on.
      if (ctrl_break_pending &&
          (cpu.regs()[cpu::Reg8::ah] <= 0x0C || machine.programs.break_checking())) {
        return end_by_break();
      }
      return check_break_after_call(serve_dos(*this, cpu));
    case 0x10:
      // The console driver and the BIOS draw on the same screen: what was written comes first.
      output.hand_on();
      return serve_video(*this, cpu);
    case 0x16:
      return serve_keyboard(*this, cpu);
    case 0x1A:
      return serve_bios_clock(*this, cpu);
    case 0x2F:
      return serve_multiplex(*this, cpu);
    case 0x15:
      return serve_system_bios(*this, cpu);
    case 0x23:
      return finish_by_break();
    default:
      return cpu::TrapResult::deliver;
  }
}

cpu::TrapResult ComSession::check_break_after_call(cpu::TrapResult served) {
  if (served != cpu::TrapResult::served) return served;
  const bool wrote_chunk = output.handed() - handed_at_check_ >= ComOutput::kChunk;
  if (!wrote_chunk && !breaks_.due_at_call()) return served;
  handed_at_check_ = output.handed();
  return break_off_at_ctrl_c().value_or(served);
}

std::optional<cpu::TrapResult> ComSession::break_off_at_ctrl_c() {
  if (redirected_input) {
    // The keys are not the input then: looking at them must take no byte of the file or pipe.
    if (!machine.keyboard.take_break()) return std::nullopt;
  } else {
    const ComKeys::Waiting waiting = keys.look();
    if (waiting == ComKeys::Waiting::kNothing) return std::nullopt;
    if (waiting == ComKeys::Waiting::kKey && keys.looked_key() != 0x03) return std::nullopt;
    (void)keys.read();
  }
  return end_by_break();
}

bool ComSession::end_at_held_signal() {
  if (options.held_signals == nullptr) return false;
  const int signal_number = options.held_signals->held();
  if (signal_number == 0) return false;
  end = ComEnd{0, false, {}, signal_number};
  return true;
}

cpu::TrapResult ComSession::finish(std::uint8_t code) {
  return end_program(dos::EndedBy::kNormalEnd, code);
}

cpu::TrapResult ComSession::finish_by_break() { return end_program(dos::EndedBy::kCtrlC, 0); }

cpu::TrapResult ComSession::end_program(dos::EndedBy how, std::uint8_t code) {
  if (parents_.empty()) {
    end = ComEnd{code, how == dos::EndedBy::kCtrlC, {}, 0};
    return cpu::TrapResult::exit;
  }
  cpu::Memory& memory = processor.memory();
  for (std::size_t i = 0; i < std::size(kSavedVectors); ++i) {
    const auto at = static_cast<std::uint16_t>(0x0A + 4 * i);
    const auto entry = static_cast<std::uint16_t>(kSavedVectors[i] * 4);
    memory.write16(0, entry, memory.read16(running_psp_, at));
    memory.write16(0, static_cast<std::uint16_t>(entry + 2),
                   memory.read16(running_psp_, static_cast<std::uint16_t>(at + 2)));
  }
  arena.release_owned_by(running_psp_);
  WaitingParent parent = std::move(parents_.back());
  parents_.pop_back();
  // What the child wrote is out before its standard output may go back to the parent's.
  output.flush();
  const bool output_forced = !handles.host_standard(dos::kStandardOutput);
  handles.end_child(std::move(parent.handles));
  if (output_forced) machine.console.standard_output_changed();
  short_name_ = std::move(parent.short_name);
  processor.regs() = parent.registers;
  processor.regs().set_flag(cpu::flag::carry, false);
  begin(parent.psp);
  child_exit = dos::make_exit_word(how, code);
  return cpu::TrapResult::served;
}

void ComSession::print_line(std::string_view line) {
  if (!output.at_line_start()) output.put("\r\n");
  output.put(line);
  output.put("\r\n");
}

cpu::TrapResult ComSession::stop_with(std::string line) {
  print_line(line);
  if (parents_.empty()) {
    end = ComEnd{kStoppedExitCode, false, std::move(line), 0};
    return cpu::TrapResult::stop;
  }
  return end_program(dos::EndedBy::kNormalEnd, kStoppedExitCode);
}

void ComSession::stop_run(std::string line) {
  print_line(line);
  end = ComEnd{kStoppedExitCode, false, std::move(line), 0};
}

void ComSession::close_all_files() {
  output.flush();
  while (!parents_.empty()) {
    handles.end_child(std::move(parents_.back().handles));
    parents_.pop_back();
  }
  close_handles();
}

cpu::TrapResult ComSession::end_by_break() {
  output.put("^C\r\n");
  return finish_by_break();
}

cpu::TrapResult ComSession::refuse(std::string_view what) {
  std::string line = short_name_;
  line += " stopped: ";
  line += what;
  return stop_with(std::move(line));
}

}  // namespace com
