// Host errno values in DOS terms. DOS knew fewer ways to fail, so several host reasons share one
// code; a full disk or a file size limit is the "insufficient disk space" of later DOS versions.
#include "dos/dos_error.h"

#include <cerrno>

namespace dos {

DosError dos_error_from_errno(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
      return DosError::kAccessDenied;
    case EBADF:
      return DosError::kInvalidHandle;
    case ENOMEM:
      return DosError::kInsufficientMemory;
    case EINVAL:
      return DosError::kInvalidAccess;
    case EXDEV:
      return DosError::kNotSameDevice;
    case EEXIST:
      return DosError::kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosError::kDiskFull;
    default:
      return DosError::kGeneralFailure;
  }
}

DosError last_dos_error() { return dos_error_from_errno(errno); }

}  // namespace dos
