// Temporary folders and scoped settings for tests. Failures to set them up abort the test
// program: a test that cannot make its folder cannot mean anything.
#include "testkit/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testkit {

namespace {

// Prints `what` with the message for the current errno, then aborts: no destructors run, so a
// TempFolder made before the failure stays on disk.
[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp replaces the trailing XXXXXX of the buffer in place, so `pattern` holds the created
  // folder's name afterwards; its length does not change.
  std::string pattern = (std::filesystem::temp_directory_path() / "dosdeck-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left behind silently.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view relative) const {
  // An empty `relative` gives the folder path with a trailing slash, which is what `listing()`
  // uses by default.
  return path_ + "/" + std::string(relative);
}

void TempFolder::make_folder(std::string_view relative) const {
  // Makes one level only: an existing name or a missing parent aborts the test.
  if (mkdir((*this / relative).c_str(), 0777) != 0) fail("mkdir");
}

void TempFolder::write(std::string_view relative, std::string_view bytes) const {
  // An existing file is truncated, not appended to; the parent folder must already exist.
  std::ofstream out(*this / relative, std::ios::binary | std::ios::trunc);
  if (!out) fail("open for writing");
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempFolder::read(std::string_view relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  // A missing or unreadable file yields the text "<missing>", so an expectation on its contents
  // fails with a readable value instead of aborting.
  if (!in) return "<missing>";
  return {std::istreambuf_iterator<char>(in), {}};
}

bool TempFolder::exists(std::string_view relative) const {
  struct stat st {};
  // lstat, so a symbolic link counts as existing even when its target does not.
  return lstat((*this / relative).c_str(), &st) == 0;
}

std::string TempFolder::listing(std::string_view relative) const {
  std::vector<std::string> names;
  // Without an error_code this throws for a missing folder; entry order is unspecified, hence the
  // sort.
  for (const auto& entry : std::filesystem::directory_iterator(*this / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string joined;
  // Names are joined by single spaces; an empty folder gives an empty string.
  for (const auto& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // The old value is copied before setenv or unsetenv can replace the string getenv pointed at.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedVariable::~ScopedVariable() {
  // A variable that was absent before the scope is removed again, not set to an empty value.
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& folder)
    : old_(std::filesystem::current_path().string()) {
  if (chdir(folder.c_str()) != 0) fail("chdir");
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  if (chdir(old_.c_str()) != 0) fail("chdir back");
}

std::time_t modified_time(const std::string& path) {
  struct stat st {};
  // -1 stands for a path that cannot be stat'ed.
  if (stat(path.c_str(), &st) != 0) return -1;
  // Whole seconds only; the nanosecond part is dropped.
  return st.st_mtim.tv_sec;
}

void set_modified_time(const std::string& path, std::time_t seconds) {
  // The first entry is the access time, left as it is; the second sets the modification time with
  // zero nanoseconds. Flags 0 means a symbolic link is followed.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail("utimensat");
}

std::optional<std::string> memory_folder() {
  // /dev/shm is chosen only when it can be written and searched; otherwise TMPDIR is returned
  // unchecked, and nothing when it is unset.
  if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* temporary = std::getenv("TMPDIR");
  if (temporary == nullptr) return std::nullopt;
  return temporary;
}

}  // namespace testkit
