// The search over a folder read once, its wildcards matched against the entries' DOS names (and
// an alias's long name). Matches are the folder's entries in the order the host lists them, as
// DOS gives them in directory order.
#include "dos/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>

#include "dos/devices.h"
#include "dos/file_attributes.h"
#include "dos/dos_name.h"
#include "dos/short_names.h"

namespace dos {

namespace {

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

// A long name as DOS spells it ("?" for what it cannot) against a pattern; printable ASCII is
// its own spelling.
bool matches_long_name(std::string_view pattern, std::string_view host_name) {
  if (std::all_of(host_name.begin(), host_name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
    return matches_wildcards(pattern, host_name);
  }
  return matches_wildcards(pattern, dos_spelling(host_name).name);
}

constexpr std::uint8_t kSpecial = attribute::kHidden | attribute::kSystem | attribute::kDirectory;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

DosStatus FileSearch::first(DosNames& names, std::string_view filespec,
                            std::uint8_t search_attributes) {
  candidates_.clear();
  next_ = 0;
  search_attributes_ = search_attributes;
  user_ = geteuid();
  filespec = filespec.substr(0, filespec.find('\0'));

  const std::string_view pattern = name_part(filespec);

  DosResult<std::string> folder = names.resolve_folder(folder_part(filespec));
  if (!folder) return DosFailure{folder.error()};
  folder_ = std::move(*folder);
  device_match_ = false;
  if (const std::optional<std::string_view> device =
          has_wildcard(pattern) ? std::nullopt : device_named(pattern)) {
    const HostName host = device_host_name(*device);
    folder_ = host.folder;
    match_host_name_ = host.leaf;
    device_match_ = true;
    record_ = SearchRecord{};
    record_.attribute = attribute::kDevice;
    record_.stamp = stamp_from_host(std::time(nullptr));
    record_.name = std::string(*device);
    return Done{};
  }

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
  // Every entry counts for the aliases, found or not: they are unique in the whole folder.
  entries_.clear();
  kinds_.clear();
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view host_name = entry->d_name;
    if (is_dot_entry(host_name)) continue;
    entries_.emplace_back(host_name);
    kinds_.push_back(entry->d_type);
  }
  const std::vector<FolderDosName>& dos_names = names.folders().search_names(folder_, entries_);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string_view host_name = entries_[i];
    const unsigned char kind = kinds_[i];
    const FolderDosName& dos_name = dos_names[i];
    if (dos_name.name.empty()) continue;  // no alias left for it
    if (host_name[0] == '.' && !want_hidden) continue;
    // Entries whose kind the listing already gives are sorted out here; links and unknown
    // kinds wait for their stat.
    if (kind == DT_DIR && !want_directories) continue;
    if (kind != DT_DIR && kind != DT_REG && kind != DT_LNK && kind != DT_UNKNOWN && !want_system) {
      continue;
    }
    // The DOS name is matched, and an alias's long name too, so a long name typed whole
    // finds its file as it does where it is opened.
    if (!matches_wildcards(pattern, dos_name.name) &&
        !(dos_name.alias && matches_long_name(pattern, host_name))) {
      continue;
    }
    candidates_.push_back({i, dos_name.name, dos_name.alias});
  }
  return next();
}

std::string FileSearch::name_for_patterns() const {
  return record_.aliased || device_match_ ? record_.name : dos_spelling(match_host_name_).name;
}

DosStatus FileSearch::next() {
  while (next_ < candidates_.size()) {
    const Candidate& candidate = candidates_[next_++];
    const std::string& host_name = entries_[candidate.entry];
    const std::string path = join_host_path(folder_, host_name);
    struct stat st {};
    const bool seen = folder_handle_.open()
                          ? fstatat(folder_handle_.get(), host_name.c_str(), &st, 0) == 0
                          : stat(path.c_str(), &st) == 0;
    if (!seen) continue;  // gone since the folder was read, or dangling
    const std::uint8_t attributes = attributes_of(host_name, path, st, user_);
    if ((attributes & kSpecial & ~search_attributes_) != 0) continue;
    record_.attribute = attributes;
    record_.stamp = stamp_from_host(st.st_mtim.tv_sec);
    record_.host_size = static_cast<std::uint64_t>(st.st_size);
    record_.size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(record_.host_size, std::numeric_limits<std::uint32_t>::max()));
    record_.name = candidate.dos_name;
    record_.aliased = candidate.aliased;
    match_host_name_ = host_name;
    device_match_ = false;
    return Done{};
  }
  candidates_.clear();
  entries_.clear();
  kinds_.clear();
  folder_handle_ = FileHandle();
  return DosFailure{DosError::kNoMoreFiles};
}

}  // namespace dos
