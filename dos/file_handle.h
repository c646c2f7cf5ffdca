// An open DOS handle owned by one scope: closed when the scope ends unless handed on. Every file
// the suite opens for a moment (a source being copied, a file standard output points at) is
// held this way, so no path out of a function leaks a descriptor.
#pragma once

#include <utility>

#include "dos/dos_files.h"

namespace dos {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(Handle handle) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (handle_ >= 0) static_cast<void>(close_handle(handle_));
  }

  Handle get() const { return handle_; }
  bool open() const { return handle_ >= 0; }
  // Hands the handle on; the scope no longer closes it.
  Handle release() { return std::exchange(handle_, -1); }

 private:
  Handle handle_ = -1;
};

}  // namespace dos
