// File search over the run's work path, the copy with its newer-only rule, DOS error texts, and
// the delete and write-into-file patterns. Searches and copies go through the machine's DOS
// file services; only the decisions DOS programs relied on are made here.
#include "common/files.h"

#include <algorithm>
#include <array>

#include "common/breaks.h"
#include "common/numbers.h"
#include "common/screen.h"
#include "dos/devices.h"
#include "dos/dos_name.h"
#include "dos/file_copy.h"
#include "dos/file_handle.h"
#include "dos/own_files.h"
#include "dos/redirection.h"
#include "dos/replacement_file.h"

namespace common {

namespace {

using dos::DosError;
using dos::Handle;

// The match's full name: the filespec's folder part and the record's name.
std::optional<std::string_view> take_match(FileState& files, dos::DosStatus status) {
  if (!status) return std::nullopt;
  files.match.assign(files.work_path.view().substr(0, files.name_part));
  files.match.append(files.search.record().name);
  return files.full_name();
}

std::optional<std::string_view> search_work_path(FileState& files) {
  return take_match(files, files.search.first(files.names, files.work_path.view(), 0));
}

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

}  // namespace

std::optional<std::string_view> find_first(Run& run, std::string_view filespec) {
  flush_output(run);
  check_break(run);
  FileState& files = run.files;
  filespec = text_bytes(filespec);
  if (filespec.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
  if (!files.work_path.assign(filespec)) return std::nullopt;
  files.name_part = dos::name_part_start(filespec);
  if (filespec.back() == '\\' || filespec.back() == '/') {
    if (!files.work_path.append("*.*")) return std::nullopt;
  }
  const bool may_be_folder = !dos::has_wildcard(files.work_path.view().substr(files.name_part));
  if (std::optional<std::string_view> found = search_work_path(files)) return found;
  if (!may_be_folder) return std::nullopt;

  // Taken for a folder: its files are searched, and the name part starts after the new "\".
  files.work_path.assign(filespec);
  if (!files.work_path.append("\\*.*")) return std::nullopt;
  files.name_part = files.work_path.size() - 3;
  return search_work_path(files);
}

std::optional<std::string_view> find_next(Run& run) {
  check_break(run);
  return take_match(run.files, run.files.search.next());
}

std::uint32_t found_size(const Run& run) { return run.files.search.record().size; }

std::uint64_t found_host_size(const Run& run) { return run.files.search.record().host_size; }

dos::DosResult<std::string> read_match(Run& run, std::size_t most) {
  flush_output(run);
  check_break(run);
  dos::DosResult<dos::OpenFile> opened =
      dos::open_file(run.files.names, run.files.search.host_name(), dos::Access::kRead);
  if (!opened) return dos::DosFailure{opened.error()};
  const dos::FileHandle file(opened->handle);
  std::string bytes;
  bytes.reserve(std::min<std::uint64_t>(most, opened->info.size));
  std::array<std::uint8_t, 16384> chunk{};
  while (bytes.size() < most) {
    const std::size_t wanted = std::min(chunk.size(), most - bytes.size());
    const dos::DosResult<std::size_t> got =
        dos::read_handle(file.get(), std::span(chunk).first(wanted));
    if (!got) return dos::DosFailure{got.error()};
    if (*got == 0) break;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), *got);
  }
  return bytes;
}

bool names_folder(Run& run, std::string_view pattern) {
  pattern = text_bytes(pattern);
  if (dos::has_wildcard(pattern)) return false;
  const std::string_view part = dos::name_part(pattern);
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

// What is left of an open source after the target was seen: the existing target checked, the
// newer-only rule applied with the open file's exact stamp, a copy onto itself refused, then
// the copy written beside the target and put in its place.
CopyResult copy_onto(Run& run, const dos::OpenFile& from, const dos::HostName& target,
                     CopyRule rule) {
  FileState& files = run.files;
  std::optional<dos::HostFileInfo> replaced;
  if (target.exists) {
    dos::DosResult<dos::HostFileInfo> existing = dos::check_target(target);
    if (!existing) return failed(existing.error());
    if (rule == CopyRule::kNewerOnly && !(dos::stamp_from_host(from.info.modified.tv_sec) >
                                          dos::stamp_from_host(existing->modified.tv_sec))) {
      return {CopyOutcome::kSkipped};
    }
    if (existing->same_file(from.info)) return failed(DosError::kAccessDenied);
    replaced = *existing;
  }
  dos::DosResult<dos::ReplacementFile> copy =
      dos::ReplacementFile::open_beside(files.names, target, replaced);
  if (!copy) return failed(copy.error());
  // A break ends the program with the copy unplaced: the target stays as it was, or absent.
  const dos::BetweenPieces check = break_check_between_pieces(run);
  if (dos::DosStatus filled =
          copy->fill_from(from.handle, {nullptr, files.copy_observer, from.info.size, &check});
      !filled) {
    return failed(filled.error());
  }
  // The exact host time, not the two-second DOS grain: the DOS stamps of both files are equal
  // either way, and host tools comparing times see the copy as up to date too.
  if (dos::DosStatus placed = copy->put_in_place(files.names, from.info.modified); !placed) {
    return failed(placed.error());
  }
  return {CopyOutcome::kCopied};
}

dos::DosResult<dos::OpenFile> open_source(dos::DosNames& names,
                                          const dos::DosResult<dos::LookedUpName>& name) {
  if (!name) return dos::DosFailure{name.error()};
  if (!name->name.exists) return dos::DosFailure{DosError::kFileNotFound};
  return dos::open_file(names, name->name, dos::Access::kRead);
}

// What a search found: its stamp, its host name, which needs no look-up again, and its DOS name.
struct FoundSource {
  dos::FileStamp stamp;
  dos::HostName name;
  std::string_view dos_name;
};

// The target's name. A target that keeps the source's DOS name (copied into a folder, or under
// "*.*") is the host name the source has, long name and letter case.
dos::DosResult<dos::LookedUpName> look_up_target(FileState& files, std::string_view target,
                                                 const std::optional<FoundSource>& found) {
  if (found && found->name.leaf != found->dos_name &&
      dos::keeps_found_name(target, found->dos_name)) {
    return files.names.look_up_host_leaf(dos::folder_part(target), found->name.leaf);
  }
  return files.names.look_up(target);
}

// A device as the target takes the copy whatever the stamps; the console's is standard output.
CopyResult copy_to_device(Run& run, const dos::DosResult<dos::LookedUpName>& source,
                          const std::optional<dos::HostName>& device) {
  dos::DosResult<dos::OpenFile> from = open_source(run.files.names, source);
  if (!from) return failed(from.error());
  const dos::FileHandle close_source(from->handle);
  dos::FileHandle to;
  if (device) {
    dos::DosResult<dos::OpenFile> opened = dos::open_file(*device, dos::Access::kWrite);
    if (!opened) return failed(opened.error());
    to = dos::FileHandle(opened->handle);
  }
  // What the console device holds back goes first, so the copy lands after it.
  run.machine.console.flush();
  const dos::BetweenPieces check = break_check_between_pieces(run);
  if (dos::DosStatus poured =
          dos::pour(from->handle, to.open() ? to.get() : dos::kStandardOutput,
                    {nullptr, run.files.copy_observer, 0, &check});
      !poured) {
    return failed(poured.error());
  }
  return {CopyOutcome::kCopied};
}

// copy_file, or the copy of a match when the caller has one from a search.
CopyResult copy_one(Run& run, std::string_view source, std::string_view target, CopyRule rule,
                    const std::optional<FoundSource>& found) {
  FileState& files = run.files;
  const auto source_of = [&] {
    return found ? dos::DosResult<dos::LookedUpName>(dos::LookedUpName{found->name, std::nullopt})
                 : files.names.look_up(source);
  };
  if (target == "CON") return copy_to_device(run, source_of(), std::nullopt);
  const bool newer_only = rule == CopyRule::kNewerOnly;
  const std::optional<dos::FileStamp> source_stamp =
      found ? std::optional(found->stamp) : std::nullopt;
  const dos::DosResult<dos::LookedUpName> target_name = look_up_target(files, target, found);
  if (target_name && target_name->name.device) {
    const bool console = dos::device_named(dos::name_part(target)) == "CON";
    return copy_to_device(run, source_of(), console ? std::nullopt
                                                    : std::optional(target_name->name));
  }
  if (newer_only && up_to_date(source_stamp, target_name)) return {CopyOutcome::kSkipped};

  const dos::DosResult<dos::LookedUpName> source_name = source_of();
  if (source_name && newer_only && !source_stamp &&
      up_to_date(stamp_seen(*source_name), target_name)) {
    return {CopyOutcome::kSkipped};
  }
  dos::DosResult<dos::OpenFile> from = open_source(files.names, source_name);
  if (!from) return failed(from.error());
  const dos::FileHandle close_source(from->handle);
  if (!target_name) return failed(target_name.error());
  return copy_onto(run, *from, target_name->name, rule);
}

}  // namespace

CopyResult copy_file(Run& run, std::string_view source, std::string_view target, CopyRule rule) {
  flush_output(run);
  check_break(run);
  return copy_one(run, text_bytes(source), text_bytes(target), rule, std::nullopt);
}

CopyResult copy_match(Run& run, std::string_view target, CopyRule rule) {
  flush_output(run);
  check_break(run);
  const dos::SearchRecord& record = run.files.search.record();
  return copy_one(run, run.files.full_name(), text_bytes(target), rule,
                  FoundSource{record.stamp, run.files.search.host_name(), record.name});
}

void report_dos_error(Run& run, std::uint16_t code) {
  Text line = "*** ERROR ***  ";
  const auto* known = std::find_if(kErrorTexts.begin(), kErrorTexts.end(),
                                   [code](const ErrorText& entry) { return entry.code == code; });
  if (known != kErrorTexts.end()) {
    line.append(known->text);
  } else {
    line.append("DOS error ");
    line.append(number_text(code));
  }
  print_text(run, line);
  print_text(run, "\n\r");
  log_error_line(run, line);
}

void log_error_line(Run& run, std::string_view line) {
  line = text_bytes(line);
  run.machine.console.error_line({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()});
}

void report_dos_error(Run& run, dos::DosError error) {
  report_dos_error(run, dos::code_of(error));
}

int delete_matches(Run& run, std::string_view filespec) {
  flush_output(run);
  const std::string_view name = text_bytes(filespec);
  if (!name.empty() && !dos::has_wildcard(name) && name.back() != '\\' && name.back() != '/') {
    // A name without wildcards that its folder holds in no letter case matches nothing, and
    // is no folder either: one look-up (its listing kept for what follows) answers that,
    // where a search would read the folder, then try the name as a folder.
    const dos::DosResult<dos::LookedUpName> looked_up = run.files.names.look_up(name);
    if (looked_up && !looked_up->name.exists) return 0;
  }
  int deleted = 0;
  for (std::optional<std::string_view> match = find_first(run, filespec); match;
       match = find_next(run)) {
    // By the host name the search found, which needs no look-up again.
    if (dos::delete_file(run.files.names, run.files.search.host_name())) ++deleted;
  }
  return deleted;
}

dos::DosStatus write_own_file(Run& run, std::string_view file_name, std::string_view bytes) {
  flush_output(run);
  check_break(run);
  dos::DosResult<Handle> opened = dos::create_own_file(run.files.names, file_name);
  if (!opened) return dos::DosFailure{opened.error()};
  dos::FileHandle file(*opened);
  const dos::DosResult<std::size_t> written = dos::write_handle(
      file.get(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  const dos::DosStatus closed = dos::close_handle(file.release());
  if (written && *written == bytes.size() && closed) return dos::Done{};
  (void)dos::delete_file(run.files.names, file_name);
  if (!written) return dos::DosFailure{written.error()};
  return dos::DosFailure{closed ? DosError::kDiskFull : closed.error()};
}

dos::DosStatus write_into_file(Run& run, std::string_view file_name, FileWrite mode,
                               const std::function<void()>& print) {
  flush_output(run);
  check_break(run);
  dos::DosNames& names = run.files.names;
  dos::DosResult<Handle> opened = dos::DosFailure{dos::DosError::kInvalidFunction};
  switch (mode) {
    case FileWrite::kCreate:
      opened = dos::create_file(names, file_name);
      break;
    case FileWrite::kAppend:
      opened = dos::open_to_append(names, file_name);
      break;
    case FileWrite::kCreateOwn:
      opened = dos::create_own_file(names, file_name);
      break;
    case FileWrite::kAppendOwn:
      opened = dos::open_own_file_at_end(names, file_name);
      break;
  }
  if (!opened) return dos::DosFailure{opened.error()};
  const dos::FileHandle file(*opened);
  if (!print) return dos::Done{};
  // Standard output is given back after the output mode is, whatever `print` does.
  const dos::RedirectedHandle redirected(run.machine.console, dos::kStandardOutput, file.get());
  if (!redirected.pointed()) return redirected.pointed();
  save_output_mode(run);
  struct OutputModeRestorer {
    Run& run;
    ~OutputModeRestorer() { restore_output_mode(run); }
  } restorer{run};
  set_dos_output(run);
  print();
  return dos::Done{};
}

}  // namespace common
