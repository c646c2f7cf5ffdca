// The DOS BASICS panel's bytes and the notices placed in its frame. The lines hold backslashes
// that print_text leaves alone (none is followed by "#" or by a backslash and a digit), so they
// print exactly as stored.
#include "common/dos_basics.h"

#include "common/screen.h"

namespace common {

namespace {

// A row of the panel's outer frame: corners, double bars between them, and the feet of the
// small inner frame where they meet the bottom bar.
constexpr std::array<char, kDosBasicsWidth> frame_row(char left, char right, bool with_feet) {
  std::array<char, kDosBasicsWidth> row{};
  row.fill('\xCD');
  row.front() = left;
  row.back() = right;
  if (with_feet) {
    row[2] = '\xCA';
    row[19] = '\xCA';
  }
  return row;
}

constexpr std::array<char, kDosBasicsWidth> kTopRow = frame_row('\xC9', '\xBB', false);
constexpr std::array<char, kDosBasicsWidth> kBottomRow = frame_row('\xC8', '\xBC', true);

constexpr std::string_view as_view(const std::array<char, kDosBasicsWidth>& row) {
  return {row.data(), row.size()};
}

}  // namespace

// A hex escape is cut off by a break in the literal wherever a hex digit follows, which it
// would otherwise swallow.
constexpr std::array<std::string_view, kDosBasicsLines> kDosBasicsPanel = {
    as_view(kTopRow),
    "\xBA                                  DOS BASICS                                  \xBA",
    "\xBA                                                                              \xBA",
    "\xBA Suggested Filenaming:  A-Z, underscore, 0-9, begin with letter avoid dash(-) \xBA",
    "\xBA Wildcards:  Filenams.Ext = File????.Ex? = Fil*.E?t = F*.* = ????N*.??t = *.* \xBA",
    "\xBA Directory Anatomy:  C:\\DIR\\SUBDIR\\SUBDIR2\\Filespec.Ext                       \xBA",
    "\xBA \xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB  \xB3  \xB3   "
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xD9       \xC0\xC4Name of file(s) and Extension    \xBA",
    "\xBA \xBA                \xBA  \xB3  \xB3   \xC0\xC4Subdirectories with required \"\\\" "
    "divider        \xBA",
    "\xBA \xBA                \xBA  \xB3  \xC0\xC4"
    "1st Level directory preceded with required \":\\\"     \xBA",
    "\xBA \xBA                \xBA  \xC0\xC4"
    "Drive identifier A-E unless Network loaded then A-Z    \xBA",
    as_view(kBottomRow),
};

static_assert([] {
  for (std::string_view line : kDosBasicsPanel) {
    if (line.size() != kDosBasicsWidth) return false;
  }
  return true;
}());

void dos_basics_panel(Run& run) {
  for (std::string_view line : kDosBasicsPanel) print_text(run, line);
}

void panel_notice(Run& run, const PanelNotice& notice) {
  static constexpr const char* kRows[] = {"8", "9", "10"};
  for (std::size_t i = 0; i < notice.size(); ++i) {
    locate(run, kRows[i], "4");
    print_text(run, notice[i]);
  }
}

void waiting_box(Run& run, WaitingBoxStyle style) {
  if (style == WaitingBoxStyle::kPlain) {
    panel_notice(run, kWaitingNotice);
    return;
  }
  // The same cells, with the words between the blocks in reverse video and blinking.
  static constexpr PanelNotice kBlinkingNotice = {
      " \xDB\x1b[7;5m  Waiting  \x1b[0m\xDB",
      " \xDB\x1b[7;5m  for      \x1b[0m\xDB",
      " \xDB\x1b[7;5m  Input!   \x1b[0m\xDB",
  };
  panel_notice(run, kBlinkingNotice);
}

}  // namespace common
