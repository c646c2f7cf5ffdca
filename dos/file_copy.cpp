// Pouring: copy_file_range first (the kernel moves the bytes, or shares them where the file
// system can), a read and write loop where the host refuses that (other file systems before
// Linux 5.3, pipes, terminals, files opened to append) or where a filter reads the bytes.
#include "dos/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>

#include "dos/file_handle.h"

namespace dos {

namespace {

// The piece the loop reads at a time; the kernel copy takes far larger steps.
constexpr std::size_t kBufferBytes = 128 * 1024;
// Each kernel step: large enough to cost nothing, small enough that an observer sees progress.
constexpr std::size_t kKernelStep = 16 * 1024 * 1024;

void observe(const PourOptions& options, Transfer transfer, std::size_t bytes) {
  if (options.observer != nullptr) options.observer->transferred(transfer, bytes);
}

void before_piece(const PourOptions& options) {
  if (options.between_pieces != nullptr) (*options.between_pieces)();
}

enum class KernelCopy : std::uint8_t { kDone, kUnsupported };

// Copies inside the kernel. kUnsupported, with nothing copied, where the host cannot; a
// failure once bytes have moved is the copy's failure.
DosResult<KernelCopy> copy_in_kernel(Handle from, Handle to, const PourOptions& options) {
  std::size_t total = 0;
  for (;;) {
    before_piece(options);
    const ssize_t copied = copy_file_range(from, nullptr, to, nullptr, kKernelStep, 0);
    if (copied < 0) {
      if (errno == EINTR) continue;
      const bool unsupported = errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                               errno == ENOSYS || errno == EBADF || errno == ETXTBSY;
      if (unsupported && total == 0) return KernelCopy::kUnsupported;
      return DosFailure{last_dos_error()};
    }
    // Some files (those of /proc and /sys) give 0 at their start however much they hold: the
    // loop reads them, and finds the end of a file that is really empty just as fast.
    if (copied == 0) return total == 0 ? KernelCopy::kUnsupported : KernelCopy::kDone;
    total += static_cast<std::size_t>(copied);
    observe(options, Transfer::kWrite, static_cast<std::size_t>(copied));
    if (options.opened_size > 0 && total >= options.opened_size) return KernelCopy::kDone;
  }
}

DosStatus pour_through_buffer(Handle from, const ByteSink& to, const PourOptions& options) {
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kBufferBytes]);
  if (!buffer) return DosFailure{DosError::kInsufficientMemory};
  const std::span<std::uint8_t> space(buffer.get(), kBufferBytes);
  for (;;) {
    before_piece(options);
    DosResult<std::size_t> got = read_handle(from, space);
    if (!got) return DosFailure{got.error()};
    observe(options, Transfer::kRead, *got);
    if (*got == 0) return Done{};
    std::span<const std::uint8_t> piece = space.first(*got);
    FilteredPiece kept{piece.size(), false};
    if (options.filter != nullptr) kept = (*options.filter)(piece);
    piece = piece.first(std::min(kept.keep, piece.size()));
    if (!piece.empty()) {
      DosResult<std::size_t> put = to(piece);
      if (!put) return DosFailure{put.error()};
      observe(options, Transfer::kWrite, *put);
      if (*put < piece.size()) return DosFailure{DosError::kDiskFull};
    }
    if (kept.last) return Done{};
  }
}

}  // namespace

DosStatus pour(Handle from, Handle to, const PourOptions& options) {
  if (options.filter == nullptr) {
    DosResult<KernelCopy> copied = copy_in_kernel(from, to, options);
    if (!copied) return DosFailure{copied.error()};
    if (*copied == KernelCopy::kDone) return Done{};
  }
  return pour_through_buffer(
      from, [to](std::span<const std::uint8_t> bytes) { return write_handle(to, bytes); },
      options);
}

DosStatus pour(Handle from, const ByteSink& to, const PourOptions& options) {
  return pour_through_buffer(from, to, options);
}

DosResult<HostFileInfo> check_target(const HostName& target) {
  if (target.leaf.empty()) return DosFailure{DosError::kAccessDenied};
  const std::string path = target.path();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return DosFailure{last_dos_error()};
  if (!S_ISREG(st.st_mode)) return DosFailure{DosError::kAccessDenied};
  // Not blocking, should the name have become a FIFO since: the open then fails or the look
  // at the opened file refuses it.
  int fd;
  do {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return DosFailure{errno == ENXIO ? DosError::kAccessDenied : last_dos_error()};
  }
  const FileHandle file(fd);
  DosResult<HostFileInfo> info = file_info(fd);
  if (!info) return info;
  if (!S_ISREG(info->mode) || (info->mode & 0222) == 0) return DosFailure{DosError::kAccessDenied};
  return info;
}

}  // namespace dos
