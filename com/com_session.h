// One run of a program on the interpreter: the interrupt handler the interpreter calls, the
// state DOS keeps (standard output and keys, the open files, the pending console line, the
// memory arena, the running program's prefix and the programs waiting in EXEC for their child)
// and how the run ended. The services themselves live in one file per interrupt family; each
// answers the interpreter with what to do next.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/cpu.h"
#include "com/com_console.h"
#include "com/com_handles.h"
#include "com/com_loader.h"
#include "com/com_program.h"
#include "com/dos_memory.h"
#include "com/program_clock.h"
#include "com/redirected_input.h"
#include "dos/break_watch.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/file_search.h"
#include "dos/machine.h"

namespace com {

// A display loop found reading a segment with no end mark (CS, IP after its call, DS): the loop
// writes no memory, so it never finds one, and the segment need not be searched again at each
// of its calls.
struct EndlessDisplayLoop {
  std::uint16_t cs = 0;
  std::uint16_t ip = 0;
  std::uint16_t ds = 0;
  bool operator==(const EndlessDisplayLoop&) const = default;
};

struct ComEnd {
  std::uint8_t code = 0;
  bool by_break = false;
  // Why the layer stopped the program; empty when the program ended by itself.
  std::string message;
  // The signal the run ended for, held while the program computed; 0 for none.
  int signal = 0;
};

// A program waiting in EXEC for its child to end, as it was when it called.
struct WaitingParent {
  cpu::Registers registers;
  std::uint16_t psp = 0;
  ComHandles::Saved handles;
  std::string short_name;
};

class ComSession final : public cpu::InterruptHandler {
 public:
  // The session serves `cpu`, whose memory holds its arena.
  ComSession(cpu::Cpu& cpu, dos::Machine& machine, const ComOptions& options,
             std::string_view program_name);

  cpu::TrapResult interrupt(cpu::Cpu& cpu, std::uint8_t vector) override;

  // The first program, loaded with its prefix at `psp`, starts.
  void begin(std::uint16_t psp);
  // A child loaded by EXEC starts: the parent waits with the registers it has now.
  void begin_child(const WaitingParent& parent, std::uint16_t psp, std::string_view file_name);
  // Endings of the running program, each answered straight back to the interpreter. A child's
  // end frees its memory and closes its files, and its parent goes on after its EXEC call; the
  // first program's end ends the run.
  cpu::TrapResult finish(std::uint8_t code);
  cpu::TrapResult finish_by_break();
  // DOS's answer to a Ctrl-C it has seen: "^C" echoed, then the end by break.
  cpu::TrapResult end_by_break();
  // The layer stops the running program, with a line saying why ("HC.COM stopped: ...").
  cpu::TrapResult refuse(std::string_view what);
  // The same with the whole line given.
  cpu::TrapResult stop_with(std::string line);
  // Ends the program by a break when a Ctrl-C is the next key waiting, as DOS's check does;
  // answers what the interpreter does next when it did.
  std::optional<cpu::TrapResult> break_off_at_ctrl_c();
  // Ends the run when its host holds a signal that ends the process; answers whether it did.
  bool end_at_held_signal();
  // Ends the whole run, every waiting parent with it, with a line saying why.
  void stop_run(std::string line);
  // The name the layer's messages give the running program ("DOCS.COM").
  const std::string& short_name() const { return short_name_; }
  // The running program's own prefix (not the one function 50h may have set).
  std::uint16_t running_psp() const { return running_psp_; }
  bool has_parent() const { return !parents_.empty(); }
  // Files still open in waiting parents are closed, the running program's too.
  void close_all_files();

  cpu::Cpu& processor;
  DosArena arena{processor.memory()};
  dos::Machine& machine;
  const ComOptions& options;
  ComOutput output;
  ComKeys keys;
  ComHandles handles;
  dos::DosNames names{machine.environment};
  // The disk transfer area (the prefix's tail area until the program sets one) and the search
  // whose matches go there. DOS keeps a search's place in the area itself; here one search
  // runs at a time, the latest find first's.
  std::uint16_t transfer_segment = kComPspSegment;
  std::uint16_t transfer_offset = 0x80;
  // The prefix DOS takes as the running program's (functions 50h, 51h and 62h): the owner of
  // what it allocates.
  std::uint16_t current_psp = kComPspSegment;
  // The exit word of the last child, which function 4Dh hands out once.
  dos::ExitWord child_exit = 0;
  dos::FileSearch search;
  // What is left of the line the console gave a read of standard input.
  std::string console_line;
  // Standard input when it was pointed at a file or a pipe: every read of it, by handle or by
  // the character functions, takes its bytes as they are.
  std::optional<RedirectedInput> redirected_input;
  std::optional<ComEnd> end;
  // The BIOS handed a Ctrl-Break (0000h) to the program: the break stands, and DOS acts on it at
  // the next call that looks for one, as the PC's Ctrl-Break handler leaves it to.
  bool ctrl_break_pending = false;
  std::optional<EndlessDisplayLoop> endless_display_loop;
  // The error of the last DOS call that failed, for function 59h.
  dos::DosError last_error = dos::DosError::kNone;
  // The date and time as the program sees them, after what it set.
  ProgramClock clock{machine.clock};
  // The console in raw mode (function 4401h, bit 5): reads of a standard handle take keys as
  // they come, without the line editor or its echo.
  bool console_raw = false;
  // The cursor's shape as function 01h set it (start and end lines), for function 03h.
  std::uint16_t cursor_shape = 0x0607;
  // The memory allocation strategy a program set (function 5801h).
  std::uint16_t allocation_strategy = 0;

  // Closes the program's handles and gives the host its own standard handles back, with what
  // was written to them out first.
  void close_handles();

 private:
  // DOS looks for Ctrl-C at its output calls too. Here it looks once per chunk of output, so a
  // program that writes without end can be broken off, at no system call per byte; and with
  // BREAK on after any call, as often as the break watch allows, so a program whose time goes
  // into DOS calls (a copy through a buffer) is broken off as soon.
  cpu::TrapResult check_break_after_call(cpu::TrapResult served);
  cpu::TrapResult serve(cpu::Cpu& cpu, std::uint8_t vector);
  cpu::TrapResult end_program(dos::EndedBy how, std::uint8_t code);
  void print_line(std::string_view line);

  std::string short_name_;
  std::uint16_t running_psp_ = kComPspSegment;
  std::vector<WaitingParent> parents_;
  dos::BreakWatch breaks_{machine.clock, machine.programs};
  std::uint64_t handed_at_check_ = 0;
};

// "4B" for the layer's messages.
std::string hex_byte(std::uint8_t value);

// The services, one family each.
cpu::TrapResult serve_dos(ComSession& session, cpu::Cpu& cpu);
// 3Ch-42h, 1Ah/2Fh, 4Eh/4Fh.
cpu::TrapResult serve_dos_files(ComSession& session, cpu::Cpu& cpu);
// 43h, 56h, 5Ah, 5Bh: files by name.
cpu::TrapResult serve_dos_names(ComSession& session, cpu::Cpu& cpu);
// 44h, 45h, 46h, 57h: open handles.
cpu::TrapResult serve_dos_handles(ComSession& session, cpu::Cpu& cpu);
// 0Dh, 0Eh, 19h, 36h, 39h-3Bh, 47h: drives and folders.
cpu::TrapResult serve_dos_folders(ComSession& session, cpu::Cpu& cpu);
// 2Ah-2Dh.
cpu::TrapResult serve_dos_clock(ComSession& session, cpu::Cpu& cpu);
// 0Ch, 37h, 38h, 58h, 59h, 63h, 65h, 66h: the keyboard flush and DOS's settings.
cpu::TrapResult serve_dos_system(ComSession& session, cpu::Cpu& cpu);
cpu::TrapResult serve_video(ComSession& session, cpu::Cpu& cpu);
cpu::TrapResult serve_keyboard(ComSession& session, cpu::Cpu& cpu);
// Functions 48h, 49h and 4Ah.
cpu::TrapResult serve_memory(ComSession& session, cpu::Cpu& cpu);
// Functions 4Bh, 4Dh, 50h, 51h and 62h.
cpu::TrapResult serve_process(ComSession& session, cpu::Cpu& cpu);
// Interrupt 1Ah: the tick count and the real-time clock.
cpu::TrapResult serve_bios_clock(ComSession& session, cpu::Cpu& cpu);
// Interrupt 2Fh: every installation check answers "not installed".
cpu::TrapResult serve_multiplex(ComSession& session, cpu::Cpu& cpu);
// Interrupt 15h: the AT's system services, answered as a PC without them.
cpu::TrapResult serve_system_bios(ComSession& session, cpu::Cpu& cpu);

// A line typed at the console as DOS's buffered input takes it (echoed, Backspace and Esc
// editing), at most `room` characters; nullopt for a break.
std::optional<std::string> read_console_line(ComSession& session, std::size_t room);

// Called after DOS function 02h wrote a byte: when the code around the call is the screen
// file's display loop, writes the rest of the text up to its end mark at once and leaves the
// loop about to read the end mark, as if it had run that far. A loop with no end mark to reach
// is left to its instructions, and noted in `endless`.
void finish_display_loop(cpu::Cpu& cpu, ComOutput& output,
                         std::optional<EndlessDisplayLoop>& endless);

}  // namespace com
