// DOS attributes from a host entry's kind, name and permissions.
#include "dos/file_attributes.h"

#include <fcntl.h>
#include <unistd.h>

#include "dos/file_search.h"

namespace dos {

namespace {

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

constexpr std::uint8_t kVolume = 0x08;

}  // namespace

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

DosResult<std::uint8_t> get_attributes(DosNames& names, std::string_view dos_name) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (!name->exists) return DosFailure{DosError::kFileNotFound};
  if (name->device) return attribute::kDevice;
  const std::string path = name->path();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return DosFailure{last_dos_error()};
  return attributes_of(name->leaf, path, st, geteuid());
}

DosStatus set_attributes(DosNames& names, std::string_view dos_name, std::uint8_t attributes) {
  DosResult<HostName> name = names.resolve(dos_name);
  if (!name) return DosFailure{name.error()};
  if (!name->exists) return DosFailure{DosError::kFileNotFound};
  if (name->device || name->leaf.empty()) return DosFailure{DosError::kAccessDenied};
  const std::string path = name->path();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return DosFailure{last_dos_error()};
  const std::uint8_t has = attributes_of(name->leaf, path, st, geteuid());
  constexpr std::uint8_t kFixed = attribute::kHidden | attribute::kSystem;
  if ((attributes & (attribute::kDirectory | kVolume | attribute::kDevice)) != 0 ||
      (attributes & kFixed) != (has & kFixed) || S_ISDIR(st.st_mode)) {
    return DosFailure{DosError::kAccessDenied};
  }
  const bool want_read_only = (attributes & attribute::kReadOnly) != 0;
  if (want_read_only == ((has & attribute::kReadOnly) != 0)) return Done{};
  const mode_t mode =
      want_read_only ? (st.st_mode & 07777 & ~mode_t{0222}) : (st.st_mode & 07777) | S_IWUSR;
  if (chmod(path.c_str(), mode) != 0) return DosFailure{last_dos_error()};
  return Done{};
}

}  // namespace dos
