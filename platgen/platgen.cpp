// PLATGEN: the checks (both names given and safe to put on a command line, the source found and
// not too large), the header written into the temporary file by pointing standard output at it,
// the copy command that joins header and text, the clean-up and the closing notes. A source
// written as UTF-8 is turned into code page 437 first and reaches the copy command as a second
// temporary file, so the screen file is the same header, text and end mark either way.
#include "platgen/platgen.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/keys.h"
#include "common/numbers.h"
#include "common/programs.h"
#include "common/screen.h"
#include "common/text.h"
#include "common/utf8_text.h"

namespace platgen {

namespace {

constexpr const char* kTemporary = "com\xFA\xFA\xFA\xFA.tmp";
// The text of sources converted from UTF-8, in code page 437, beside the header.
constexpr std::string_view kTextTemporary = "txt\xFA\xFA\xFA\xFA.tmp";

// The header in the escape notation, in the three pieces it is written in.
constexpr const char* kHeaderCode = "\\\\190\\\\23\\\\1\\\\172\\\\138\\\\208\\\\246\\\\208\\\\52\\\\229\\\\116\\\\7\\\\180";
constexpr const char* kHeaderCall = "\\\\2\\\\205\\\\33\\\\235\\\\241\\\\144\\\\205\\\\32";
constexpr const char* kHeaderEnd = "\\\\32\r\n";

// The copy command's line holds " /C copy com....tmp /b + " and " /a " and ".com " around
// Source and Name: 35 characters, and a tail holds 126.
constexpr std::size_t kLongestNames = 91;
// The most text a screen file can hold: its header and the text share one 64 KB segment.
constexpr std::uint64_t kLargestSource = 63'900;
// The most a source may hold on disk and still fit once converted: a code page 437 character is
// at most three bytes of UTF-8, and a byte order mark three more. A larger one is too large
// whatever it holds, so it is measured, never read.
constexpr std::uint64_t kLargestReadable = kLargestSource * 3 + 3;

constexpr const char* kHelp[] = {
    "Syntax---:  PLATGEN [Source.Ext] [Comname]\n\r",
    "Usage----:  Creates a .COM screen file from any pure text file that\n\r",
    "            does not exceed 63,900 bytes.\n\r",
    "\r\n",
    "            Note:  the resultant .COM file can be copied to most\n\r",
    "                   printers without adverse effects. It also may\n\r",
    "                   be edited directly with some text editors.\n\r",
    "                   Just be sure NOT to change, move, or delete\n\r",
    "                   the first line since it will no longer execute.\n\r",
    "\r\n",
    "            [Source.Ext] MUST be a pure ascii text file\n\r",
    "            [Source.Ext] can include box graphics (\xB1,\xCC,\xCD,\xB5, etc)\n\r",
    "            [Comname] MUST NOT include an extension (.COM is added)\n\r",
    "\r\n",
    "                               TIP\n\r",
    "DIR C:\\MM\\DRAWER\\*.DOC \\\\124 SORT \\\\62 Textemp.Txt\n\r",
    "PLATGEN Textemp.Txt DOCS\n\r",
    "DOCS\n\r",
    "DOCS \\\\62 PRN\n\r",
};

[[noreturn]] void help(common::Run& run) {
  for (const char* line : kHelp) common::print_text(run, line);
  common::exit_with_code(run, "0");
}

// Source and Name go into the copy command's line: a character that would split it into other
// words, join other files or redirect it has no place in them.
bool safe_on_command_line(std::string_view name) {
  return name.find_first_of(" \t,;=+|<>\"'") == std::string_view::npos;
}

// The temporary file has a fixed name in a folder others may share: it is written only as a
// plain file of our own, never through a link (FileWrite's own modes).
bool write_header_piece(common::Run& run, common::FileWrite mode, const char* piece) {
  return common::write_into_file(run, kTemporary, mode, [&] { common::print_text(run, piece); })
      .ok();
}

// An error line: on the screen as PLATGEN's messages are, and kept by a log that standard
// error goes to.
void report(common::Run& run, std::string_view line) {
  common::print_text(run, line);
  common::print_text(run, "\n\r");
  common::log_error_line(run, line);
}

// Something other than a plain file of ours holds the name (a link, say), or the disk is full:
// no screen file is made from a header or a text that may not be whole.
[[noreturn]] void temporary_file_refused(common::Run& run, std::string_view file,
                                         dos::DosError error) {
  std::string line = "Unable to write the temporary file ";
  line += file;
  line += error == dos::DosError::kDiskFull
              ? ": the disk is full."
              : ": its name is taken by a link or by a file that is not yours.";
  report(run, line);
  common::exit_with_code(run, "1");
}

// The sources as the screen file would carry them.
struct SourceTexts {
  // What the limit counts: a converted source's code page 437 bytes, any other's size on disk.
  // Summed in 64 bits: a 32-bit sum lets a source of 4 GiB and a little more pass as small.
  std::uint64_t size = 0;
  // Every source's text up to its first end mark, as an ASCII copy takes each, for the join when
  // one of them was converted; kept while within the limit.
  std::string joined;
  // One line for each source converted from UTF-8.
  std::vector<std::string> conversions;
  // The first source that could not be read: the copy command would report it, but a join
  // made here cannot leave it out.
  std::optional<std::pair<common::Text, dos::DosError>> unreadable;
};

std::string code_point_text(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

// A character that code page 437 text has no byte for: named with its file, line and column
// in the form editors jump to, before anything is written.
[[noreturn]] void lacking_character(common::Run& run, std::string_view file,
                                    const common::Cp437Text& text) {
  std::string line(file);
  line += ':' + std::to_string(text.lacking_at.line) + ':' +
          std::to_string(text.lacking_at.column) + ": " + code_point_text(text.lacking) +
          " is not in code page 437 text; nothing written";
  report(run, line);
  common::exit_with_code(run, "1");
}

// Each match of Source (the first one given), decided on its own: a valid UTF-8 text beyond
// ASCII is converted, any other is taken as the code page 437 bytes it holds.
SourceTexts read_sources(common::Run& run, const common::Text& first) {
  SourceTexts texts;
  for (std::optional<common::Text> match = first; match; match = common::find_next(run)) {
    const std::uint64_t on_disk = common::found_host_size(run);
    if (on_disk > kLargestReadable) {
      texts.size += on_disk;
      continue;
    }
    dos::DosResult<std::string> bytes = common::read_match(run, kLargestReadable);
    if (!bytes) {
      texts.size += on_disk;
      if (!texts.unreadable) texts.unreadable.emplace(*match, bytes.error());
      continue;
    }
    const common::Cp437Text text = common::cp437_text_from_utf8(*bytes);
    if (text.form == common::Cp437Text::Form::kLacking) lacking_character(run, *match, text);
    const bool converted = text.form == common::Cp437Text::Form::kConverted;
    const std::string_view stored = converted ? text.text : *bytes;
    texts.size += converted ? stored.size() : on_disk;
    if (converted) {
      std::string line(match->view());
      line += ": converted from UTF-8 to code page 437";
      if (text.dropped_byte_order_mark) line += ", byte order mark dropped";
      texts.conversions.push_back(std::move(line));
    }
    if (texts.size <= kLargestSource) texts.joined += stored.substr(0, stored.find('\x1A'));
  }
  return texts;
}

}  // namespace

void run(common::Run& run) {
  common::split_parameters(run);
  common::start_up(run);
  const common::Text source = run.parameters[1];
  if (source.empty()) help(run);
  common::Text name = run.parameters[2];
  common::text_upper(name);
  if (name.empty()) help(run);
  if (!safe_on_command_line(source) || !safe_on_command_line(name) ||
      source.size() + name.size() > kLongestNames) {
    help(run);
  }

  const std::optional<common::Text> first = common::find_first(run, source);
  if (!first) {
    common::print_text(run, "Unable to locate a file named ");
    common::print_text(run, source);
    common::print_text(run, "\\\\33\n\r\r\n");
    common::wait_key_seconds(run, "2");
    help(run);
  }
  const SourceTexts texts = read_sources(run, *first);
  if (texts.size > kLargestSource) {
    const std::string size = std::to_string(texts.size);
    common::print_text(run, source);
    common::print_text(run, " has ");
    common::print_text(run, size);
    common::print_text(run, " bytes which excedes the 63,900 limit!\n\r\r\n");
    common::wait_key_seconds(run, "2");
    help(run);
  }

  // Where a source was converted, the copy command joins the header with the converted text in
  // place of Source; its command line must hold that name as it would Source.
  const bool converted = !texts.conversions.empty();
  if (converted) {
    if (texts.unreadable) {
      common::report_dos_error(run, texts.unreadable->second);
      report(run, texts.unreadable->first);
      common::exit_with_code(run, "1");
    }
    if (kTextTemporary.size() + name.size() > kLongestNames) help(run);
    for (const std::string& line : texts.conversions) report(run, line);
  }

  // The header goes in as three writes: created empty, created with the code, then added to.
  if (!write_header_piece(run, common::FileWrite::kCreateOwn, "") ||
      !write_header_piece(run, common::FileWrite::kCreateOwn, kHeaderCode) ||
      !write_header_piece(run, common::FileWrite::kAppendOwn, kHeaderCall) ||
      !write_header_piece(run, common::FileWrite::kAppendOwn, kHeaderEnd)) {
    // The name is left as it is.
    temporary_file_refused(run, kTemporary, dos::DosError::kAccessDenied);
  }
  if (converted) {
    if (const dos::DosStatus written = common::write_own_file(run, kTextTemporary, texts.joined);
        !written) {
      common::delete_matches(run, kTemporary);
      temporary_file_refused(run, kTextTemporary, written.error());
    }
  }

  common::Text tail = " /C copy ";
  tail.append(kTemporary);
  tail.append(" /b + ");
  tail.append(converted ? kTextTemporary : source.view());
  tail.append(" /a ");
  tail.append(name);
  tail.append(".com \r");
  common::run_command(run, tail);
  common::delete_matches(run, kTemporary);
  if (converted) common::delete_matches(run, kTextTemporary);

  common::print_text(run, "Program's Syntax is--:  ");
  common::print_text(run, name);
  common::print_text(run, " [\\\\124Pipe [Filter]] [\\\\62Redirect [PRN/File.Ext]]\n\r\r\n");
  common::print_text(run, name);
  common::print_text(run, ", by itself, acts like the DIR command without /W or /P options.\n\r\r\n");
  common::print_text(run,
                     "You may use Ctrl-S to toggle pause the STDOUT display and Ctrl-C to abort.\n\r\r\n");
  common::print_text(run, "You may wish to use LZEXE on ");
  common::print_text(run, name);
  common::print_text(run, " to save on space storage.\n\r");
  common::exit_with_code(run, "0");
}

}  // namespace platgen
