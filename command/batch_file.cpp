// Each read opens the batch file by its name, reads from the offset in pieces and closes it:
// a few calls per line, none per byte.
#include "command/batch_file.h"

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
      if (offset != position_) {
        const dos::DosResult<std::uint64_t> moved = dos::seek_handle(
            handle_.get(), static_cast<std::int64_t>(offset), dos::SeekOrigin::kStart);
        if (!moved) return std::nullopt;
        position_ = *moved;
      }
      const dos::DosResult<std::size_t> got = dos::read_handle(
          handle_.get(), {reinterpret_cast<std::uint8_t*>(into.data()), into.size()});
      if (!got) return std::nullopt;
      position_ += *got;
      return *got;
    };
  }

 private:
  dos::FileHandle handle_;
  std::uint64_t position_ = 0;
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
