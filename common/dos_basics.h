// The DOS BASICS panel: eleven screen lines that remind the user of file naming, wildcards and
// the parts of a path, with a small empty frame that receives a three-line notice. NUVEX and the
// menu show it byte for byte the same, so both draw it from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/run.h"

namespace common {

inline constexpr int kDosBasicsLines = 11;
inline constexpr std::size_t kDosBasicsWidth = 80;

// The panel's lines in code page 437, each exactly one screen row wide.
extern const std::array<std::string_view, kDosBasicsLines> kDosBasicsPanel;

// Prints the panel from the cursor with no line breaks: on a cleared screen the wrap after
// column 80 puts each line on its own row, filling rows 1 to 11 and leaving the cursor at row
// 12, column 1.
void dos_basics_panel(Run& run);

// A notice of three 14-character lines inside the panel's small frame (rows 8 to 10, column 4).
using PanelNotice = std::array<std::string_view, 3>;
void panel_notice(Run& run, const PanelNotice& notice);

// The notice that a program waits for a filespec to be typed. Plain, its words are the notice
// itself; blinking, they blink in reverse video, which needs the console driver (DOS output).
enum class WaitingBoxStyle : std::uint8_t { kPlain, kBlinking };
inline constexpr PanelNotice kWaitingNotice = {
    " \xDB  Waiting  \xDB",
    " \xDB  for      \xDB",
    " \xDB  Input!   \xDB",
};
void waiting_box(Run& run, WaitingBoxStyle style = WaitingBoxStyle::kPlain);

}  // namespace common
