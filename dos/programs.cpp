// Finding a program file by the path a program gives, splitting a command line into argv words,
// and the machine that starts nothing. Shared by the host's starts and the recorded ones, so
// both decide alike what can be started.
#include "dos/programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "dos/command_tail.h"
#include "dos/dos_name.h"
#include "screen/cp437.h"

namespace dos {

namespace {

class NoPrograms final : public Programs {
 public:
  DosResult<ExitWord> load_and_execute(const ProgramStart&) override {
    return DosFailure{DosError::kFileNotFound};
  }
  void set_break_checking(bool) override {}
  bool break_checking() const override { return false; }
  void set_verify(bool) override {}
  bool verify() const override { return false; }
  HostName default_interpreter() override {
    return {executable_folder(), kInterpreterFile, false};
  }
};

// A word of a command line for a host program, code page 437 to UTF-8. It is text, not a name:
// ASCII, control bytes included, stays exactly as it is (a TAB or ESC in an argument is meant
// as itself).
std::string host_text(std::string_view cp437_bytes) {
  std::string out;
  out.reserve(cp437_bytes.size());
  for (char c : cp437_bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      screen::cp437::append_utf8(out, static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

DosResult<HostName> find_host_path(DosNames& names, std::string_view path) {
  std::string host = host_spelling(path);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  const std::size_t slash = host.rfind('/');
  HostName name{slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1), false};
  if (name.leaf.empty()) return DosFailure{DosError::kFileNotFound};
  struct stat st {};
  if (stat(name.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return DosFailure{DosError::kPathNotFound};
  }
  if (lstat(name.path().c_str(), &st) == 0) {
    name.exists = true;
    return name;
  }
  FolderNames::Found found = names.folders().find(name.folder, name.leaf);
  if (found.name) {
    name.leaf = *found.name;
    name.exists = true;
  }
  return name;
}

}  // namespace

Programs& no_programs() {
  static NoPrograms none;
  return none;
}

DosResult<HostName> find_program_file(DosNames& names, std::string_view path) {
  path = path.substr(0, path.find('\0'));
  DosResult<HostName> name =
      !path.empty() && path.front() == '/' ? find_host_path(names, path) : names.resolve(path);
  if (!name) return name;
  if (!name->exists || name->leaf.empty()) return DosFailure{DosError::kFileNotFound};
  struct stat st {};
  if (stat(name->path().c_str(), &st) != 0) return DosFailure{dos_error_from_errno(errno)};
  if (!S_ISREG(st.st_mode)) return DosFailure{DosError::kAccessDenied};
  return name;
}

bool is_host_executable(const HostName& file) {
  struct stat st {};
  const std::string path = file.path();
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words = split_quoted_words(line, {" \t"});
  for (std::string& word : words) word = host_text(word);
  return words;
}

std::string executable_folder() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path().string();
}

std::string data_folder() {
  const std::string binaries = executable_folder();
  if (binaries.empty()) return {};
  // The build gives the data folder's place relative to the programs' own folder.
  return (std::filesystem::path(binaries) / DOSDECK_DATA_FROM_BINARIES).lexically_normal().string();
}

}  // namespace dos
