// The DOS and BIOS services a .COM program calls (interrupts 21h, 10h, 16h, 1Ah, 2Fh, 15h, 28h
// and 33h, buffered input, the files and folders of a small drive C:, the screen file's display
// loop), reached through com/'s own
// session on the in-process machine, never a stand-in. An input is either a whole .COM image
// (first byte even: the rest is the image, so a screen file or any program is a seed) or a
// sequence of calls (first byte odd): each call sets AX, BX, CX, DX, SI and DI, with DX, SI and
// DI pointing into a data area the input fills when it says so (and BX kept, or taken from the
// AX the call before answered, such as a handle it opened), and raises its interrupt; keys
// the input types are what the program reads. Every run has a step limit, so every input ends.
// Whatever the input, the run must end with an exit word (a normal end or a break, or the
// layer's stop, 255), leave no descriptor of the host open, and leave the host's standard
// handles where they were, whatever handle a call forced onto them. A name that climbs with ".."
// stops at the drive's folder, so no input reaches the fuzzing machine's own files.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "com/com_program.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

constexpr std::uint64_t kStepLimit = 50'000;
constexpr std::size_t kOutputLimit = 1 << 20;
constexpr std::size_t kCallSize = 12;
constexpr std::size_t kMaxCalls = 48;
constexpr std::uint8_t kServices[] = {0x21, 0x21, 0x21, 0x10, 0x16, 0x1A, 0x2F, 0x15, 0x28, 0x33};

struct Drive {
  testkit::ScopedVariable temporary{"TMPDIR", testkit::memory_folder()};
  testkit::TempFolder folder;
  const dos::Environment environment = testkit::environment_of(
      {{"DOSDECK_DRIVE_C", folder.path()}, {"PATH", "C:\\BIN"}, {"COMSPEC", "C:\\COMMAND.COM"}});

  void lay_out() const {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path(), error)) {
      std::filesystem::remove_all(entry.path(), error);
    }
    folder.make_folder("SUB");
    folder.write("A.TXT", "alpha\r\nbeta\r\n\x1a");
    folder.write("B.DAT", std::string(300, 'b'));
    folder.write("SUB/C.TXT", "sea");
    folder.write("READONLY.TXT", "kept");
    std::filesystem::permissions(folder / "READONLY.TXT", std::filesystem::perms::owner_read,
                                 error);
  }
};

class Input {
 public:
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  std::span<const std::uint8_t> take(std::size_t n) {
    n = std::min(n, bytes_.size() - at_);
    const std::span<const std::uint8_t> part = bytes_.subspan(at_, n);
    at_ += n;
    return part;
  }
  std::span<const std::uint8_t> rest() { return take(bytes_.size() - at_); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

void emit_word(std::vector<std::uint8_t>& code, std::uint8_t opcode, std::uint16_t value) {
  code.push_back(opcode);
  code.push_back(static_cast<std::uint8_t>(value));
  code.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Keys to type, then the calls, then the data area: MOV AX/BX/CX/DX/SI/DI and INT for each
// call, INT 20h after the last.
std::vector<std::uint8_t> program_of_calls(Input& in, std::string& keys) {
  for (std::span<const std::uint8_t> typed = in.take(in.byte() % 32); std::uint8_t key : typed) {
    keys.push_back(static_cast<char>(key));
  }
  const std::size_t calls = in.byte() % (kMaxCalls + 1);
  constexpr std::size_t kCodePerCall = 6 * 3 + 2;
  const auto data = static_cast<std::uint16_t>(0x100 + calls * kCodePerCall + 2);
  std::vector<std::uint8_t> code;
  for (std::size_t i = 0; i < calls; ++i) {
    const std::span<const std::uint8_t> c = in.take(kCallSize);
    if (c.size() < kCallSize) break;
    const std::uint8_t pointers = c[11];
    const auto word = [&c](std::size_t low) {
      return static_cast<std::uint16_t>(c[low] | c[low + 1] << 8);
    };
    const auto into_data = [data](std::uint8_t offset) {
      return static_cast<std::uint16_t>(data + offset);
    };
    emit_word(code, 0xB8, static_cast<std::uint16_t>(c[2] | c[1] << 8));               // AX
    if ((pointers & 0x40) != 0) {  // BX as the call before left it
      code.insert(code.end(), {0x90, 0x90, 0x90});
    } else if ((pointers & 0x20) != 0) {  // BX from AX: the handle the call before opened
      code.insert(code.end(), {0x89, 0xC3, 0x90});
    } else {
      emit_word(code, 0xBB, (pointers & 0x10) != 0 ? c[3] : word(3));
    }
    emit_word(code, 0xB9, (pointers & 0x08) != 0 ? c[5] : word(5));                   // CX
    emit_word(code, 0xBA, (pointers & 0x01) != 0 ? into_data(c[7]) : word(7));       // DX
    emit_word(code, 0xBE, (pointers & 0x02) != 0 ? into_data(c[9]) : c[9]);          // SI
    emit_word(code, 0xBF, (pointers & 0x04) != 0 ? into_data(c[10]) : c[10]);        // DI
    code.push_back(0xCD);
    code.push_back(kServices[c[0] % std::size(kServices)]);
  }
  // Calls cut short leave the data area where the full count put it.
  code.resize(calls * kCodePerCall, 0x90);
  code.push_back(0xCD);
  code.push_back(0x20);
  const std::span<const std::uint8_t> rest = in.rest();
  code.insert(code.end(), rest.begin(), rest.end());
  return code;
}

// Which file a standard handle is, to tell that a run gave it back.
std::pair<dev_t, ino_t> identity(int handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

int lowest_free_descriptor() {
  const int probe = dup(0);
  if (probe >= 0) close(probe);
  return probe;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const auto drive = std::make_unique<Drive>();
  drive->lay_out();
  const testkit::ScopedCurrentDirectory cwd{drive->folder.path()};

  Input in({data, size});
  const std::uint8_t mode = in.byte();
  std::string keys;
  std::vector<std::uint8_t> image;
  if ((mode & 1) == 0) {
    const std::span<const std::uint8_t> rest = in.rest();
    image.assign(rest.begin(), rest.end());
  } else {
    image = program_of_calls(in, keys);
  }
  if (image.size() > com::kMaxComImage) image.resize(com::kMaxComImage);

  testkit::TestMachine machine{drive->environment};
  // A loop of 64 KB writes would spend the time on drawing them all.
  machine.console.set_limit(kOutputLimit);
  if (!keys.empty()) machine.keyboard.type(keys);
  if ((mode & 2) != 0) machine.keyboard.press_break();
  com::ComOptions options;
  options.step_limit = kStepLimit;
  options.native_display_loop = (mode & 4) == 0;
  const int free_before = lowest_free_descriptor();
  const auto standard_before = std::array{identity(0), identity(1), identity(2)};
  const dos::DosResult<dos::ExitWord> word =
      com::run_com_image(machine.machine, image, "C:\\FUZZ.COM", "", options);
  if (!word.ok() || (*word >> 8) > 1) std::abort();
  if (lowest_free_descriptor() != free_before) std::abort();
  if (std::array{identity(0), identity(1), identity(2)} != standard_before) std::abort();
  return 0;
}
