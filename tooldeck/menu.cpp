// The menu: start-up in the edition's output mode, the paint, the bar and clock, and the key
// table. A redraw writes the bar and clock again without clearing; only a task's return
// repaints everything, background program included.
#include "tooldeck/menu.h"

#include "common/keys.h"
#include "common/numbers.h"
#include "common/programs.h"
#include "common/screen.h"
#include "common/text.h"
#include "tooldeck/tasks.h"

namespace tooldeck {

// Each entry's second field is the bar column where its label is placed, and its character is the
// hot key matched in either case; an entry's position plus one is the number used by current_,
// run_task and entry_of_hot_key.
const std::array<Entry, kEntryCount> kEntries = {{
    {"ADDRBOOK", 2, 'a', "ADDRess BOOK of Street Talk names (for E-Mail & personal information)",
     tasks::addrbook},
    {"Users", 12, 'u', "Users currently logged onto the VINES network", tasks::users},
    {"WHOAMI", 19, 'w', "What is my Street Talk name/What server am I logged onto?",
     tasks::whoami},
    {"NUVEX", 27, 'n', "Copy source filespec to target filespec with safeguard builtin",
     tasks::nuvex},
    {"DIR_List", 34, 'd',
     "Input a Filespec to receive information on those files (ex: C:\\123\\*.WK?)",
     tasks::dir_list},
    {"ViewASCII", 44, 'v', "ASCII Chart of Extended IBM characters 128-thru-255 (can be printed)",
     tasks::view_ascii},
    {"Format_A", 55, 'f', "Format either a 360K or 1.2MB diskette in drive A:", tasks::format_a},
    {"Ignor", 65, 'i', "Reserved for later expansion as needed", tasks::ignor},
    {"RunDOS", 72, 'r', "Run a single DOS command without exiting menu program", tasks::run_dos},
}};

namespace {

namespace keys = common::keys;

// Descriptions are padded to this width so a shorter one overwrites the whole of a longer one left
// from the previous redraw, which does not clear the row.
constexpr std::size_t kDescriptionWidth = 75;
constexpr const char* kDescriptionEnd = "\xFA";

constexpr const char* kExitNotice[] = {
    "    \xC9"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBB\n\r",
    "    \xBA Type:     TOOLDECK        \xAE\xAE\xAE \xAE\xAE\xAE \xAE\xAE\xAE \xAE\xAE\xAE "
    "{to reenter menu program} \xBA\n\r",
    "    \xC8"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xBC\n\r",
};

// Hours and minutes show with two digits.
common::Text two_digits(int value) {
  common::Text text;
  // A single-digit value gets a leading zero: 7 gives "07", 12 gives "12".
  if (value < 10) text = "0";
  text.append(common::number_text(value));
  return text;
}

int entry_of_hot_key(common::KeyCode key) {
  for (int i = 0; i < kEntryCount; ++i) {
    const char hot = kEntries[static_cast<std::size_t>(i)].hot_key;
    if (key == static_cast<common::KeyCode>(hot) ||
        key == static_cast<common::KeyCode>(common::upper_ascii(hot))) {
      // The result is the entry's number counted from 1, so 0 can mean no hot key and be tested as
      // false.
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

void Menu::paint_menu() {
  common::print_text(run_, "\x1b[2J");
  // The background program is drawn first, so the bar and clock painted after it sit on top.
  common::run_program(run_, "deckmask", "\r");
  draw_bar();
  show_clock();
}

void Menu::draw_bar() {
  for (int i = 1; i <= kEntryCount; ++i) {
    const Entry& entry = kEntries[static_cast<std::size_t>(i - 1)];
    // Labels all go on row 4, each at its entry's own column.
    common::locate(run_, "4", common::number_text(entry.column));
    const bool highlighted = i == current_;
    common::print_text(run_, highlighted ? edition_.highlight_before : edition_.plain_before);
    common::print_text(run_, entry.label);
    common::print_text(run_, highlighted ? edition_.highlight_after : edition_.plain_after);
    // Descriptions share row 6 from column 3; only the highlighted entry prints one, replacing the
    // last one shown there.
    common::locate(run_, "6", "3");
    if (highlighted) {
      common::Text description = entry.description;
      while (description.size() < kDescriptionWidth) description.push_back(' ');
      description.append(kDescriptionEnd);
      common::print_text(run_, description);
    }
  }
}

void Menu::show_clock() {
  const common::TimeOfDay now = common::time_of_day(run_);
  run_.last_exit_code = now.hour;
  common::Text clock = two_digits(now.hour);
  run_.last_exit_code = now.minute;
  clock.append(":");
  clock.append(two_digits(now.minute));
  // The clock is written at row 2, column 21.
  common::locate(run_, "2", "21");
  common::print_text(run_, edition_.clock_before);
  common::print_text(run_, clock);
  common::print_text(run_, edition_.clock_after);
}

void Menu::return_pause() {
  common::print_text(run_,
                     "              Wait 60 seconds or press spacebar to return to menu.\n\r");
  common::print_text(run_,
                     "                Pressing any letter branches to that menu choice.\n\r");
  common::wait_key_seconds(run_, "59");
}

void Menu::start_up() {
  if (edition_.dos_output) {
    common::set_dos_output(run_);
    // Saved here so that `end()` can give the screen back in an edition that keeps it.
    common::save_screen(run_);
    common::set_break(run_, "on");
  } else {
    common::set_bios_output(run_);
    common::set_break_checking(run_, true);
  }
  // The first entry is highlighted at start.
  current_ = 1;
}

void Menu::run_task_of(int entry) {
  // A task's return value becomes the highlighted entry, and the full repaint redraws whatever the
  // task wrote over.
  current_ = run_task(*this, entry);
  paint_menu();
}

void Menu::end() {
  if (edition_.keeps_screen) {
    common::restore_screen(run_);
  } else {
    common::print_text(run_, "\x1b[2J");
  }
  common::print_text(run_, "\\\\7");
  for (const char* line : kExitNotice) common::print_text(run_, line);
  common::exit_with_code(run_, "0");
}

void Menu::run() {
  common::require_whole_screen(run_, edition_.command);
  start_up();
  paint_menu();
  for (;;) {
    common::read_key(run_);
    // The key read arrives through the run's last exit code.
    const common::KeyCode key = run_.last_exit_code;
    if (key == keys::kEsc) end();
    if (key == keys::kEnter) {
      run_task_of(current_);
      continue;
    }
    // Hot keys are checked before navigation keys; the bar is redrawn before the task so the
    // chosen entry shows as highlighted while it runs.
    if (const int entry = entry_of_hot_key(key)) {
      current_ = entry;
      draw_bar();
      run_task_of(entry);
      continue;
    }
    if (key == keys::kEnd) {
      current_ = kEntryCount;
    } else if (key == keys::kRight) {
      // Right and Left wrap round: with nine entries Right from 9 gives 9 % 9 + 1 = 1, and Left
      // from 1 gives (1 + 9 - 2) % 9 + 1 = 9.
      current_ = current_ % kEntryCount + 1;
    } else if (key == keys::kLeft) {
      current_ = (current_ + kEntryCount - 2) % kEntryCount + 1;
    } else if (key == keys::kHome || key == keys::kF10) {
      current_ = 1;
    } else if (key >= keys::kF1 && key < keys::kF10 && key % 0x100 == 0) {
      // F1 to F9 pick entries by number, taking their codes as 0x100 apart with a zero low byte: a
      // code of kF1 + 0x200 selects entry 3.
      current_ = (key - keys::kF1) / 0x100 + 1;
    }
    // Any other key still falls through to here, which only refreshes the bar and clock.
    draw_bar();
    show_clock();
  }
}

int run_task(Menu& menu, int entry) {
  // at() throws for an entry number outside 1 to kEntryCount, including 0.
  return kEntries.at(static_cast<std::size_t>(entry - 1)).task(menu);
}

void run(common::Run& run, const Edition& edition) {
  common::start_up(run);
  // The menu lives only for this call; `common::start_up` must come before it.
  Menu(run, edition).run();
}

}  // namespace tooldeck
