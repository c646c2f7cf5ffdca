// The two editions of the menu differ only in how the screen is written: the ANSI edition
// leaves highlighting and reverse video to the console driver and keeps the user's screen,
// the plain edition draws through the BIOS with block characters. One description each.
#pragma once

namespace tooldeck {

struct Edition {
  // DOS output for the console driver rather than BIOS output.
  bool dos_output;
  // The user's screen is kept at start and given back at the end (rather than cleared).
  bool keeps_screen;
  // A label field: the marker cells around a highlighted label and around a plain one.
  const char* highlight_before;
  const char* highlight_after;
  const char* plain_before;
  const char* plain_after;
  // The clock is "HH:MM" between these.
  const char* clock_before;
  const char* clock_after;
  // The notice inside the panel's small frame while the menu waits for typed input.
  bool blinking_waiting_box;
  // The command that starts this edition.
  const char* command;
};

inline constexpr Edition kAnsiEdition{
    .dos_output = true,
    .keeps_screen = true,
    .highlight_before = "\x1b[7m\xFB",
    .highlight_after = "\x1b[0m",
    .plain_before = " ",
    .plain_after = "",
    .clock_before = "\x1b[7m ",
    .clock_after = " \x1b[0m",
    .blinking_waiting_box = true,
    .command = "tooldeck",
};

inline constexpr Edition kPlainEdition{
    .dos_output = false,
    .keeps_screen = false,
    .highlight_before = "\xDE",
    .highlight_after = "\xDD",
    .plain_before = " ",
    .plain_after = "\\\\32",
    .clock_before = "\xDE ",
    .clock_after = " \xDD",
    .blinking_waiting_box = false,
    .command = "tooldeck-plain",
};

}  // namespace tooldeck
