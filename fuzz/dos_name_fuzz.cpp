// DOS wildcards and filespecs from arbitrary bytes. The input is a pattern and a name split at
// the first NUL: matching must agree with its own rules whatever the letter case, and a search
// for any filespec on a small temporary drive must give DOS names, its full names inside the
// 64-byte work path and a name of 12 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/files.h"
#include "dos/dos_name.h"
#include "dos/file_search.h"
#include "testkit/temp_folder.h"
#include "testkit/test_machine.h"

namespace {

std::string with_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Drive C is a temporary folder with a few names. It is the current directory only while an
// input runs: libFuzzer reads and writes its corpus and crash files by the paths it was given,
// which may be relative to the folder it was started in.
struct Drive {
  Drive() {
    folder.make_folder("Sub");
    for (const char* name : {"a.txt", "README", "Sub/long.name.here", "Sub/x"})
      folder.write(name, "");
  }
  testkit::TempFolder folder;
  testkit::TestMachine machine{testkit::environment_of({{"DOSDECK_DRIVE_C", folder.path()}})};
  common::Run run{machine.machine};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = input.substr(0, nul);
  const std::string_view name = nul == std::string_view::npos ? "" : input.substr(nul + 1);

  const bool matches = dos::matches_wildcards(pattern, name);
  if (matches != dos::matches_wildcards(with_case(pattern, true), with_case(name, false))) {
    std::abort();
  }
  if (!dos::matches_wildcards("*.*", name)) std::abort();
  if (pattern.find_first_of("*?") == std::string_view::npos &&
      !dos::matches_wildcards(pattern, pattern)) {
    std::abort();
  }

  // Read as a host name: a spelling called exact names the file back, one byte a character.
  const dos::DosSpelling spelling = dos::dos_spelling(name);
  if (spelling.name.size() > name.size()) std::abort();
  if (spelling.exact && dos::host_spelling(spelling.name) != name) std::abort();

  static auto drive = std::make_unique<Drive>();
  const testkit::ScopedCurrentDirectory cwd{drive->folder.path()};
  for (auto found = common::find_first(drive->run, input); found;
       found = common::find_next(drive->run)) {
    // The filespec's folder part (within the work path) and a DOS name (12 bytes at most).
    if (found->size() > common::WorkPath::kCapacity + 12) std::abort();
    if (drive->run.files.found_name().size() > 12) std::abort();
    if (drive->run.files.full_name() != *found) std::abort();
  }
  return 0;
}
