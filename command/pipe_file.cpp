// The mover reads until every writer of the pipe has closed it. After a failed write it keeps
// reading and drops the bytes, so the writing stage never blocks on a pipe nobody empties.
#include "command/pipe_file.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "dos/dos_folders.h"

namespace command {

namespace {

// Each read takes up to 64 KiB; the buffer is allocated on the heap in move_bytes, so the thread's
// stack need not hold it.
constexpr std::size_t kChunk = 65'536;

}  // namespace

dos::DosResult<std::unique_ptr<PipeFile>> PipeFile::create() {
  dos::DosResult<dos::Handle> file = dos::create_temporary_file();
  if (!file) return dos::DosFailure{file.error()};
  dos::DosResult<dos::PipeEnds> ends = dos::create_pipe();
  if (!ends) {
    // No PipeFile will own the temporary file, so it is closed here before the pipe's error is
    // returned.
    static_cast<void>(dos::close_handle(*file));
    return dos::DosFailure{ends.error()};
  }
  return std::unique_ptr<PipeFile>(new PipeFile(*file, ends->reader, ends->writer));
}

// mover_ is declared last, so the thread starts only once file_, reader_, writer_ and error_ are
// all set.
PipeFile::PipeFile(dos::Handle file, dos::Handle reader, dos::Handle writer)
    : file_(file), reader_(reader), writer_(writer), mover_([this] { move_bytes(); }) {}

// stop joins the mover before file_ is closed, so no write is still under way; file_ is -1 once
// finish has handed it over.
PipeFile::~PipeFile() {
  stop();
  if (file_ >= 0) static_cast<void>(dos::close_handle(file_));
}

void PipeFile::move_bytes() {
  auto chunk = std::make_unique<std::array<std::uint8_t, kChunk>>();
  for (;;) {
    dos::DosResult<std::size_t> got = dos::read_handle(reader_, *chunk);
    // A failed read, or zero bytes once every writer has closed the pipe, ends the thread.
    if (!got || *got == 0) return;
    // After the first failure the pipe is still drained, but the bytes are dropped; error_ keeps
    // that first failure.
    if (error_ != dos::DosError::kNone) continue;
    const std::span<const std::uint8_t> bytes(chunk->data(), *got);
    dos::DosResult<std::size_t> put = dos::write_handle(file_, bytes);
    if (!put) {
      error_ = put.error();
    } else if (*put < *got) {
      error_ = dos::DosError::kDiskFull;
    }
  }
}

// The writer is closed first so that the read can see the end, and the reader is closed only after
// the join, while nothing reads from it; the -1 marks let finish and the destructor both call
// stop.
void PipeFile::stop() {
  if (writer_ >= 0) static_cast<void>(dos::close_handle(std::exchange(writer_, -1)));
  if (mover_.joinable()) mover_.join();
  if (reader_ >= 0) static_cast<void>(dos::close_handle(std::exchange(reader_, -1)));
}

dos::DosResult<dos::Handle> PipeFile::finish() {
  stop();
  // error_ is read only after the join, so the mover no longer changes it.
  if (error_ != dos::DosError::kNone) return dos::DosFailure{error_};
  if (dos::DosStatus rewound = dos::rewind_handle(file_); !rewound) {
    return dos::DosFailure{rewound.error()};
  }
  // file_ becomes -1, so the destructor does not close the handle the caller now owns; on an error
  // it is kept and closed there.
  return std::exchange(file_, -1);
}

}  // namespace command
