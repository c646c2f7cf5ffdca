// FRAMLO: the four corners, then the sides, each placed with the cursor sequence and drawn
// through the BIOS, so the frame needs no console driver and ignores redirection. It draws
// nothing else: no clearing, no filling.
#include "framlo/framlo.h"

#include <cstdint>
#include <utility>

#include "common/numbers.h"
#include "common/screen.h"
#include "common/text.h"

namespace framlo {

namespace {

struct LineSet {
  const char* top_left;
  const char* bottom_left;
  const char* top_right;
  const char* bottom_right;
  const char* vertical;
  const char* horizontal;
};

constexpr LineSet kSingle{"\xDA", "\xC0", "\xBF", "\xD9", "\xB3", "\xC4"};
constexpr LineSet kDouble{"\xC9", "\xC8", "\xBB", "\xBC", "\xBA", "\xCD"};

constexpr const char* kUsage[] = {
    "\r\n",
    "\\\\7 SYNTAX---:  FRAMLO #r1 #c1 #r2 #c2 [S]/[D]\n\r",
    "    EXAMPLE--:  FRAMLO 1 1 23 80\n\r",
    "                This draws a single line box from row 1 column 1 to row 23\n\r",
    "                column 80.\n\r",
    "    EXAMPLE--:  FRAMLO 1 1 23 80 D\n\r",
    "                This draws a double line box from row 1 column 1 to row 23\n\r",
    "                column 80.\n\r",
    "    NOTE-----:  S is defaulted to if there is no fifth parameter.\n\r",
    "\r\n",
    "    Like dBASE's  @ 0,0 to 22,79 [double]\n\r",
    "\r\n\r\n",
    "If there are any errors at all, program terminates and does nothing.\n\r",
};

// A missing parameter and one given as two quotes read the same: empty.
bool missing(const common::Text& parameter) { return parameter.empty(); }

std::uint16_t corner_number(const common::Text& parameter) {
  return static_cast<std::uint16_t>(common::parse_number(parameter));
}

void put(common::Run& run, std::uint32_t row, std::uint32_t col, const char* ch) {
  common::locate(run, common::number_text(static_cast<std::int32_t>(row)),
                 common::number_text(static_cast<std::int32_t>(col)));
  common::print_text(run, ch);
}

}  // namespace

void run(common::Run& run) {
  common::split_parameters(run);
  common::start_up(run);
  const common::ParameterList& p = run.parameters;

  if (missing(p[1]) || missing(p[2]) || missing(p[3]) || missing(p[4])) {
    for (const char* line : kUsage) common::print_text(run, line);
    return;  // the end of the steps ends the run with 0, without a throw
  }

  common::Text style = missing(p[5]) ? common::Text("s") : p[5];
  common::text_upper(style);
  const LineSet* lines = nullptr;
  if (common::text_equal_nocase(style, "S")) {
    lines = &kSingle;
  } else if (common::text_equal_nocase(style, "D")) {
    lines = &kDouble;
  } else {
    return;
  }

  std::uint32_t top = corner_number(p[1]);
  std::uint32_t left = corner_number(p[2]);
  std::uint32_t bottom = corner_number(p[3]);
  std::uint32_t right = corner_number(p[4]);
  if (!(top < bottom)) std::swap(top, bottom);
  if (!(left < right)) std::swap(left, right);

  put(run, top, left, lines->top_left);
  put(run, bottom, left, lines->bottom_left);
  put(run, top, right, lines->top_right);
  put(run, bottom, right, lines->bottom_right);
  for (std::uint32_t row = top + 1; row < bottom; ++row) {
    put(run, row, left, lines->vertical);
    put(run, row, right, lines->vertical);
  }
  // Each side is one cursor placing and then a run of characters: the cursor moves on by itself.
  for (std::uint32_t row : {top, bottom}) {
    common::locate(run, common::number_text(static_cast<std::int32_t>(row)),
                   common::number_text(static_cast<std::int32_t>(left + 1)));
    for (std::uint32_t col = left + 1; col < right; ++col) {
      common::print_text(run, lines->horizontal);
    }
  }
}

}  // namespace framlo
