// The menu screen and its selection loop: the nine entries on one row, the description of
// the highlighted one, the clock, the keys that move the highlight or run a task, and the way
// back to the menu after a task. The tasks themselves are in tasks.h.
#pragma once

#include <array>

#include "common/run.h"
#include "tooldeck/edition.h"

namespace tooldeck {

class Menu;

// A task runs its entry's fixed steps and answers the entry that is current when the menu
// comes back.
using Task = int (*)(Menu&);

struct Entry {
  const char* label;
  int column;  // where the label field starts on row 4, counted from 1
  char hot_key;
  const char* description;
  Task task;
};

inline constexpr int kEntryCount = 9;
extern const std::array<Entry, kEntryCount> kEntries;

class Menu {
 public:
  Menu(common::Run& run, const Edition& edition) : run_(run), edition_(edition) {}

  // Start-up, the first paint and the key loop; ends the program when Esc is pressed.
  [[noreturn]] void run();

  // Repaints the whole screen: cleared, the background program, the bar and the clock.
  void paint_menu();
  void draw_bar();
  void show_clock();
  // The two lines that end a task with a result on the screen, and the wait for a key that
  // stays unread, so the menu acts on it after repainting.
  void return_pause();

  common::Run& program() { return run_; }
  const Edition& edition() const { return edition_; }
  int current() const { return current_; }

 private:
  void start_up();
  void run_task_of(int entry);
  [[noreturn]] void end();

  common::Run& run_;
  const Edition& edition_;
  int current_ = 1;
};

// Runs the task of `entry` (1 to 9); answers the entry current afterwards.
int run_task(Menu& menu, int entry);

void run(common::Run& run, const Edition& edition);

}  // namespace tooldeck
