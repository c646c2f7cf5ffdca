// DOS wildcards on long host names, and the search over a folder read once. Matches are the
// folder's entries in the order the host lists them, as DOS gives them in directory order.
#include "dos/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "screen/cp437.h"

namespace dos {

namespace {

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_wild(char c) { return c == '*' || c == '?'; }

// One field (name or extension). "*" backtracks to the latest star only, which keeps the work
// linear in practice and bounded by the product of the two lengths.
bool field_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || upper_ascii(pattern[p]) == upper_ascii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && is_wild(pattern[p])) ++p;
  return p == pattern.size();
}

std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

// The code page 437 spelling of a host name, if a DOS program can name it back exactly.
std::optional<std::string> dos_spelling(std::string_view host_name) {
  bool plain = true;
  for (char c : host_name) {
    if (c < 0x20 || c > 0x7E) plain = false;
  }
  std::string dos = plain ? std::string(host_name) : screen::cp437::from_utf8(host_name);
  if (!plain && screen::cp437::to_utf8(dos) != host_name) return std::nullopt;
  if (dos.find_first_of("\\:") != std::string::npos) return std::nullopt;
  return dos;
}

bool read_only(const std::string& path, const struct stat& st, uid_t user) {
  // A file without write bits is read-only to DOS even for the superuser, who may write
  // anything else; an owner is judged by the owner's bit alone, as the kernel judges. Only
  // others ask the kernel, which knows groups and access lists. (A read-only mount shows when
  // the file is opened for writing, which it refuses.)
  if ((st.st_mode & 0222) == 0) return true;
  if (user == 0) return false;
  if (st.st_uid == user) return (st.st_mode & S_IWUSR) == 0;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

std::uint8_t attributes_of(std::string_view name, const std::string& path, const struct stat& st,
                           uid_t user) {
  std::uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= attribute::kDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    attributes |= attribute::kSystem;
  }
  if (!name.empty() && name[0] == '.') attributes |= attribute::kHidden;
  if (read_only(path, st, user)) attributes |= attribute::kReadOnly;
  return attributes;
}

constexpr std::uint8_t kSpecial = attribute::kHidden | attribute::kSystem | attribute::kDirectory;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

bool matches_wildcards(std::string_view pattern, std::string_view name) {
  const auto [pattern_base, pattern_extension] = split_extension(pattern);
  const auto [name_base, name_extension] = split_extension(name);
  return field_matches(pattern_base, name_base) && field_matches(pattern_extension, name_extension);
}

DosStatus FileSearch::first(DosNames& names, std::string_view filespec,
                            std::uint8_t search_attributes) {
  candidates_.clear();
  next_ = 0;
  search_attributes_ = search_attributes;
  user_ = geteuid();
  filespec = filespec.substr(0, filespec.find('\0'));

  const std::size_t cut = filespec.find_last_of("\\/:");
  const std::string_view folder_part =
      cut == std::string_view::npos ? std::string_view{} : filespec.substr(0, cut + 1);
  const std::string_view pattern =
      cut == std::string_view::npos ? filespec : filespec.substr(cut + 1);

  DosResult<std::string> folder = names.resolve_folder(folder_part);
  if (!folder) return DosFailure{folder.error()};
  folder_ = std::move(*folder);

  std::unique_ptr<DIR, DirCloser> dir(opendir(folder_.c_str()));
  if (!dir) {
    const DosError error = last_dos_error();
    return DosFailure{error == DosError::kFileNotFound ? DosError::kPathNotFound : error};
  }
  ++folder_reads_;
  folder_handle_ = FileHandle(fcntl(dirfd(dir.get()), F_DUPFD_CLOEXEC, 0));
  const bool want_hidden = (search_attributes & attribute::kHidden) != 0;
  const bool want_directories = (search_attributes & attribute::kDirectory) != 0;
  const bool want_system = (search_attributes & attribute::kSystem) != 0;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view host_name = entry->d_name;
    if (is_dot_entry(host_name)) continue;
    if (host_name[0] == '.' && !want_hidden) continue;
    // Entries whose kind the listing already gives are sorted out here; links and unknown
    // kinds wait for their stat.
    if (entry->d_type == DT_DIR && !want_directories) continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_REG && entry->d_type != DT_LNK &&
        entry->d_type != DT_UNKNOWN && !want_system) {
      continue;
    }
    std::optional<std::string> dos_name = dos_spelling(host_name);
    if (!dos_name || !matches_wildcards(pattern, *dos_name)) continue;
    Candidate& candidate = candidates_.emplace_back();
    candidate.host_name = host_name;
    if (*dos_name != host_name) candidate.dos_name = std::move(*dos_name);
  }
  return next();
}

DosStatus FileSearch::next() {
  while (next_ < candidates_.size()) {
    const Candidate& candidate = candidates_[next_++];
    const std::string path = join_host_path(folder_, candidate.host_name);
    struct stat st {};
    const bool seen =
        folder_handle_.open()
            ? fstatat(folder_handle_.get(), candidate.host_name.c_str(), &st, 0) == 0
            : stat(path.c_str(), &st) == 0;
    if (!seen) continue;  // gone since the folder was read, or dangling
    const std::uint8_t attributes = attributes_of(candidate.host_name, path, st, user_);
    if ((attributes & kSpecial & ~search_attributes_) != 0) continue;
    record_.attribute = attributes;
    record_.stamp = stamp_from_host(st.st_mtim.tv_sec);
    record_.host_size = static_cast<std::uint64_t>(st.st_size);
    record_.size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(record_.host_size, std::numeric_limits<std::uint32_t>::max()));
    record_.name = candidate.dos_name.empty() ? candidate.host_name : candidate.dos_name;
    match_host_name_ = candidate.host_name;
    return Done{};
  }
  candidates_.clear();
  folder_handle_ = FileHandle();
  return DosFailure{DosError::kNoMoreFiles};
}

}  // namespace dos
