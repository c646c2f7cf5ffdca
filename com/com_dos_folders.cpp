// Interrupt 21h on drives and folders: the disk reset (0Dh), the current drive (0Eh, 19h), free
// space (36h), making, removing and changing folders (39h-3Bh) and the current folder (47h).
// The drives are those the machine maps (dos/drives.h), each a fixed disk; the current drive is
// the one holding the current folder, and only it has a current folder of its own: on the
// others DOS's is their root.
#include <algorithm>

#include "com/com_calls.h"
#include "dos/dos_folders.h"
#include "dos/dos_name.h"
#include "dos/drives.h"

namespace com {

namespace {

using cpu::Reg;
using cpu::Reg8;
using cpu::Seg;
using cpu::TrapResult;

// DOS's smallest number of drive letters (LASTDRIVE=E).
constexpr int kLeastDrives = 5;

// The geometry function 36h answers with: 512-byte sectors, 64 to a cluster (32 KB), and
// cluster counts held to 16 bits, so a disk shows as at most 65,535 clusters, just under 2 GB,
// as DOS showed a large disk and as programs multiplying the three into 32 bits expect.
constexpr std::uint16_t kBytesPerSector = 512;
constexpr std::uint16_t kSectorsPerCluster = 64;
constexpr std::uint64_t kClusterBytes = std::uint64_t{kBytesPerSector} * kSectorsPerCluster;

char current_letter(const ComSession& session) {
  // Outside every drive "\" names the host's root, which is C:'s unless C: is mapped elsewhere.
  return dos::current_drive(session.machine.environment).value_or('C');
}

// The drive of DL in DOS's counting (0 the current one, 1 A:); nothing for a drive not mapped.
std::optional<char> drive_of(const ComSession& session, std::uint8_t number) {
  if (number == 0) return current_letter(session);
  if (number > 26) return std::nullopt;
  const auto letter = static_cast<char>('A' + number - 1);
  if (!dos::drive_folder(session.machine.environment, letter)) return std::nullopt;
  return letter;
}

// Function 0Eh: AL the number of drive letters there are.
TrapResult select_drive(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::uint8_t wanted = r[Reg8::dl];
  if (wanted < 26) {
    const auto letter = static_cast<char>('A' + wanted);
    // Selecting the current drive keeps its current folder.
    if (letter != current_letter(session) &&
        dos::drive_folder(session.machine.environment, letter)) {
      (void)dos::change_folder(session.names, std::string{letter, ':', '\\'});
    }
  }
  int drives = kLeastDrives;
  for (int i = 0; i < 26; ++i) {
    if (dos::drive_folder(session.machine.environment, static_cast<char>('A' + i))) {
      drives = std::max(drives, i + 1);
    }
  }
  r.set(Reg8::al, static_cast<std::uint8_t>(drives));
  return TrapResult::served;
}

TrapResult free_space(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::optional<char> letter = drive_of(session, r[Reg8::dl]);
  std::optional<std::string> folder;
  if (letter) {
    folder = letter == current_letter(session)
                 ? std::optional<std::string>(".")
                 : dos::drive_folder(session.machine.environment, *letter);
  }
  const dos::DosResult<dos::DiskSpace> space =
      folder ? dos::disk_space(*folder)
             : dos::DosResult<dos::DiskSpace>(dos::DosFailure{dos::DosError::kInvalidDrive});
  if (!space) {
    r[Reg::ax] = 0xFFFF;
    return TrapResult::served;
  }
  const auto clusters = [](std::uint64_t bytes) {
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(bytes / kClusterBytes, 0xFFFF));
  };
  r[Reg::ax] = kSectorsPerCluster;
  r[Reg::bx] = clusters(std::min(space->free_bytes, space->total_bytes));
  r[Reg::cx] = kBytesPerSector;
  r[Reg::dx] = clusters(space->total_bytes);
  return TrapResult::served;
}

TrapResult on_folder(ComSession& session, cpu::Cpu& cpu) {
  const std::optional<std::string> name = name_at_ds_dx(cpu);
  if (!name) return fail(session, cpu, dos::DosError::kPathNotFound);
  dos::DosStatus done = dos::Done{};
  switch (cpu.regs()[Reg8::ah]) {
    case 0x39:
      done = dos::make_folder(session.names, *name);
      break;
    case 0x3A:
      done = dos::remove_folder(session.names, *name);
      break;
    default:
      done = name->empty() ? dos::DosStatus(dos::DosFailure{dos::DosError::kPathNotFound})
                           : dos::change_folder(session.names, *name);
      break;
  }
  if (!done) {
    // DOS says a missing name of a folder is a missing path.
    const dos::DosError error =
        done.error() == dos::DosError::kFileNotFound ? dos::DosError::kPathNotFound : done.error();
    return fail(session, cpu, error);
  }
  return succeed(cpu);
}

// Function 47h: the current folder of the drive at DS:SI in 64 bytes, without the drive and
// the first "\"; a folder too deep for them is refused rather than cut.
TrapResult current_folder(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  const std::optional<char> letter = drive_of(session, r[Reg8::dl]);
  if (!letter) return fail(session, cpu, dos::DosError::kInvalidDrive);
  std::string folder;
  if (*letter == current_letter(session)) {
    folder = dos::upper_ascii(dos::dos_folder_name(session.machine.environment, "."));
    if (folder.size() < 3 || folder[0] != *letter || folder.compare(1, 2, ":\\") != 0) {
      return fail(session, cpu, dos::DosError::kPathNotFound);
    }
    folder.erase(0, 3);
  }
  if (folder.size() > 63) return fail(session, cpu, dos::DosError::kPathNotFound);
  folder.push_back('\0');
  write_text(cpu.memory(), r[Seg::ds], r[Reg::si], folder);
  return succeed(cpu, 0x0100);
}

}  // namespace

cpu::TrapResult serve_dos_folders(ComSession& session, cpu::Cpu& cpu) {
  cpu::Registers& r = cpu.regs();
  switch (r[Reg8::ah]) {
    case 0x0D:
      // The disk reset: the host's files are written as they go.
      session.output.flush();
      return TrapResult::served;
    case 0x0E:
      return select_drive(session, cpu);
    case 0x19:
      r.set(Reg8::al, static_cast<std::uint8_t>(current_letter(session) - 'A'));
      return TrapResult::served;
    case 0x36:
      return free_space(session, cpu);
    case 0x47:
      return current_folder(session, cpu);
    default:
      return on_folder(session, cpu);
  }
}

}  // namespace com
