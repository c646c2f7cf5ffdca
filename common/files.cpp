// File search over the run's work path, the copy with its newer-only rule, DOS error texts, and
// the delete and write-into-file patterns. Searches and copies go through the machine's DOS
// file services; only the decisions DOS programs relied on are made here.
#include "common/files.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>

#include "common/numbers.h"
#include "common/screen.h"
#include "dos/dos_files.h"
#include "dos/own_files.h"

namespace common {

namespace {

using dos::DosError;
using dos::Handle;

bool has_wildcard(std::string_view part) {
  return part.find_first_of("*?") != std::string_view::npos;
}

// Writes the record's name over the name part; passes over matches that do not fit.
std::optional<Text> take_match(FileState& files, dos::DosStatus status) {
  while (status) {
    files.work_path.truncate(files.name_part);
    if (files.work_path.append(files.search.record().name)) return Text(files.full_name());
    status = files.search.next();
  }
  return std::nullopt;
}

std::optional<Text> search_work_path(FileState& files) {
  return take_match(files, files.search.first(files.names, files.work_path.view(), 0));
}

// The largest buffer the host gives, from the DOS size down.
struct CopyBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

std::optional<CopyBuffer> take_copy_buffer() {
  for (std::size_t size = kCopyBufferBytes; size >= 512; size /= 2) {
    if (auto* bytes = new (std::nothrow) std::uint8_t[size]) {
      return CopyBuffer{std::unique_ptr<std::uint8_t[]>(bytes), size};
    }
  }
  return std::nullopt;
}

class HandleCloser {
 public:
  explicit HandleCloser(Handle handle) : handle_(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() { static_cast<void>(dos::close_handle(handle_)); }

 private:
  Handle handle_;
};

CopyResult failed(DosError error) { return {CopyOutcome::kFailed, error}; }

// Whether the look-up saw a plain file at least as new as a source of that stamp. Such a
// target is left alone without opening either file, so re-running a copy over a destination
// that is up to date costs a look at each name only.
bool up_to_date(std::optional<dos::FileStamp> source,
                const dos::DosResult<dos::LookedUpName>& target) {
  if (!source || !target || !target->file_modified) return false;
  return *source <= dos::stamp_from_host(target->file_modified->tv_sec);
}

std::optional<dos::FileStamp> stamp_seen(const dos::LookedUpName& name) {
  if (!name.file_modified) return std::nullopt;
  return dos::stamp_from_host(name.file_modified->tv_sec);
}

// Moves the whole source to `to` through the buffer: each step reads up to the buffer's size
// and writes what it read.
std::optional<DosError> transfer(Handle from, Handle to, const CopyBuffer& buffer,
                                 CopyObserver* observer) {
  const std::span<std::uint8_t> space(buffer.bytes.get(), buffer.size);
  for (;;) {
    dos::DosResult<std::size_t> got = dos::read_handle(from, space);
    if (!got) return got.error();
    if (observer != nullptr) observer->transferred(Transfer::kRead, *got);
    if (*got == 0) return std::nullopt;
    dos::DosResult<std::size_t> put = dos::write_handle(to, space.first(*got));
    if (!put) return put.error();
    if (observer != nullptr) observer->transferred(Transfer::kWrite, *put);
    if (*put < *got) return DosError::kDiskFull;
  }
}

// DOS's texts for its error codes: 1 to 18 as DOS's own table has them (14 has none), and the
// later codes that a host failure can map to (dos_error_from_errno).
struct ErrorText {
  std::uint16_t code;
  std::string_view text;
};
constexpr std::array<ErrorText, 20> kErrorTexts = {{
    {1, "Invalid function number"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid handle"},
    {7, "Memory control blocks destroyed"},
    {8, "Insufficient memory"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {15, "Invalid drive specified"},
    {16, "Attempted to remove the current directory"},
    {17, "Not same device"},
    {18, "No more files"},
    {31, "General failure"},
    {39, "Insufficient disk space"},
    {80, "File exists"},
}};

// Puts standard output back, and the output mode, however the printing ended.
class StandardOutputRestorer {
 public:
  StandardOutputRestorer(Run& run, std::optional<Handle> kept) : run_(run), kept_(kept) {}
  StandardOutputRestorer(const StandardOutputRestorer&) = delete;
  StandardOutputRestorer& operator=(const StandardOutputRestorer&) = delete;
  ~StandardOutputRestorer() {
    restore_output_mode(run_);
    run_.machine.console.flush();
    if (kept_) {
      static_cast<void>(dos::force_duplicate(*kept_, dos::kStandardOutput));
      static_cast<void>(dos::close_handle(*kept_));
    } else {
      // Standard output was closed before; it is closed again.
      static_cast<void>(dos::close_handle(dos::kStandardOutput));
    }
    run_.machine.console.standard_output_changed();
  }

 private:
  Run& run_;
  std::optional<Handle> kept_;
};

dos::DosResult<Handle> open_for_adding(dos::DosNames& names, std::string_view name) {
  dos::DosResult<Handle> file = dos::open_file(names, name, dos::Access::kWrite);
  if (!file) return dos::create_file(names, name);
  if (dos::DosResult<std::uint64_t> end = dos::seek_to_end(*file); !end) {
    static_cast<void>(dos::close_handle(*file));
    return dos::DosFailure{end.error()};
  }
  return file;
}

}  // namespace

bool WorkPath::assign(std::string_view bytes) {
  if (bytes.size() > kCapacity) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
  size_ = bytes.size();
  bytes_[size_] = '\0';
  return true;
}

bool WorkPath::append(std::string_view bytes) {
  if (bytes.size() > kCapacity - size_) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += bytes.size();
  bytes_[size_] = '\0';
  return true;
}

void WorkPath::truncate(std::size_t size) {
  size_ = std::min(size, size_);
  bytes_[size_] = '\0';
}

std::optional<Text> find_first(Run& run, std::string_view filespec) {
  FileState& files = run.files;
  filespec = text_bytes(filespec);
  if (filespec.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  if (!files.work_path.assign(filespec)) return std::nullopt;
  const std::size_t cut = filespec.find_last_of("\\/:");
  files.name_part = cut == std::string_view::npos ? 0 : cut + 1;
  if (filespec.back() == '\\' || filespec.back() == '/') {
    if (!files.work_path.append("*.*")) return std::nullopt;
  }
  const bool may_be_folder = !has_wildcard(files.work_path.view().substr(files.name_part));
  if (std::optional<Text> found = search_work_path(files)) return found;
  if (!may_be_folder) return std::nullopt;

  // Taken for a folder: its files are searched, and the name part starts after the new "\".
  files.work_path.assign(filespec);
  if (!files.work_path.append("\\*.*")) return std::nullopt;
  files.name_part = files.work_path.size() - 3;
  return search_work_path(files);
}

std::optional<Text> find_next(Run& run) { return take_match(run.files, run.files.search.next()); }

std::uint32_t found_size(const Run& run) { return run.files.search.record().size; }

bool is_read_only_file(Run& run, std::string_view name) {
  dos::FileSearch search;
  if (!search.first(run.files.names, name, dos::attribute::kHidden)) return false;
  return (search.record().attribute & dos::attribute::kReadOnly) != 0;
}

bool names_folder(Run& run, std::string_view pattern) {
  pattern = text_bytes(pattern);
  if (has_wildcard(pattern)) return false;
  const std::size_t part_start = pattern.find_last_of(":\\/");
  const std::string_view part =
      part_start == std::string_view::npos ? pattern : pattern.substr(part_start + 1);
  if (part.empty()) return false;
  // The host lists no "." or ".." entries, so these are asked of the name resolver instead.
  if (part == "." || part == "..") return run.files.names.resolve_folder(pattern).ok();
  dos::FileSearch search;
  constexpr std::uint8_t kFolders = dos::attribute::kDirectory | dos::attribute::kHidden;
  for (dos::DosStatus found = search.first(run.files.names, pattern, kFolders); found;
       found = search.next()) {
    if ((search.record().attribute & dos::attribute::kDirectory) != 0) return true;
  }
  return false;
}

namespace {

// copy_file, with the source's stamp when the caller already knows it (from a search).
CopyResult copy_one(Run& run, std::string_view source, std::string_view target, CopyRule rule,
                    std::optional<dos::FileStamp> source_stamp) {
  FileState& files = run.files;
  const bool to_console = target == "CON";
  const bool newer_only = rule == CopyRule::kNewerOnly && !to_console;
  std::optional<dos::DosResult<dos::LookedUpName>> target_name;
  if (!to_console) target_name = files.names.look_up(target);
  if (newer_only && up_to_date(source_stamp, *target_name)) return {CopyOutcome::kSkipped};

  dos::DosResult<dos::LookedUpName> source_name = files.names.look_up(source);
  if (!source_name) return failed(source_name.error());
  if (!source_name->name.exists) return failed(DosError::kFileNotFound);
  if (newer_only && !source_stamp && up_to_date(stamp_seen(*source_name), *target_name)) {
    return {CopyOutcome::kSkipped};
  }

  std::optional<CopyBuffer> buffer = take_copy_buffer();
  if (!buffer) return failed(DosError::kInsufficientMemory);
  dos::DosResult<dos::OpenFile> from =
      dos::open_file(source_name->name, dos::Access::kRead);
  if (!from) return failed(from.error());
  HandleCloser close_source(from->handle);

  if (to_console) {
    // What the console device holds back goes first, so the copy lands after it.
    run.machine.console.flush();
    if (auto error =
            transfer(from->handle, dos::kStandardOutput, *buffer, files.copy_observer)) {
      return failed(*error);
    }
    return {CopyOutcome::kCopied};
  }

  if (!*target_name) return failed(target_name->error());
  const dos::HostName& host = (*target_name)->name;

  std::optional<dos::HostFileInfo> replaced;
  if (host.exists) {
    // The open-for-writing test: what DOS could not write to is never replaced.
    dos::DosResult<dos::OpenFile> existing =
        dos::open_file(host, dos::Access::kWrite);
    if (!existing) return failed(existing.error());
    static_cast<void>(dos::close_handle(existing->handle));
    if (rule == CopyRule::kNewerOnly &&
        !(dos::stamp_from_host(from->info.modified.tv_sec) >
          dos::stamp_from_host(existing->info.modified.tv_sec))) {
      return {CopyOutcome::kSkipped};
    }
    if (existing->info.same_file(from->info)) return failed(DosError::kAccessDenied);
    replaced = existing->info;
  }

  dos::DosResult<dos::ReplacementFile> copy =
      dos::ReplacementFile::open_beside(files.names, host, replaced);
  if (!copy) return failed(copy.error());
  if (auto error = transfer(from->handle, copy->handle(), *buffer, files.copy_observer)) {
    return failed(*error);
  }
  // The exact host time, not the two-second DOS grain: the DOS stamps of both files are equal
  // either way, and host tools comparing times see the copy as up to date too.
  if (dos::DosStatus placed = copy->put_in_place(files.names, from->info.modified); !placed) {
    return failed(placed.error());
  }
  return {CopyOutcome::kCopied};
}

}  // namespace

CopyResult copy_file(Run& run, std::string_view source, std::string_view target, CopyRule rule) {
  return copy_one(run, text_bytes(source), text_bytes(target), rule, std::nullopt);
}

CopyResult copy_match(Run& run, std::string_view target, CopyRule rule) {
  return copy_one(run, run.files.full_name(), text_bytes(target), rule,
                  run.files.search.record().stamp);
}

void report_dos_error(Run& run, std::uint16_t code) {
  print_text(run, "*** ERROR ***  ");
  const auto* known = std::find_if(kErrorTexts.begin(), kErrorTexts.end(),
                                   [code](const ErrorText& entry) { return entry.code == code; });
  if (known != kErrorTexts.end()) {
    print_text(run, known->text);
  } else {
    Text text = "DOS error ";
    text.append(number_text(code));
    print_text(run, text);
  }
  print_text(run, "\n\r");
}

void report_dos_error(Run& run, dos::DosError error) {
  report_dos_error(run, dos::code_of(error));
}

int delete_matches(Run& run, std::string_view filespec) {
  int deleted = 0;
  for (std::optional<Text> match = find_first(run, filespec); match; match = find_next(run)) {
    if (dos::delete_file(run.files.names, *match)) ++deleted;
  }
  return deleted;
}

dos::DosStatus write_into_file(Run& run, std::string_view file_name, FileWrite mode,
                                    const std::function<void()>& print) {
  dos::DosNames& names = run.files.names;
  dos::DosResult<Handle> file = dos::DosFailure{dos::DosError::kInvalidFunction};
  switch (mode) {
    case FileWrite::kCreate:
      file = dos::create_file(names, file_name);
      break;
    case FileWrite::kAppend:
      file = open_for_adding(names, file_name);
      break;
    case FileWrite::kCreateOwn:
      file = dos::create_own_file(names, file_name);
      break;
    case FileWrite::kAppendOwn:
      file = dos::open_own_file_at_end(names, file_name);
      break;
  }
  if (!file) return dos::DosFailure{file.error()};
  HandleCloser close_file(*file);

  run.machine.console.flush();
  dos::DosResult<Handle> kept = dos::duplicate_handle(dos::kStandardOutput);
  if (dos::DosStatus pointed = dos::force_duplicate(*file, dos::kStandardOutput);
      !pointed) {
    if (kept) static_cast<void>(dos::close_handle(*kept));
    return pointed;
  }
  save_output_mode(run);
  StandardOutputRestorer restorer(run, kept ? std::optional<Handle>(*kept) : std::nullopt);
  run.machine.console.standard_output_changed();
  set_dos_output(run);
  print();
  return dos::Done{};
}

}  // namespace common
