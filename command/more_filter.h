// MORE's paging: a text shown a screenful at a time. A screenful is the screen's rows less
// one, counted as the screen fills them: a line longer than the screen is wide takes a row for
// each width it fills (one of exactly the width, two: the cursor wraps before the line end
// moves it on), a TAB is blanks to the next column that is a multiple of 8, a backspace and a
// lone CR move back along the row. Then "-- More --" stands on the last row until a key is
// pressed, a new line follows, and the next screenful. Each line ends CR LF.
#pragma once

#include <string>
#include <string_view>

#include "command/filter_text.h"

namespace command {

struct ScreenSize {
  int rows;
  int columns;
};

inline constexpr std::string_view kMorePrompt = "-- More --";

// The wait at "-- More --": false when no key will ever come (the input has ended), after
// which the rest is shown without pauses.
class PageWait {
 public:
  virtual ~PageWait() = default;
  virtual bool wait_for_key() = 0;
};

class Pager {
 public:
  Pager(ScreenSize screen, const TextSink& out, PageWait& wait)
      : screen_(screen), out_(out), wait_(wait) {}

  // One text after another continue the same screenful.
  void show(TextSource& text);

 private:
  // Pauses first when the screenful is full and more is to come.
  void make_room();
  void put(char c);
  void end_line();

  ScreenSize screen_;
  const TextSink& out_;
  PageWait& wait_;
  std::string shown_;
  int rows_ = 0;    // rows filled of this screenful
  int column_ = 0;
  bool pausing_ = true;
};

}  // namespace command
