// The interrupt handler of a .COM program's run: interrupts 20h, 21h, 10h, 16h and 23h are
// carried out here; every other one goes through the vector table, where the program's own
// handlers or the stubs the loader left take it, and an empty vector stops the program.
#include "com/com_session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace com {

std::string hex_byte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

bool ComHandles::is_open(dos::Handle handle) const {
  if (is_standard(handle)) return standard_open_[handle];
  return std::find(owned_.begin(), owned_.end(), handle) != owned_.end();
}

bool ComHandles::full() const {
  // Five handles are taken from the start: the three standard ones, AUX and PRN.
  return owned_.size() + 5 >= kMaxOpen;
}

dos::DosStatus ComHandles::close(dos::Handle handle) {
  if (is_standard(handle)) {
    if (!standard_open_[handle]) return dos::DosFailure{dos::DosError::kInvalidHandle};
    standard_open_[handle] = false;
    return dos::Done{};
  }
  const auto it = std::find(owned_.begin(), owned_.end(), handle);
  if (it == owned_.end()) return dos::DosFailure{dos::DosError::kInvalidHandle};
  owned_.erase(it);
  return dos::close_handle(handle);
}

void ComHandles::close_all() {
  for (dos::Handle handle : owned_) (void)dos::close_handle(handle);
  owned_.clear();
}

ComSession::ComSession(dos::Machine& m, const ComOptions& o, std::string_view program_name)
    : machine(m),
      options(o),
      output(m.console, m.video),
      keys(m.keyboard, output),
      short_name_(std::filesystem::path(std::string(program_name)).filename().string()) {
  // DOS names use "\", which a host path does not split.
  const std::size_t slash = short_name_.find_last_of("\\:");
  if (slash != std::string::npos) short_name_.erase(0, slash + 1);
  if (short_name_.empty()) short_name_ = "The program";
  if (!machine.keyboard.standard_input_is_console()) redirected_input.emplace(dos::kStandardInput);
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
  return break_off_at_ctrl_c() ? cpu::TrapResult::exit : served;
}

bool ComSession::break_off_at_ctrl_c() {
  if (redirected_input) {
    // The keys are not the input then: looking at them must take no byte of the file or pipe.
    if (!machine.keyboard.take_break()) return false;
  } else {
    const ComKeys::Waiting waiting = keys.look();
    if (waiting == ComKeys::Waiting::kNothing) return false;
    if (waiting == ComKeys::Waiting::kKey && keys.looked_key() != 0x03) return false;
    (void)keys.read();
  }
  (void)end_by_break();
  return true;
}

bool ComSession::end_at_held_signal() {
  if (options.held_signals == nullptr) return false;
  const int signal_number = options.held_signals->held();
  if (signal_number == 0) return false;
  end = ComEnd{0, false, {}, signal_number};
  return true;
}

cpu::TrapResult ComSession::finish(std::uint8_t code) {
  end = ComEnd{code, false, {}, 0};
  return cpu::TrapResult::exit;
}

cpu::TrapResult ComSession::finish_by_break() {
  end = ComEnd{0, true, {}, 0};
  return cpu::TrapResult::exit;
}

cpu::TrapResult ComSession::end_by_break() {
  output.put("^C\r\n");
  return finish_by_break();
}

cpu::TrapResult ComSession::refuse(std::string_view what) {
  end = ComEnd{kStoppedExitCode, false, short_name_ + " stopped: " + std::string(what), 0};
  return cpu::TrapResult::stop;
}

}  // namespace com
