// Loading a program and running it to its end: the interpreter runs in slices, between which
// the layer looks for a break, a held signal and the step limit if one was asked for; HLT goes
// on at once (no device interrupt would ever wake it), and every way a run can stop becomes an
// exit word; the ways the layer stops a program also leave a line on the console saying why.
// A child the program started with EXEC runs in the same slices; when the layer stops it, its
// parent goes on.
#include "com/com_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <utility>

#include "cpu/cpu.h"
#include "com/com_loader.h"
#include "com/com_calls.h"
#include "com/com_session.h"
#include "com/exe_header.h"
#include "com/program_loader.h"
#include "dos/dos_files.h"

namespace com {

namespace {

std::string position_of(const cpu::Registers& r) {
  return hex_byte(static_cast<std::uint8_t>(r[cpu::Seg::cs] >> 8)) +
         hex_byte(static_cast<std::uint8_t>(r[cpu::Seg::cs])) + ":" +
         hex_byte(static_cast<std::uint8_t>(r.ip >> 8)) + hex_byte(static_cast<std::uint8_t>(r.ip));
}

// A program that calls no DOS service would never meet DOS's Ctrl-C check: between slices of
// this many steps (a few milliseconds) the layer looks for one itself, one look at the
// keyboard per slice, and for a signal its host holds.
constexpr std::uint64_t kStepsBetweenBreakChecks = 1 << 20;

// One slice of the interpreter, with the ending signals held while it runs (services let go of
// them while they are served).
cpu::RunResult run_slice(cpu::Cpu& cpu, HeldSignals* held, std::uint64_t steps) {
  if (held == nullptr) return cpu.run(steps);
  held->set_computing(true);
  const cpu::RunResult result = cpu.run(steps);
  held->set_computing(false);
  return result;
}

void run_to_end(cpu::Cpu& cpu, ComSession& session) {
  const std::optional<std::uint64_t> limit = session.options.step_limit;
  HeldSignals* held = session.options.held_signals;
  std::uint64_t spent = 0;
  std::uint64_t checked_at = 0;
  while (!session.end) {
    if (session.end_at_held_signal()) return;
    if (spent - checked_at >= kStepsBetweenBreakChecks) {
      checked_at = spent;
      if (session.break_off_at_ctrl_c()) continue;
    }
    std::uint64_t slice = kStepsBetweenBreakChecks;
    if (limit) {
      if (spent >= *limit) {
        session.stop_run(session.short_name() + " stopped: still running after " +
                         std::to_string(*limit) + " steps");
        return;
      }
      slice = std::min(*limit - spent, slice);
    }
    const cpu::RunResult result = run_slice(cpu, held, slice);
    spent += result.steps;
    switch (result.reason) {
      case cpu::StopReason::budget_spent:
      case cpu::StopReason::halted:
        break;
      case cpu::StopReason::exited:
      case cpu::StopReason::stopped:
        // The session said how; an ending it did not record would be a fault of this layer.
        if (!session.end) session.stop_run(session.short_name() + " stopped");
        break;
      case cpu::StopReason::invalid_opcode: {
        const cpu::Registers& r = cpu.regs();
        const std::uint8_t opcode = cpu.memory().read8(r[cpu::Seg::cs], r.ip);
        (void)session.refuse("invalid instruction " + hex_byte(opcode) + "h at " + position_of(r));
        break;
      }
      case cpu::StopReason::divide_error:
        (void)session.stop_with("Divide overflow");  // what DOS itself says
        break;
      case cpu::StopReason::unhandled_interrupt: {
        std::string what = service_name(result.vector, cpu.regs()[cpu::Reg8::ah]);
        what += " is not available";
        (void)session.refuse(what);
        break;
      }
    }
  }
}

dos::DosResult<dos::ExitWord> run_image(dos::Machine& machine, std::span<const std::uint8_t> file,
                                        std::string_view program_name, std::string_view tail,
                                        const ComOptions& options) {
  const std::vector<std::uint8_t> environment = environment_block(
      options.environment ? *options.environment : cp437_strings(machine.environment), program_name);

  // The processor owns the 1 MB of memory; it lives on the heap.
  auto cpu = std::make_unique<cpu::Cpu>();
  ComSession session(*cpu, machine, options, program_name);
  cpu->set_interrupt_handler(&session);
  install_firmware(cpu->memory());
  start_arena(session.arena, environment.size());
  ProgramLoad load;
  load.file = file;
  load.environment = environment;
  load.name = program_stem(program_name);
  load.tail = tail;
  const dos::DosResult<LoadedProgram> loaded = load_program(cpu->memory(), session.arena, load);
  if (!loaded) return dos::DosFailure{loaded.error()};
  cpu->regs() = loaded->registers;
  session.begin(loaded->psp);
  run_to_end(*cpu, session);

  session.close_all_files();
  const ComEnd& end = *session.end;
  session.output.flush();
  if (end.signal != 0) {
    return dos::make_exit_word(dos::EndedBy::kNormalEnd, static_cast<std::uint8_t>(128 + end.signal));
  }
  return dos::make_exit_word(end.by_break ? dos::EndedBy::kCtrlC : dos::EndedBy::kNormalEnd, end.code);
}

}  // namespace

dos::DosResult<dos::ExitWord> run_com_image(dos::Machine& machine, std::span<const std::uint8_t> image,
                                  std::string_view program_name, std::string_view tail,
                                  const ComOptions& options) {
  return run_image(machine, image, program_name, tail, options);
}

dos::DosResult<dos::ExitWord> run_com_program(dos::Machine& machine, const std::filesystem::path& image,
                                    std::string_view tail, const ComOptions& options) {
  const dos::DosResult<std::vector<std::uint8_t>> bytes = read_program_file(image);
  if (!bytes) return dos::DosFailure{bytes.error()};
  return run_image(machine, *bytes, dos_name_of(machine.environment, image), tail, options);
}

bool starts_as_exe(const std::filesystem::path& file) {
  int fd;
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  std::array<std::uint8_t, 2> start{};
  const dos::DosResult<std::size_t> got = dos::read_handle(fd, start);
  (void)dos::close_handle(fd);
  return got && *got == start.size() && is_exe_image(start);
}

}  // namespace com
