// Interrupt 21h on open handles: the device information and status of IOCTL (44h), copying a
// handle (45h) and forcing one onto another (46h), and a file's date and time (57h). The
// console's standard handles are the console device CON wherever DOS's would be: standard
// input while it is the keyboard, standard output while it reaches a display.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "com/com_calls.h"
#include "dos/drives.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::TrapResult;

// Device information words, as DOS gives them.
namespace info {
constexpr std::uint16_t kCharacterDriver = 0x8000;  // set on every character device's word
constexpr std::uint16_t kDevice = 0x0080;
constexpr std::uint16_t kConsoleInput = 0x0001;
constexpr std::uint16_t kConsoleOutput = 0x0002;
constexpr std::uint16_t kNul = 0x0004;
constexpr std::uint16_t kSpecial = 0x0010;  // output through interrupt 29h
constexpr std::uint16_t kRaw = 0x0020;
constexpr std::uint16_t kNotEnded = 0x0040;    // a device: input not at its end
constexpr std::uint16_t kNotWritten = 0x0040;  // a file: not written since it was opened
// CON: both standard handles, special, not ended (80D3h).
constexpr std::uint16_t kConsole =
    kCharacterDriver | kDevice | kNotEnded | kSpecial | kConsoleOutput | kConsoleInput;
constexpr std::uint16_t kNulDevice = kCharacterDriver | kDevice | kNul;  // 8084h
constexpr std::uint16_t kOtherDevice = kCharacterDriver | kDevice | kNotEnded;  // 80C0h
static_assert(kConsole == 0x80D3 && kNulDevice == 0x8084 && kOtherDevice == 0x80C0);
}  // namespace info

bool is_null_device(const struct stat& st) {
  struct stat null {};
  return S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 && null.st_rdev == st.st_rdev;
}

// The drive (0 for A) whose folder holds the open file; the current drive's when none does.
std::uint16_t drive_of_file(const ComSession& session, dos::Handle handle) {
  const std::string link = "/proc/self/fd/" + std::to_string(handle);
  std::optional<std::string> real = dos::real_path(link);
  if (real) {
    if (const std::optional<dos::DriveOf> drive =
            dos::drive_holding(session.machine.environment, *real)) {
      return static_cast<std::uint16_t>(drive->letter - 'A');
    }
  }
  return static_cast<std::uint16_t>(dos::current_drive(session.machine.environment).value_or('C') -
                                    'A');
}

// Whether the handle is the console device: a standard handle (or a copy of one) that still
// leads to the keyboard or the display.
bool is_console(const ComSession& session, dos::Handle handle) {
  const std::optional<dos::Handle> standard = session.handles.standard_of(handle);
  if (!standard || !session.handles.host_standard(*standard)) return false;
  switch (*standard) {
    case dos::kStandardInput:
      return !session.redirected_input;
    case dos::kStandardOutput:
      return session.machine.console.output_is_screen();
    default:
      return isatty(*standard) == 1;
  }
}

dos::DosResult<std::uint16_t> device_information(ComSession& session, dos::Handle handle) {
  if (is_console(session, handle)) {
    return static_cast<std::uint16_t>(info::kConsole | (session.console_raw ? info::kRaw : 0));
  }
  const std::optional<dos::Handle> standard = session.handles.standard_of(handle);
  // The host's descriptor: a forced standard handle is the file forced onto it.
  const dos::Handle host =
      standard && session.handles.host_standard(*standard) ? *standard : handle;
  struct stat st {};
  if (fstat(host, &st) != 0) return dos::DosFailure{dos::last_dos_error()};
  if (is_null_device(st)) return info::kNulDevice;
  if (S_ISCHR(st.st_mode)) return info::kOtherDevice;
  const std::uint16_t written = session.handles.written(handle) ? 0 : info::kNotWritten;
  return static_cast<std::uint16_t>(drive_of_file(session, host) | written);
}

// Functions 4406h and 4407h: FFh ready, 00h not. A file's input is ready until its end; the
// keyboard's while a key waits; output is always ready.
std::uint8_t status(ComSession& session, dos::Handle handle, bool input) {
  if (!input) return 0xFF;
  if (is_console(session, handle)) {
    if (session.keys.scan_code_pending()) return 0xFF;
    return session.keys.look() == ComKeys::Waiting::kKey ? 0xFF : 0x00;
  }
  const std::optional<dos::Handle> standard = session.handles.standard_of(handle);
  if (standard == dos::kStandardInput && session.redirected_input) {
    return session.redirected_input->byte_waiting() ? 0xFF : 0x00;
  }
  struct stat st {};
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return 0xFF;
  const off_t at = lseek(handle, 0, SEEK_CUR);
  return at >= 0 && at < st.st_size ? 0xFF : 0x00;
}

TrapResult ioctl(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t subfunction = r[Reg8::al];
  const dos::Handle handle = r[Reg::bx];
  switch (subfunction) {
    case 0x00:
    case 0x01:
    case 0x06:
    case 0x07:
      if (!session.handles.is_open(handle))
        return fail(session, cpu, dos::DosError::kInvalidHandle);
      break;
    case 0x08: {
      // Removable media: every drive here is a host folder, a fixed disk.
      const std::uint8_t drive = r[Reg8::bl];
      const std::optional<char> current = dos::current_drive(session.machine.environment);
      const char letter = drive == 0 ? current.value_or('C') : static_cast<char>('A' + drive - 1);
      if (drive > 26 || !dos::drive_folder(session.machine.environment, letter)) {
        return fail(session, cpu, dos::DosError::kInvalidDrive);
      }
      return succeed(cpu, 1);
    }
    default:
      return fail(session, cpu, dos::DosError::kInvalidFunction);
  }
  if (subfunction == 0x06 || subfunction == 0x07) {
    r.set(Reg8::al, status(session, handle, subfunction == 0x06));
    return succeed(cpu);
  }
  const dos::DosResult<std::uint16_t> word = device_information(session, handle);
  if (!word) return fail(session, cpu, word.error());
  if (subfunction == 0x00) {
    r[Reg::dx] = *word;
    return succeed(cpu, *word);
  }
  // Setting: a file's information cannot be set, and of a device's only the raw bit means
  // anything here (the console's).
  if ((*word & info::kDevice) == 0) return fail(session, cpu, dos::DosError::kInvalidFunction);
  if (r[Reg8::dh] != 0) return fail(session, cpu, dos::DosError::kInvalidData);
  if (is_console(session, handle)) session.console_raw = (r[Reg::dx] & info::kRaw) != 0;
  return succeed(cpu);
}

TrapResult duplicate(ComSession& session, cpu::Cpu& cpu) {
  session.output.flush();
  const dos::DosResult<dos::Handle> copy = session.handles.duplicate(cpu.regs()[Reg::bx]);
  if (!copy) return fail(session, cpu, copy.error());
  return succeed(cpu, static_cast<std::uint16_t>(*copy));
}

TrapResult force(ComSession& session, cpu::Cpu& cpu) {
  const dos::Handle source = cpu.regs()[Reg::bx];
  const dos::Handle target = cpu.regs()[Reg::cx];
  // What went to the standard output so far goes where it pointed before.
  session.output.flush();
  // Standard input read from a file gives back what it read ahead before it changes.
  if (target == dos::kStandardInput) session.redirected_input.reset();
  const dos::DosStatus forced = session.handles.force(source, target);
  if (target == dos::kStandardInput && (!session.handles.host_standard(target) ||
                                        !session.machine.keyboard.standard_input_is_console())) {
    session.redirected_input.emplace(dos::kStandardInput);
  }
  if (target == dos::kStandardOutput) session.machine.console.standard_output_changed();
  if (!forced) return fail(session, cpu, forced.error());
  return succeed(cpu);
}

TrapResult file_stamp(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const dos::Handle handle = r[Reg::bx];
  const std::uint8_t subfunction = r[Reg8::al];
  if (subfunction > 1) return fail(session, cpu, dos::DosError::kInvalidFunction);
  if (!session.handles.is_open(handle)) return fail(session, cpu, dos::DosError::kInvalidHandle);
  // A device has no date: DOS gives the moment it is asked.
  if (is_console(session, handle)) {
    if (subfunction == 1) return succeed(cpu);
    const DateAndTime now = session.clock.now();
    const dos::FileStamp stamp = dos::make_stamp(now.date.year, now.date.month, now.date.day,
                                                 now.time.hour, now.time.minute, now.time.second);
    r[Reg::cx] = stamp.time;
    r[Reg::dx] = stamp.date;
    return succeed(cpu);
  }
  if (subfunction == 1) {
    session.output.flush();
    const dos::DosStatus set = dos::set_stamp(handle, {r[Reg::dx], r[Reg::cx]});
    if (!set) return fail(session, cpu, set.error());
    return succeed(cpu);
  }
  const dos::DosResult<dos::FileStamp> stamp = dos::get_stamp(handle);
  if (!stamp) return fail(session, cpu, stamp.error());
  r[Reg::cx] = stamp->time;
  r[Reg::dx] = stamp->date;
  return succeed(cpu);
}

}  // namespace

void ComSession::close_handles() {
  output.flush();
  const bool output_forced = !handles.host_standard(dos::kStandardOutput);
  if (!handles.host_standard(dos::kStandardInput)) redirected_input.reset();
  handles.close_all();
  if (output_forced) machine.console.standard_output_changed();
}

cpu::TrapResult serve_dos_handles(ComSession& session, cpu::Cpu& cpu) {
  switch (cpu.regs()[Reg8::ah]) {
    case 0x44:
      return ioctl(session, cpu);
    case 0x45:
      return duplicate(session, cpu);
    case 0x46:
      return force(session, cpu);
    default:
      return file_stamp(session, cpu);
  }
}

}  // namespace com
