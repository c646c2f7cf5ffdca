// The replacement file: O_TMPFILE in the target's folder, given the target's name by linkat
// (or renamed over an existing target). Without unnamed files it waits
// under ".dosdeck~HOST~PID~START~SERIAL.tmp": the host name and the process's start time (in
// clock ticks since boot) make the owner certain even after its number was given to another
// process, so a later run removes exactly the leftovers of processes that no longer run.
#include "dos/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace dos {

namespace {

constexpr std::string_view kWaitingPrefix = ".dosdeck~";
constexpr std::string_view kWaitingSuffix = ".tmp";

DosFailure failure_from_errno() { return DosFailure{last_dos_error()}; }

// Unnamed files need /proc/self/fd to be given a name later; without it a named one is used.
bool unnamed_files_can_be_named() {
  static const bool usable = access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// Gives the unnamed file `handle` the name `name` in the folder `at`. By the handle itself
// where the kernel allows that to its opener (Linux 6.10 on), which spares a lookup of
// /proc/self/fd; the /proc path otherwise. Fails with errno set.
bool link_unnamed(int handle, int at, const char* name) {
  static std::atomic<bool> by_handle{true};
  if (by_handle.load(std::memory_order_relaxed)) {
    if (linkat(handle, "", at, name, AT_EMPTY_PATH) == 0) return true;
    // Older kernels refuse the empty path without a privilege: ENOENT or EPERM.
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    by_handle.store(false, std::memory_order_relaxed);
  }
  const std::string unnamed = "/proc/self/fd/" + std::to_string(handle);
  return linkat(AT_FDCWD, unnamed.c_str(), at, name, AT_SYMLINK_FOLLOW) == 0;
}

// This host's name as a name part may hold it: letters, digits, '-' and '.', 64 at most.
std::string host_mark() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "host";
  std::string mark;
  for (const char* c = name; *c != '\0' && mark.size() < 64; ++c) {
    const bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                      (*c >= '0' && *c <= '9') || *c == '-' || *c == '.';
    mark += kept ? *c : '-';
  }
  return mark.empty() ? "host" : mark;
}

// When the process started, in clock ticks since boot (field 22 of /proc/PID/stat); nullopt
// when the host does not tell (no such process, or no /proc).
std::optional<unsigned long long> start_of_process(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The whole line is far shorter than this; the fields needed come early in it.
  char bytes[1024];
  const ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  if (got <= 0) return std::nullopt;
  const std::string line(bytes, static_cast<std::size_t>(got));
  // The command name in parentheses may hold anything; the fields after it are numbers.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(line).substr(close + 1);
  for (int field = 3; field < 22; ++field) {
    const std::size_t space = rest.find(' ', 1);
    if (space == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(space);
  }
  rest.remove_prefix(1);
  unsigned long long start = 0;
  if (std::from_chars(rest.data(), rest.data() + rest.size(), start).ec != std::errc{}) {
    return std::nullopt;
  }
  return start;
}

struct WaitingOwner {
  std::string host;
  pid_t pid = 0;
  unsigned long long start = 0;  // 0 where the host did not tell
};

// Asked again after a fork: a child is a process of its own.
const WaitingOwner& this_process() {
  static WaitingOwner owner;
  if (owner.pid != getpid()) {
    owner = {host_mark(), getpid(), start_of_process(getpid()).value_or(0)};
  }
  return owner;
}

template <typename Number>
bool read_number(std::string_view text, Number& number) {
  return !text.empty() &&
         std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc{} &&
         std::to_string(number) == text;
}

// The owner a waiting name tells; nullopt for any other name.
std::optional<WaitingOwner> owner_of(std::string_view leaf) {
  if (!leaf.starts_with(kWaitingPrefix) || !leaf.ends_with(kWaitingSuffix)) return std::nullopt;
  leaf.remove_prefix(kWaitingPrefix.size());
  leaf.remove_suffix(kWaitingSuffix.size());
  std::vector<std::string_view> fields;
  for (std::size_t cut; (cut = leaf.find('~')) != std::string_view::npos;) {
    fields.push_back(leaf.substr(0, cut));
    leaf.remove_prefix(cut + 1);
  }
  fields.push_back(leaf);
  WaitingOwner owner;
  unsigned serial = 0;
  if (fields.size() != 4 || fields[0].empty() || !read_number(fields[1], owner.pid) ||
      owner.pid <= 0 || !read_number(fields[2], owner.start) || !read_number(fields[3], serial)) {
    return std::nullopt;
  }
  owner.host = std::string(fields[0]);
  return owner;
}

bool still_runs(const WaitingOwner& owner) {
  if (kill(owner.pid, 0) != 0 && errno == ESRCH) return false;
  // The number may belong to a newer process now: its start time tells.
  if (owner.start == 0) return true;
  const std::optional<unsigned long long> start = start_of_process(owner.pid);
  return !start || *start == owner.start;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Removes the waiting files that processes which no longer run left in `folder`: plain files
// of the waiting form only, once per folder in a run (what this process leaves it removes).
void remove_leftovers(DosNames& names, const std::string& folder) {
  static std::set<std::string> swept;
  if (!swept.insert(folder).second) return;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return;
  bool removed = false;
  while (const dirent* entry = readdir(dir.get())) {
    if (!left_by_dead_process(entry->d_name)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    if (unlinkat(dirfd(dir.get()), entry->d_name, 0) == 0) removed = true;
  }
  if (removed) names.folders().removed(folder);
}

// Finds a new waiting name in `folder` and has `make` create the file under it (true when it
// did); answers the name. Only a name already taken is tried again.
template <typename Make>
DosResult<std::string> new_waiting_name(const std::string& folder, Make make) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string leaf = waiting_name(++serial);
    if (make(join_host_path(folder, leaf))) return leaf;
    if (errno != EEXIST) break;
  }
  return failure_from_errno();
}

}  // namespace

std::string waiting_name(unsigned serial) {
  const WaitingOwner& owner = this_process();
  std::string name(kWaitingPrefix);
  name += owner.host + "~" + std::to_string(owner.pid) + "~" + std::to_string(owner.start) +
          "~" + std::to_string(serial);
  name += kWaitingSuffix;
  return name;
}

bool left_by_dead_process(std::string_view leaf) {
  const std::optional<WaitingOwner> owner = owner_of(leaf);
  if (!owner || owner->host != this_process().host) return false;
  if (owner->pid == this_process().pid && owner->start == this_process().start) return false;
  return !still_runs(*owner);
}

DosResult<ReplacementFile> ReplacementFile::open_beside(
    DosNames& names, const HostName& target, const std::optional<HostFileInfo>& replaced,
    WaitingName waiting) {
  // A device is written to as it is, never replaced by a file of the same name.
  if (target.device) return DosFailure{DosError::kAccessDenied};
  ReplacementFile file;
  file.folder_ = target.folder;
  file.leaf_ = target.leaf;
  file.replacing_ = target.exists;
  if (target.exists) {
    // A link is followed: the file it names is the one replaced, the link stays.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(target.path().c_str(), nullptr),
                                                     &std::free);
    if (!real) return failure_from_errno();
    const std::string path(real.get());
    const std::size_t slash = path.rfind('/');
    file.folder_ = slash == 0 ? "/" : path.substr(0, slash);
    file.leaf_ = path.substr(slash + 1);
  }
  // An unnamed file in the folder first: a process killed part-way leaves nothing behind.
  if (waiting == WaitingName::kUnnamedWherePossible && unnamed_files_can_be_named()) {
    // During a steady stretch from the folder's handle, not by its whole path again.
    const int folder = names.folders().steady_handle(file.folder_);
    const int at = folder >= 0 ? folder : AT_FDCWD;
    const char* where = folder >= 0 ? "." : file.folder_.c_str();
    do {
      file.handle_ = openat(at, where, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (file.handle_ < 0 && errno == EINTR);
  }
  if (file.handle_ < 0) {
    remove_leftovers(names, file.folder_);
    names.folders().before_change(file.folder_);
    DosResult<std::string> leaf = new_waiting_name(file.folder_, [&](const std::string& path) {
      file.handle_ =
          open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      return file.handle_ >= 0;
    });
    if (!leaf) return DosFailure{leaf.error()};
    file.temporary_leaf_ = std::move(*leaf);
    file.temporary_ = join_host_path(file.folder_, file.temporary_leaf_);
    names.folders().added(file.folder_, file.temporary_leaf_);
  }
  if (replaced) {
    // The old file's owner and permissions stay with its name; where the host does not allow
    // giving them, the new file keeps its own.
    if (replaced->owner != geteuid() || replaced->group != getegid()) {
      [[maybe_unused]] const int ignored = fchown(file.handle_, replaced->owner, replaced->group);
    }
    [[maybe_unused]] const int ignored = fchmod(file.handle_, replaced->mode & 0777);
  }
  return file;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      leaf_(std::move(other.leaf_)),
      replacing_(other.replacing_),
      temporary_leaf_(std::move(other.temporary_leaf_)),
      temporary_(std::exchange(other.temporary_, {})),
      handle_(std::exchange(other.handle_, -1)) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    discard();
    folder_ = std::move(other.folder_);
    leaf_ = std::move(other.leaf_);
    replacing_ = other.replacing_;
    temporary_leaf_ = std::move(other.temporary_leaf_);
    temporary_ = std::exchange(other.temporary_, {});
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
  if (handle_ >= 0) close(std::exchange(handle_, -1));
  if (!temporary_.empty()) unlink(std::exchange(temporary_, {}).c_str());
}

DosStatus ReplacementFile::fill_from(Handle source, const PourOptions& options) {
  return pour(source, handle_, options);
}

DosStatus ReplacementFile::write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Done{};
  DosResult<std::size_t> written = write_handle(handle_, bytes);
  if (!written) return DosFailure{written.error()};
  if (*written < bytes.size()) return DosFailure{DosError::kDiskFull};
  return Done{};
}

DosStatus ReplacementFile::put_in_place(DosNames& names, const std::timespec& modified) {
  const std::timespec times[2] = {{0, UTIME_OMIT}, modified};
  if (futimens(handle_, times) != 0) return failure_from_errno();
  const std::string target = join_host_path(folder_, leaf_);
  names.folders().before_change(folder_);

  if (temporary_.empty()) {
    // A new target takes the file's first name directly; linking never replaces, so a target
    // that appeared meanwhile is replaced by renaming like an old one.
    if (!replacing_) {
      const int folder = names.folders().steady_handle(folder_);
      const int at = folder >= 0 ? folder : AT_FDCWD;
      const std::string& name = folder >= 0 ? leaf_ : target;
      if (link_unnamed(handle_, at, name.c_str())) {
        // Only local disks give unnamed files, and they report nothing more at close.
        close(std::exchange(handle_, -1));
        names.folders().added(folder_, leaf_);
        return Done{};
      }
      if (errno != EEXIST) return failure_from_errno();
    }
    DosResult<std::string> leaf = new_waiting_name(folder_, [&](const std::string& path) {
      return link_unnamed(handle_, AT_FDCWD, path.c_str());
    });
    if (!leaf) return DosFailure{leaf.error()};
    temporary_leaf_ = std::move(*leaf);
    temporary_ = join_host_path(folder_, temporary_leaf_);
  }
  // A failing close (a network disk, a quota) means the data may not be there. After close
  // fails with EINTR on Linux the descriptor is gone already; it is never closed again.
  if (close(std::exchange(handle_, -1)) != 0 && errno != EINTR) return failure_from_errno();
  if (rename(temporary_.c_str(), target.c_str()) != 0) return failure_from_errno();
  temporary_.clear();
  names.folders().renamed(folder_, temporary_leaf_, leaf_);
  return Done{};
}

}  // namespace dos
