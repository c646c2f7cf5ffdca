// Each read opens the batch file by its name, reads from the offset in pieces and closes it:
// four calls for a line within the limit (open, its look at the file, one positioned read,
// close), none per byte.
#include "command/batch_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "dos/dos_files.h"
#include "dos/file_handle.h"

namespace command {

namespace {

// The batch file open for one line or one label search.
class OpenBatch {
 public:
  explicit OpenBatch(dos::FileHandle handle) : handle_(std::move(handle)) {}

  static std::optional<OpenBatch> open(const dos::HostName& file) {
    dos::DosResult<dos::OpenFile> opened = dos::open_file(file, dos::Access::kRead);
    if (!opened) return std::nullopt;
    return OpenBatch(dos::FileHandle(opened->handle));
  }

  ReadAt reader() {
    return [this](std::uint64_t offset, std::span<char> into) -> std::optional<std::size_t> {
      ssize_t got = -1;
      do {
        got = pread(handle_.get(), into.data(), into.size(), static_cast<off_t>(offset));
      } while (got < 0 && errno == EINTR);
      // A FIFO or a device cannot be read at an offset: it holds no batch file.
      if (got < 0) return std::nullopt;
      return static_cast<std::size_t>(got);
    };
  }

 private:
  dos::FileHandle handle_;
};

}  // namespace

std::optional<BatchLine> BatchFile::next_line() {
  std::optional<OpenBatch> open = OpenBatch::open(file_);
  if (!open) return std::nullopt;
  std::optional<BatchLine> line = read_batch_line(open->reader(), offset_);
  if (!line) return std::nullopt;
  if (line->kind != BatchLine::Kind::kEnd) ++line_number_;
  offset_ = line->next;
  return line;
}

std::optional<bool> BatchFile::go_to(std::string_view label) {
  std::optional<OpenBatch> open = OpenBatch::open(file_);
  if (!open) return std::nullopt;
  const ReadAt read = open->reader();
  std::uint64_t offset = 0;
  // Labels are looked for in bigger pieces: the whole file may be read.
  constexpr std::size_t kScanPiece = 16384;
  for (std::size_t number = 1;; ++number) {
    const std::optional<BatchLine> line = read_batch_line(read, offset, kScanPiece);
    if (!line) return std::nullopt;
    if (line->kind == BatchLine::Kind::kEnd) return false;
    if (line->kind == BatchLine::Kind::kLine && defines_label(line->text, label)) {
      offset_ = line->next;
      line_number_ = number;
      return true;
    }
    offset = line->next;
  }
}

}  // namespace command
