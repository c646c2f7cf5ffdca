// The interrupt handler of a .COM program's run: interrupts 10h, 15h, 16h, 1Ah, 20h, 21h, 23h
// and 2Fh are carried out here while their vectors lead to this layer (a program that put its
// own handler there gets its calls, and reaches the service when it chains on); every other
// one goes through the vector table, where the program's own handlers or the stubs the loader
// left take it, and an empty vector stops the program.
#include "com/com_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace com {

std::string hex_byte(std::uint8_t value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

ComHandles::Owned* ComHandles::owned(dos::Handle handle) {
  const auto it = std::find_if(owned_.begin(), owned_.end(),
                               [handle](const Owned& o) { return o.handle == handle; });
  return it == owned_.end() ? nullptr : &*it;
}

const ComHandles::Owned* ComHandles::owned(dos::Handle handle) const {
  return const_cast<ComHandles*>(this)->owned(handle);
}

bool ComHandles::is_open(dos::Handle handle) const {
  if (is_standard(handle)) return standard_open_[handle];
  return owned(handle) != nullptr;
}

std::optional<dos::Handle> ComHandles::standard_of(dos::Handle handle) const {
  if (is_standard(handle)) return standard_open_[handle] ? std::optional(handle) : std::nullopt;
  const Owned* o = owned(handle);
  return o != nullptr ? o->standard : std::nullopt;
}

bool ComHandles::host_standard(dos::Handle handle) const {
  return is_standard(handle) && saved_standard_[handle] < 0;
}

void ComHandles::adopt(dos::Handle handle, std::optional<dos::Handle> standard) {
  owned_.push_back({handle, standard, false});
}

dos::DosResult<dos::Handle> ComHandles::duplicate(dos::Handle handle) {
  if (!is_open(handle)) return dos::DosFailure{dos::DosError::kInvalidHandle};
  if (full()) return dos::DosFailure{dos::DosError::kTooManyOpenFiles};
  const int copy = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return dos::DosFailure{dos::last_dos_error()};
  // A handle must fit the program's 16-bit register; none of the host's ever comes close.
  if (copy > 0xFFFF) {
    (void)dos::close_handle(copy);
    return dos::DosFailure{dos::DosError::kTooManyOpenFiles};
  }
  adopt(copy, standard_of(handle));
  return copy;
}

dos::DosStatus ComHandles::force(dos::Handle source, dos::Handle target) {
  if (!is_open(source) || target < 0) return dos::DosFailure{dos::DosError::kInvalidHandle};
  if (source == target) return dos::Done{};
  const std::optional<dos::Handle> standard = standard_of(source);
  if (is_standard(target)) {
    if (saved_standard_[target] < 0) {
      // Kept above the standard numbers, out of the way of every program the host starts.
      saved_standard_[target] = fcntl(target, F_DUPFD_CLOEXEC, 3);
      if (saved_standard_[target] < 0) return dos::DosFailure{dos::last_dos_error()};
    }
    if (const dos::DosStatus made = dos::force_duplicate(source, target); !made) return made;
    standard_open_[target] = true;
    return dos::Done{};
  }
  Owned* replaced = owned(target);
  if (replaced == nullptr) {
    // A number the program does not hold may still be the host's own (a link, a log): only a
    // free one within DOS's table is taken.
    if (static_cast<std::size_t>(target) >= kMaxOpen || fcntl(target, F_GETFD) >= 0 || full()) {
      return dos::DosFailure{dos::DosError::kInvalidHandle};
    }
  }
  if (dup3(source, target, O_CLOEXEC) < 0) return dos::DosFailure{dos::last_dos_error()};
  if (replaced != nullptr) {
    *replaced = {target, standard, false};
  } else {
    adopt(target, standard);
  }
  return dos::Done{};
}

void ComHandles::note_written(dos::Handle handle) {
  if (Owned* o = owned(handle)) o->written = true;
}

bool ComHandles::written(dos::Handle handle) const {
  const Owned* o = owned(handle);
  return o != nullptr && o->written;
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
  Owned* o = owned(handle);
  if (o == nullptr) return dos::DosFailure{dos::DosError::kInvalidHandle};
  owned_.erase(owned_.begin() + (o - owned_.data()));
  return dos::close_handle(handle);
}

void ComHandles::close_all() {
  for (const Owned& o : owned_) (void)dos::close_handle(o.handle);
  owned_.clear();
  for (dos::Handle standard = 0; standard < 3; ++standard) {
    if (saved_standard_[standard] < 0) continue;
    (void)dos::force_duplicate(saved_standard_[standard], standard);
    (void)dos::close_handle(saved_standard_[standard]);
    saved_standard_[standard] = -1;
  }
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
  return break_off_at_ctrl_c() ? cpu::TrapResult::exit : served;
}

bool ComSession::break_off_at_ctrl_c() {
  if (redirected_input) {
    // The keys are not the input then: looking at them must take no byte of the file or pipe.
    if (!machine.keyboard.take_break()) return false;
    (void)end_by_break();
    return true;
  }
  const ComKeys::Waiting waiting = keys.look();
  if (waiting == ComKeys::Waiting::kNothing) return false;
  if (waiting == ComKeys::Waiting::kKey && keys.looked_key() != 0x03) return false;
  (void)keys.read();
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
