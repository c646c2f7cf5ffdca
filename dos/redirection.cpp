// Handle duplication (functions 45h and 46h) around a scope, and opening a file at its end.
#include "dos/redirection.h"

#include "dos/file_handle.h"

namespace dos {

RedirectedHandle::RedirectedHandle(ConsoleDevice& console, Handle standard, Handle to)
    : console_(console), standard_(standard) {
  tell_console_before();
  if (DosResult<Handle> kept = duplicate_handle(standard_)) kept_ = *kept;
  pointed_ = force_duplicate(to, standard_);
  tell_console_after();
}

RedirectedHandle::~RedirectedHandle() {
  tell_console_before();
  if (kept_ >= 0) {
    static_cast<void>(force_duplicate(kept_, standard_));
    static_cast<void>(close_handle(kept_));
  } else {
    // The handle was closed before; it is closed again.
    static_cast<void>(close_handle(standard_));
  }
  tell_console_after();
}

void RedirectedHandle::tell_console_before() {
  if (standard_ == kStandardOutput) console_.flush();
}

void RedirectedHandle::tell_console_after() {
  if (standard_ == kStandardOutput) console_.standard_output_changed();
}

DosResult<Handle> open_to_append(DosNames& names, std::string_view dos_name) {
  DosResult<Handle> opened = open_file(names, dos_name, Access::kWrite);
  if (!opened) return create_file(names, dos_name);
  FileHandle file(*opened);
  if (DosResult<std::uint64_t> end = seek_to_end(file.get()); !end) {
    return DosFailure{end.error()};
  }
  return file.release();
}

}  // namespace dos
