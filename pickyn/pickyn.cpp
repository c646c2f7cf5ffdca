// PICKYN: checks in order, the group of two framed buttons, the key loop, and the usage path.
// The marker edition deletes both marker files before it looks at the third parameter, so
// any run that does not end in an answer leaves neither file.
#include "pickyn/pickyn.h"

#include "common/files.h"
#include "common/keys.h"
#include "common/numbers.h"
#include "common/screen.h"
#include "common/text.h"

namespace pickyn {

namespace {

namespace keys = common::keys;

// Top and bottom lines of the two-button group, one pair for Yes selected and one for No; draw
// picks a pair by choice_ and prints the edition's label line between them, so all three lines
// must keep the same number of cells for the buttons to line up.
constexpr const char* kFrameTopYes = "\xC9\xCD\xCD\xCD\xCD\xCD\xBB   \xDA\xC4\xC4\xC4\xC4\xC4\xBF";
constexpr const char* kFrameBottomYes = "\xC8\xCD\xCD\xCD\xCD\xCD\xBC   \xC0\xC4\xC4\xC4\xC4\xC4\xD9";
constexpr const char* kFrameTopNo = "\xDA\xC4\xC4\xC4\xC4\xC4\xBF   \xC9\xCD\xCD\xCD\xCD\xCD\xBB";
constexpr const char* kFrameBottomNo = "\xC0\xC4\xC4\xC4\xC4\xC4\xD9   \xC8\xCD\xCD\xCD\xCD\xCD\xBC";

// The usage screen up to the edition's notice lines; text lines end LF CR, blank lines CR LF.
constexpr const char* kUsage[] = {
    "\r\n",
    "      SYNTAX---:  PICKYN [ROW(1-21)] [COLUMN(1-65)] [yes]/[no]\n\r",
    "      USAGE----:  Use in .BAT programs to interreact with users. Program-\n\r",
    "                  mer positions a yes/no check box at given row/column\n\r",
    "                  coordinates. An option is provided to preselect either\n\r",
    "                  yes or no. The default is PICKYN 10 30 yes.\n\r",
    "                  You can choose the defaults by using PICKYN 0 0 so long\n\r",
    "                  as they are not out of alignment. In other words, yes or\n\r",
    "                  no MUST be the third parameter, parameter two cannot ex-\n\r",
    "                  ceed 65, and parameter one must be less than 22. User\n\r",
    "                  has these keypresses to choose from left/right cursor,\n\r",
    "                  tab, shift tab, Enter, ESCape, Y, y, N, and n.\n\r",
    "\r\n",
    "      EXAMPLE--:  PICKYNE 17 30 no\n\r",
    "      EXAMPLE--:  PICKYN 5 0  {column 30 and yes is defaulted to}\n\r",
    "      EXAMPLE--:  PICKYN 0 0  {row 10, column 30 and yes is defaulted to}\n\r",
    "                  Only the yes/no can be omitted.\n\r",
    "\r\n",
};

constexpr const char* kCredit =
    "      PICKYN for dosdeck: a yes/no question for batch files, answered by key.";

// CheckBox carries the parsed parameters from the checks to the drawing: checks_pass fills row_,
// column_ and choice_, draw reads them, and toggle and answer rewrite choice_ and redraw.
class CheckBox {
 public:
  // Both members are references, so the Run and the Edition must outlive the object; run() builds
  // it as a temporary inside its own call.
  CheckBox(common::Run& run, const Edition& edition) : run_(run), edition_(edition) {}

  // Returns when the run is over, its exit code set: nothing is left open by then.
  void run();

 private:
  bool checks_pass();
  void draw();
  void toggle();
  void answer(bool yes);
  void usage();
  void print_line(const char* text);

  common::Run& run_;
  const Edition& edition_;
  common::Text row_;
  common::Text column_;
  common::Text choice_;
};

bool missing(const common::Text& parameter) { return parameter.empty(); }

void CheckBox::print_line(const char* text) {
  common::print_text(run_, text);
  common::print_text(run_, "\n\r");
}

// Checks row, column and choice in that order and stops at the first failure, which run() turns
// into the usage screen. number_greater leaves its verdict in run_.last_exit_code, and 1 or more
// counts as out of range, e.g. row "22" against "21". Only an exact "0" becomes the default, row
// 10 or column 30; "00" is kept as typed.
bool CheckBox::checks_pass() {
  const common::ParameterList& p = run_.parameters;
  row_ = p[1];
  if (missing(row_)) return false;
  common::number_greater(run_, row_, "21");
  if (run_.last_exit_code >= 1) return false;
  if (common::text_equal(row_, "0")) row_ = "10";

  column_ = p[2];
  if (missing(column_)) return false;
  common::number_greater(run_, column_, "65");
  if (run_.last_exit_code >= 1) return false;
  if (common::text_equal(column_, "0")) column_ = "30";

  // The markers go after row and column have passed but before the choice is checked, so a bad
  // yes/no parameter, an Esc or a break leaves neither file, while a bad row or column leaves old
  // markers untouched.
  if (edition_.marker_files) {
    common::delete_matches(run_, "yes.yes");
    common::delete_matches(run_, "no.no");
  }

  // A missing choice defaults to "y"; the rest is lowercased and "yes"/"no" shortened, e.g. "YES"
  // gives "y" and "N" gives "n", while "nope" or "1" fail.
  choice_ = missing(p[3]) ? common::Text("y") : p[3];
  common::text_lower(choice_);
  if (common::text_equal_nocase(choice_, "yes")) choice_ = "y";
  if (common::text_equal_nocase(choice_, "no")) choice_ = "n";
  return common::text_equal(choice_, "y") || common::text_equal(choice_, "n");
}

// line_row is a copy, so stepping it down for the label and bottom lines leaves row_ at the
// group's top for the next redraw; row "4" draws on rows 4, 5 and 6.
void CheckBox::draw() {
  const bool yes = common::text_equal(choice_, "y");
  common::Text line_row = row_;
  common::locate(run_, line_row, column_);
  common::print_text(run_, yes ? kFrameTopYes : kFrameTopNo);
  common::number_add("1", line_row);
  common::locate(run_, line_row, column_);
  common::print_text(run_, yes ? edition_.label_line_yes : edition_.label_line_no);
  common::number_add("1", line_row);
  common::locate(run_, line_row, column_);
  common::print_text(run_, yes ? kFrameBottomYes : kFrameBottomNo);
}

void CheckBox::toggle() {
  choice_ = common::text_equal(choice_, "y") ? "n" : "y";
  draw();
}

// Redraws before ending so the final selection is on screen, e.g. typing n while Yes is selected
// leaves the No group showing.
void CheckBox::answer(bool yes) {
  choice_ = yes ? "y" : "n";
  draw();
  if (edition_.marker_files) {
    // The marker is made only as a plain file of our own: a link or another user's file
    // under its name is left as it is, and said so.
    const char* marker = yes ? "YES.YES" : "NO.NO";
    // A refused create ends with exit code 1 instead of 0, and no marker exists for an IF EXIST
    // test to find.
    if (!common::write_into_file(run_, marker, common::FileWrite::kCreateOwn, nullptr)) {
      common::print_text(run_, "\r\n Unable to write ");
      common::print_text(run_, marker);
      print_line(": its name is taken by a link or by a file that is not yours.");
      common::end_with_code(run_, "1");
      return;
    }
    common::end_with_code(run_, "0");
    return;
  }
  // Exit-code edition: 2 for yes, 1 for no; Esc gives 0 in run().
  common::end_with_code(run_, yes ? "2" : "1");
}

// Two error lines, a bell, then a wait of up to 2 seconds that a key press ends early, before the
// usage text and the edition's notice lines. The usage also ends with exit code 0, the same code
// Esc gives.
void CheckBox::usage() {
  print_line(" Unable to verify validity of first 2 primary parameters.");
  print_line(" Or, there is an error in typing yes/no parameter.");
  common::print_text(run_, "\\\\7\r\n");
  common::wait_key_seconds(run_, "2");
  for (const char* line : kUsage) common::print_text(run_, line);
  print_line(edition_.notice_first);
  print_line(edition_.notice_second);
  common::print_text(run_, "\r\n");
  print_line(kCredit);
  common::end_with_code(run_, "0");
}

// Each read_key leaves the key's code in run_.last_exit_code. With two buttons every movement key
// simply toggles, and the loop ends only on y, n, Enter or Esc; Esc ends with 0 and writes no
// marker.
void CheckBox::run() {
  if (!checks_pass()) {
    usage();
    return;
  }
  draw();
  for (;;) {
    common::read_key(run_);
    switch (run_.last_exit_code) {
      case keys::kRight:
      case keys::kLeft:
      case keys::kShiftTab:
      case keys::kTab:
        toggle();
        break;
      case 'y':
      case 'Y':
        answer(true);
        return;
      case 'n':
      case 'N':
        answer(false);
        return;
      case keys::kEnter:
        answer(common::text_equal(choice_, "y"));
        return;
      case keys::kEsc:
        common::end_with_code(run_, "0");
        return;
      default:
        break;  // every other key is ignored
    }
  }
}

}  // namespace

// Parameters are split and the output mode chosen before start_up; only the exit-code edition
// switches to DOS output, so the marker edition sends nothing through the console driver.
void run(common::Run& run, const Edition& edition) {
  common::split_parameters(run);
  if (edition.dos_output) common::set_dos_output(run);
  common::start_up(run);
  CheckBox(run, edition).run();
}

}  // namespace pickyn
