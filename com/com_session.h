// One run of a .COM program: the interrupt handler the interpreter calls, the state DOS keeps
// for the program (its standard output and keys, its open files, the pending console line) and
// how the program ended. The services themselves live in one file per interrupt family; each
// answers the interpreter with what to do next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/cpu.h"
#include "com/com_console.h"
#include "com/com_loader.h"
#include "com/com_program.h"
#include "com/program_clock.h"
#include "com/redirected_input.h"
#include "dos/break_watch.h"
#include "dos/dos_files.h"
#include "dos/dos_path.h"
#include "dos/file_search.h"
#include "dos/machine.h"

namespace com {

// The handles a program may use: the standard ones (until it closes them; the host's own
// descriptors are never closed for it) and the files it opened or duplicated, which are closed
// when it ends. A copy of a standard handle (function 45h) stands for that standard handle, so
// what is written to it goes where the program's standard output goes. A handle forced onto a
// standard one (46h) replaces the host's descriptor for the rest of the run; the host's own
// comes back when the program ends.
class ComHandles {
 public:
  static constexpr std::size_t kMaxOpen = 20;  // DOS's handle table per program

  ComHandles() = default;
  ComHandles(const ComHandles&) = delete;
  ComHandles& operator=(const ComHandles&) = delete;
  ~ComHandles() { close_all(); }

  static bool is_standard(dos::Handle handle) { return handle >= 0 && handle <= 2; }
  bool is_open(dos::Handle handle) const;
  bool full() const;
  // The standard handle (0, 1 or 2) an open handle stands for; nothing for a file.
  std::optional<dos::Handle> standard_of(dos::Handle handle) const;
  // Whether a standard handle still leads to the host's own descriptor (no force was made).
  bool host_standard(dos::Handle handle) const;
  // Takes a handle the program opened; `standard` when it is a copy of a standard handle.
  void adopt(dos::Handle handle, std::optional<dos::Handle> standard = std::nullopt);
  // Function 45h: a new handle for the same file.
  dos::DosResult<dos::Handle> duplicate(dos::Handle handle);
  // Function 46h: `target` becomes `source` too, closed first if it was open. A target is a
  // standard handle, one of the program's, or a number of its table the host does not use.
  dos::DosStatus force(dos::Handle source, dos::Handle target);
  // Written since it was opened (device information bit 6 is clear then).
  void note_written(dos::Handle handle);
  bool written(dos::Handle handle) const;
  dos::DosStatus close(dos::Handle handle);
  void close_all();

 private:
  struct Owned {
    dos::Handle handle;
    std::optional<dos::Handle> standard;
    bool written = false;
  };
  Owned* owned(dos::Handle handle);
  const Owned* owned(dos::Handle handle) const;

  bool standard_open_[3] = {true, true, true};
  // The host's descriptor of a standard handle a force replaced, kept to be put back.
  dos::Handle saved_standard_[3] = {-1, -1, -1};
  std::vector<Owned> owned_;
};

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

class ComSession final : public cpu::InterruptHandler {
 public:
  ComSession(dos::Machine& machine, const ComOptions& options, std::string_view program_name);

  cpu::TrapResult interrupt(cpu::Cpu& cpu, std::uint8_t vector) override;

  // Endings, each answered straight back to the interpreter.
  cpu::TrapResult finish(std::uint8_t code);
  cpu::TrapResult finish_by_break();
  // DOS's answer to a Ctrl-C it has seen: "^C" echoed, then the end by break.
  cpu::TrapResult end_by_break();
  cpu::TrapResult refuse(std::string_view what);
  // Ends the program by a break when a Ctrl-C is the next key waiting, as DOS's check does;
  // answers whether it did.
  bool break_off_at_ctrl_c();
  // Ends the program when its host holds a signal that ends the process; answers whether it did.
  bool end_at_held_signal();
  // The name the layer's messages give the program ("DOCS.COM").
  const std::string& short_name() const { return short_name_; }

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

  std::string short_name_;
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
