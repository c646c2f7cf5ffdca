// The nine tasks. Each is a short fixed sequence: most clear the screen, two ask for one line
// under the DOS BASICS panel, most start outside commands, and the ones with a result on the
// screen end with the menu's pause.
#include "tooldeck/tasks.h"

#include "common/dos_basics.h"
#include "common/files.h"
#include "common/keys.h"
#include "common/numbers.h"
#include "common/programs.h"
#include "common/screen.h"
#include "common/text.h"

namespace tooldeck::tasks {

namespace {

constexpr const char* kClear = "\x1b[2J";

void print(Menu& menu, std::string_view text) { common::print_text(menu.program(), text); }

// The panel, the waiting notice and a prompt at row 15; the typed line is asked for again
// while the command tail it would go into could not hold it.
common::Text ask_under_panel(Menu& menu, const char* prompt, std::size_t longest) {
  common::Run& run = menu.program();
  const char* too_long = nullptr;
  for (;;) {
    print(menu, kClear);
    common::dos_basics_panel(run);
    common::waiting_box(run, menu.edition().blinking_waiting_box
                                 ? common::WaitingBoxStyle::kBlinking
                                 : common::WaitingBoxStyle::kPlain);
    if (too_long) {
      common::locate(run, "13", "1");
      print(menu, too_long);
    }
    common::locate(run, "15", "1");
    print(menu, prompt);
    common::Text answer;
    common::input_line(run, answer);
    if (answer.size() <= longest) return answer;
    too_long = "That is too long for one command line: please type it again, shorter.";
  }
}

// " /C dir " + answer + " /p " must fit a command tail.
constexpr std::size_t kLongestDirAnswer = common::kMaxCommandTail - 12;
// The longest form of RunDOS's line is the one handed on to the interpreter when no program
// named command is found: "/C command" + " /c " + answer.
constexpr std::size_t kLongestDosCommand = common::kMaxCommandTail - 15;

}  // namespace

int addrbook(Menu& menu) {
  common::run_program(menu.program(), "addrbook", "\r");
  return 1;
}

int users(Menu& menu) {
  common::Run& run = menu.program();
  print(menu, kClear);
  for (int i = 0; i < 3; ++i) common::run_program(run, "echo/", "\r");
  common::run_program(run, "users", "\r");
  for (int i = 0; i < 2; ++i) common::run_program(run, "echo/", "\r");
  print(menu, "\r\n");
  menu.return_pause();
  return 2;
}

int whoami(Menu& menu) {
  common::Run& run = menu.program();
  print(menu, kClear);
  common::run_program(run, "WHOAMI", "\r");
  print(menu, "\r\n\r\n");
  common::run_program(run, "WHATZ", "\r");
  print(menu, "\r\n\r\n\r\n");
  menu.return_pause();
  return 3;
}

int nuvex(Menu& menu) {
  common::run_command(menu.program(), " /C NUVEX\r");
  return 4;
}

int dir_list(Menu& menu) {
  common::Text answer =
      ask_under_panel(menu, "Input a valid filespec (ex: *.DOC):\\\\32", kLongestDirAnswer);
  common::Text tail = " /C dir ";
  tail.append(answer);
  tail.append(" /p \r");
  common::run_command(menu.program(), tail);
  print(menu, "\r\n");
  menu.return_pause();
  return 5;
}

int view_ascii(Menu& menu) {
  common::Run& run = menu.program();
  print(menu, kClear);
  for (int n = 128; n <= 255; ++n) {
    common::locate(run, common::number_text((n - 128) / 8 + 1),
                   common::number_text((n - 128) % 8 * 10 + 1));
    common::Text cell = common::number_text(n);
    cell.append(" = \\\\");
    cell.append(common::number_text(n));
    print(menu, cell);
  }
  print(menu, "\r\n");
  print(menu, "  Note:  These characters can be inputted via most applications by holding\n\r");
  print(menu, "         down the 'Alt' key, typing in the appropriate number (number keypad\n\r");
  print(menu, "         only), and then releasing Alt.\n\r");
  print(menu, "\r\n");
  print(menu, "       Examples:   Alt + 219 = \xDB,  Alt + 205 = \xCD,  Alt + 171 = \xAB\n\r");
  print(menu, "\r\n");
  menu.return_pause();
  return 6;
}

int format_a(Menu& menu) {
  common::Run& run = menu.program();
  print(menu, kClear);
  print(menu, "\r\n");
  bool high_density = false;
  for (;;) {
    common::locate(run, "8", "1");
    print(menu, "Press 1 (360K diskette) or 2 (1.2 MB diskette) or ESC to abort\n\r");
    common::read_key(run);
    if (run.last_exit_code == '2' || run.last_exit_code == '1') {
      high_density = run.last_exit_code == '2';
      break;
    }
    if (run.last_exit_code == common::keys::kEsc) return 1;
  }
  print(menu, kClear);
  common::locate(run, "8", "1");
  print(menu, high_density
                  ? "             \xDC\xDC\xDC\xDC\xDC\xDB Format will be for 1.2 Megabytes "
                    "\xDB\xDC\xDC\xDC\xDC\xDC\n\r"
                  : "             \xDC\xDC\xDC\xDC\xDC\xDB Format will be for 360 Kilobytes "
                    "\xDB\xDC\xDC\xDC\xDC\xDC\n\r");
  print(menu, "\r\n\r\n");
  print(menu, "        Hold Down CTRL and Press C to abort formatting Drive A:\n\r");
  print(menu, "\r\n");
  const char* tail = high_density ? " A: \r" : " A: /4 \r";
  // Each test decides on its own: every formatter found is started in turn.
  if (common::find_first(run, "C:\\UTIL\\FORMAT!.COM")) common::run_program(run, "PCFORMAT", tail);
  if (common::find_first(run, "C:\\UTIL\\FORMAT.COM")) common::run_program(run, "FORMAT", tail);
  if (common::find_first(run, "C:\\DOS\\FORMAT.COM")) common::run_program(run, "FORMAT", tail);
  return 1;
}

int ignor(Menu&) { return 1; }

int run_dos(Menu& menu) {
  common::Text answer = ask_under_panel(menu, "Input a DOS command:\\\\32", kLongestDosCommand);
  common::Text tail = " /c ";
  tail.append(answer);
  tail.append(" \r");
  common::run_program(menu.program(), "command", tail);
  menu.return_pause();
  return 9;
}

}  // namespace tooldeck::tasks
