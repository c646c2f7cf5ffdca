// NUVEX's steps: the command line or the prompt screens give the two filespecs, the source is
// tested, every match is copied under the newer-only rule, and the syntax reminder ends the
// run. All output goes through the BIOS. A file an error keeps from being copied (a read-only
// target older than its source among them) is reported and makes the exit code 1, as a source
// that matches nothing does; the copy goes on with the next match either way.
#include "nuvex/nuvex.h"

#include <optional>
#include <string>

#include "common/dos_basics.h"
#include "common/files.h"
#include "common/keys.h"
#include "common/screen.h"
#include "common/text.h"
#include "nuvex/target_name.h"

namespace nuvex {

namespace {

constexpr const char* kClearScreen = "\x1b[2J";

// The typed source starts at column 40 after the blank its escape gives.
constexpr const char* kSourcePrompt = "Input Source filespec (Ex:  ABC*.DOC):\\\\32";
// Under the source prompt the target is typed at column 40 as well.
constexpr const char* kTargetPromptUnderSource =
    "Input target filespec (Ex:  A:*.*):\\\\32\\\\32\\\\32\\\\32";
constexpr const char* kTargetPrompt = "Input target filespec (Ex:  A:*.*):";

constexpr common::PanelNotice kTargetMissingNotice = {
    " \xDB  Target   \xDB",
    " \xDB  Filespec \xDB",
    " \xDB  Missing  \xDB",
};

constexpr const char* kBanner =
    "\r\n                            \xDB  Copying files, please wait \xDB\n\r";

constexpr const char* kSyntaxReminder[] = {
    "\r\n\r\n\r\n",
    "SYNTAX---:  NUVEX [Source] [Destination]\n\r",
    "USAGE----:  Copies file(s) to destination. If file(s) exist in target\n\r",
    "            directory, only new version of same name is copied over.\n\r",
    "\r\n",
    "EXAMPLE--:  NUVEX *.DOC A:*.*\n\r",
    "\r\n\r\n",
};

// Under an error line, the file's name lines up with the error's text.
constexpr const char* kFileIndent = "               ";

void report_failure(common::Run& run, dos::DosError error, std::string_view source,
                    std::string_view target) {
  common::report_dos_error(run, error);
  // Whole, however long the names: a text would cut them.
  std::string line = kFileIndent;
  line.append(source);
  line.append(" to ");
  line.append(target);
  common::print_text(run, line);
  common::print_text(run, "\n\r");
  // The syntax reminder clears the screen soon: a log keeps the report.
  common::log_error_line(run, line);
}

CopyTally copy_found_matches(common::Run& run, std::optional<std::string_view> first,
                             std::string_view target);

class Nuvex {
 public:
  explicit Nuvex(common::Run& run) : run_(run) {}

  [[noreturn]] void run();

 private:
  void source_prompt_screen();
  void destination_prompt_screen();
  [[noreturn]] void not_found();
  [[noreturn]] void syntax_reminder_and_end(const char* exit_code);
  // Starts the search for the source; false when it finds nothing.
  bool test_source() {
    first_match_ = common::find_first(run_, source_);
    return first_match_.has_value();
  }

  common::Run& run_;
  common::Text source_;
  common::Text target_;
  // Valid while the search goes on: nothing searches between the test and the copy.
  std::optional<std::string_view> first_match_;
};

void Nuvex::run() {
  const common::ParameterList& p = run_.parameters;
  source_ = p[1];
  bool tested = false;
  if (source_.empty()) {
    source_prompt_screen();
  } else {
    if (!test_source()) not_found();
    if (p[2].empty()) {
      destination_prompt_screen();
    } else {
      target_ = p[2];
      tested = true;
    }
  }
  // A source typed at the prompt is tested here first; one from the command line again once a
  // destination was typed, which takes the user a while.
  if (!tested && !test_source()) not_found();
  common::print_text(run_, kBanner);
  // The copy goes on from the test's search: the folder is read once.
  const CopyTally tally = copy_found_matches(run_, first_match_, target_);
  if (tally.failed > 0) {
    // The reminder clears the screen: the error reports stay readable for a while first.
    common::wait_key_seconds(run_, "3");
    syntax_reminder_and_end("1");
  }
  syntax_reminder_and_end("0");
}

void Nuvex::source_prompt_screen() {
  common::require_whole_screen(run_, "nuvex");
  // Drawn afresh until the typed source is at least 3 characters long; it is not looked up yet.
  do {
    common::print_text(run_, kClearScreen);
    common::dos_basics_panel(run_);
    common::waiting_box(run_);
    common::locate(run_, "15", "1");
    common::print_text(run_, kSourcePrompt);
    common::input_line(run_, source_);
  } while (common::text_length(source_) < 3);
  common::locate(run_, "16", "1");
  common::print_text(run_, kTargetPromptUnderSource);
  common::input_line(run_, target_);
}

void Nuvex::destination_prompt_screen() {
  common::require_whole_screen(run_, "nuvex");
  common::print_text(run_, kClearScreen);
  common::dos_basics_panel(run_);
  common::panel_notice(run_, kTargetMissingNotice);
  common::locate(run_, "15", "1");
  common::print_text(run_, kTargetPrompt);
  common::input_line(run_, target_);
}

void Nuvex::not_found() {
  // Letter for letter as it always read, the misspelling included.
  common::Text line = " Unable to verify existance of Source Filespec ";
  line.append(source_);
  common::print_text(run_, line);
  common::print_text(run_, "\n\r\r\n");
  common::log_error_line(run_, line);
  common::wait_key_seconds(run_, "3");
  // Nothing was copied: a script must not take a source that is not there for a done copy.
  syntax_reminder_and_end("1");
}

void Nuvex::syntax_reminder_and_end(const char* exit_code) {
  common::print_text(run_, kClearScreen);
  for (const char* line : kSyntaxReminder) common::print_text(run_, line);
  common::wait_key_seconds(run_, "2");
  common::exit_with_code(run_, exit_code);
}

}  // namespace

CopyTally copy_matches(common::Run& run, std::string_view source, std::string_view target) {
  return copy_found_matches(run, common::find_first(run, source), target);
}

namespace {

// Copies `first`, the match a search of the source started with, and every later match.
CopyTally copy_found_matches(common::Run& run, std::optional<std::string_view> first,
                             std::string_view target) {
  CopyTally tally;
  common::FileState& files = run.files;
  // What the pattern names cannot change while files are copied, so it is looked up once.
  const bool folder = common::names_folder(run, target);
  const bool laid_over = !folder && dos::has_wildcard(dos::name_part(target));
  // One copy run: the target folder is looked up once, not once per file.
  const dos::FolderNames::Steady steady(files.names.folders());
  for (std::optional<std::string_view> match = first; match; match = common::find_next(run)) {
    // A wildcard pattern is laid over what the match gives for patterns; anywhere else the
    // copy keeps the match's DOS name, and so its host name.
    const std::optional<TargetName> to = make_target_name(
        target, folder,
        laid_over ? files.search.name_for_patterns() : std::string(files.found_name()));
    if (!to) {
      // DOS answers a path too long for its buffer as one it cannot find.
      report_failure(run, dos::DosError::kPathNotFound, *match, target);
      ++tally.failed;
      continue;
    }
    const common::CopyResult result =
        common::copy_match(run, to->view(), common::CopyRule::kNewerOnly);
    switch (result.outcome) {
      case common::CopyOutcome::kCopied:
        ++tally.copied;
        break;
      case common::CopyOutcome::kSkipped:
        ++tally.skipped;
        break;
      case common::CopyOutcome::kFailed:
        // A read-only target older than its source is among these: it is never replaced, but
        // the destination is not up to date, and the user is told so.
        report_failure(run, result.error, *match, to->view());
        ++tally.failed;
        break;
    }
  }
  return tally;
}

}  // namespace

void run(common::Run& run) {
  common::split_parameters(run);
  common::start_up(run);
  Nuvex(run).run();
}

}  // namespace nuvex
