// PLATGEN: the checks (both names given and safe to put on a command line, the source found and
// not too large), the header written into the temporary file by pointing standard output at it,
// the copy command that joins header and text, the clean-up and the closing notes.
#include "platgen/platgen.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "common/files.h"
#include "common/keys.h"
#include "common/numbers.h"
#include "common/programs.h"
#include "common/screen.h"
#include "common/text.h"

namespace platgen {

namespace {

constexpr const char* kTemporary = "com\xFA\xFA\xFA\xFA.tmp";

// The header in the escape notation, in the three pieces it is written in.
constexpr const char* kHeaderCode = "\\\\190\\\\23\\\\1\\\\172\\\\138\\\\208\\\\246\\\\208\\\\52\\\\229\\\\116\\\\7\\\\180";
constexpr const char* kHeaderCall = "\\\\2\\\\205\\\\33\\\\235\\\\241\\\\144\\\\205\\\\32";
constexpr const char* kHeaderEnd = "\\\\32\r\n";

// The copy command's line holds " /C copy com....tmp /b + " and " /a " and ".com " around
// Source and Name: 35 characters, and a tail holds 126.
constexpr std::size_t kLongestNames = 91;
// The most text a screen file can hold: its header and the text share one 64 KB segment.
constexpr std::uint64_t kLargestSource = 63'900;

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

  if (!common::find_first(run, source)) {
    common::print_text(run, "Unable to locate a file named ");
    common::print_text(run, source);
    common::print_text(run, "\\\\33\n\r\r\n");
    common::wait_key_seconds(run, "2");
    help(run);
  }
  // Summed in 64 bits: a 32-bit sum lets a source of 4 GiB and a little more pass as small.
  std::uint64_t total = 0;
  do {
    total += common::found_host_size(run);
  } while (common::find_next(run));
  if (total > kLargestSource) {
    const std::string size = std::to_string(total);
    common::print_text(run, source);
    common::print_text(run, " has ");
    common::print_text(run, size);
    common::print_text(run, " bytes which excedes the 63,900 limit!\n\r\r\n");
    common::wait_key_seconds(run, "2");
    help(run);
  }

  // The header goes in as three writes: created empty, created with the code, then added to.
  if (!write_header_piece(run, common::FileWrite::kCreateOwn, "") ||
      !write_header_piece(run, common::FileWrite::kCreateOwn, kHeaderCode) ||
      !write_header_piece(run, common::FileWrite::kAppendOwn, kHeaderCall) ||
      !write_header_piece(run, common::FileWrite::kAppendOwn, kHeaderEnd)) {
    // Something other than a plain file of ours holds the name (a link, say): it is left as
    // it is, and no screen file is made from a header that may not be whole.
    common::print_text(run, "Unable to write the temporary file ");
    common::print_text(run, kTemporary);
    common::print_text(run, ": its name is taken by a link or by a file that is not yours.\n\r");
    common::exit_with_code(run, "1");
  }

  common::Text tail = " /C copy ";
  tail.append(kTemporary);
  tail.append(" /b + ");
  tail.append(source);
  tail.append(" /a ");
  tail.append(name);
  tail.append(".com \r");
  common::run_command(run, tail);
  common::delete_matches(run, kTemporary);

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
