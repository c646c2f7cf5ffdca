// The file between two stages of a pipe. The stage before writes into a host pipe, and a
// thread of the interpreter moves the bytes into an unnamed temporary file: so a write that the
// temporary folder cannot take (a full disk) is seen here, whatever the writing program does
// with its own write errors. The stages still run one after the other, as under DOS: the next
// one reads the whole file from its start once the stage before has ended.
#pragma once

#include <memory>
#include <thread>

#include "dos/dos_error.h"
#include "dos/dos_files.h"

namespace command {

class PipeFile {
 public:
  // The temporary file, the pipe and its thread; the DOS error when one cannot be had.
  static dos::DosResult<std::unique_ptr<PipeFile>> create();
  ~PipeFile();
  PipeFile(const PipeFile&) = delete;
  PipeFile& operator=(const PipeFile&) = delete;

  // Where the stage before writes its output.
  dos::Handle writer() const { return writer_; }
  // Closes the writing end, waits for the last bytes to land and hands over the file, at its
  // start, for the next stage to read (closing it is then the caller's); or the DOS error of
  // the first write the file did not take whole.
  dos::DosResult<dos::Handle> finish();

 private:
  PipeFile(dos::Handle file, dos::Handle reader, dos::Handle writer);
  void move_bytes();
  void stop();

  dos::Handle file_;
  dos::Handle reader_;
  dos::Handle writer_;
  dos::DosError error_ = dos::DosError::kNone;
  std::thread mover_;
};

}  // namespace command
